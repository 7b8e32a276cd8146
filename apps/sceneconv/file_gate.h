// file_gate.h - which files a conversion may read, and reading them.
//
// A model names further files (glTF buffers, OBJ material libraries, textures). Those are read
// only when they are regular files inside the model's folder (or its subfolders) or inside a
// folder the author allows on the command line, and only up to a size cap. The path is resolved
// first (symbolic links and "..", so a link inside the folder that points out of it is outside),
// and the file is checked before it is opened, so that a FIFO never blocks and a device is never
// opened. Files the author names directly (the input, --info, --reflection images) may be
// anywhere but must be regular files under the same caps.
#ifndef APPS_SCENECONV_FILE_GATE_H
#define APPS_SCENECONV_FILE_GATE_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace sceneconv {

// A model file and every buffer or material file it names: at most 1 GiB each.
constexpr uint64_t kMaxModelFileBytes = uint64_t{1} << 30;
// A texture picture: as the file library caps image files (256 MiB).
constexpr uint64_t kMaxImageFileBytes = uint64_t{256} << 20;

class FileGate {
 public:
  // Lets files inside `folder` (and its subfolders) be read. A folder that does not exist allows
  // nothing. -> false when it cannot be resolved.
  bool allow(const std::string& folder);

  // Opens `path` when it is a regular file inside an allowed folder, of at most `limit` bytes.
  // -> an open descriptor to close, with *size set; -1 with `why` saying what was refused and why
  // ("/etc/passwd: outside the model's folder /m (allow it with --allow DIR)"). A file that is
  // refused, rather than missing, is also remembered in refusals().
  int open(const std::string& path, uint64_t limit, uint64_t* size, std::string& why) const;

  // Reads the whole file through open() in one call. -> false with `why`.
  bool read(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes,
            std::string& why) const;

  // The files refused so far, one "PATH: reason" each (once per file).
  const std::vector<std::string>& refusals() const { return refusals_; }

  // Whether open() remembers what it refuses (on at the start). A question whether a file
  // could be read is no attempt to read it.
  void setRecording(bool on) const { recording_ = on; }

 private:
  void remember(const std::string& real, const std::string& refusal) const;

  std::vector<std::string> folders_;  // resolved, each ending in '/'
  mutable std::vector<std::string> refusals_;
  mutable std::set<std::string> refused_;  // resolved paths of refusals_
  mutable bool recording_ = true;
};

// Opens a file the author named: any folder, but a regular file of at most `limit` bytes.
// -> an open descriptor with *size set, or -1 with `why` ("PATH: not a regular file (a FIFO)").
int OpenNamedFile(const std::string& path, uint64_t limit, uint64_t* size, std::string& why);

// Reads a file the author named, whole, in one call. -> false with `why`.
bool ReadNamedFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes,
                   std::string& why);

// Reads `size` bytes from the start of an open descriptor into bytes (in as few calls as the
// system allows) and closes it. -> false with `why` naming `path`.
bool ReadWhole(int fd, const std::string& path, uint64_t size, std::vector<uint8_t>& bytes,
               std::string& why);

}  // namespace sceneconv
#endif  // APPS_SCENECONV_FILE_GATE_H
