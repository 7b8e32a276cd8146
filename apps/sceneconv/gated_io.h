// gated_io.h - the model library's file access, through a FileGate.
//
// Every file the import library opens (the model itself, glTF buffers, material libraries,
// anything a format names) goes through GatedIOSystem: a file the gate refuses does not exist
// for the library, and the gate remembers why.
#ifndef APPS_SCENECONV_GATED_IO_H
#define APPS_SCENECONV_GATED_IO_H

#include <assimp/IOSystem.hpp>

#include <string>
#include <vector>

#include "file_gate.h"

namespace sceneconv {

class GatedIOSystem final : public Assimp::IOSystem {
 public:
  // `gate` stays the caller's and must outlive the importer that owns this object. `input` (the
  // model file the author named) may be opened even when it lies outside the gate's folders.
  GatedIOSystem(const FileGate& gate, std::string input) : gate_(gate), input_(std::move(input)) {}

  bool Exists(const char* path) const override;
  char getOsSeparator() const override { return '/'; }
  // Read modes only; -> null for a refused, missing or unreadable file.
  Assimp::IOStream* Open(const char* path, const char* mode) override;
  void Close(Assimp::IOStream* stream) override;

  // Why each file the library tried to open could not be (the first 20), refusals included.
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  int openFile(const char* path, uint64_t* size, std::string& why) const;

  const FileGate& gate_;
  std::string input_;
  std::vector<std::string> failures_;
};

}  // namespace sceneconv
#endif  // APPS_SCENECONV_GATED_IO_H
