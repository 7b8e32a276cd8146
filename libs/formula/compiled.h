// compiled.h - a formula's complete compiled form: its program, the loop
// stages taken out of it, and the code each runs as.
#ifndef LIBS_FORMULA_COMPILED_H
#define LIBS_FORMULA_COMPILED_H

#include <memory>
#include <string>
#include <vector>

#include "formula.h"
#include "machine_code.h"
#include "program.h"

namespace formula {

struct Compiled {
  using Entry = float (*)(const void*);

  Program main;                  // per evaluation; its text is the source
  std::vector<Program> stages;   // loop levels, outermost first (empty code: nothing there)
  std::unique_ptr<float[]> slots;  // the stages' values, read by `main`
  Backend backend = Backend::kInterpreter;

  // How `main` runs: entry(context).
  Entry entry = nullptr;
  const void* context = nullptr;
  NativeCode mainCode = nullptr;
  std::vector<NativeCode> stageCode;  // null where the stage is interpreted
  size_t codeBytes = 0;

  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled();

  float run() const { return entry(context); }
  // Runs the stages of levels `level` and deeper.
  void enter(size_t level) const;
  size_t memoryBytes() const;
};

// Compiles `text` (NUL-terminated) for `resolver` with `options`. On a text
// that does not compile returns null, fills *failure and puts into *skipped
// the characters the scanner passed before the failure point. Throws
// std::bad_alloc when memory runs out.
std::unique_ptr<Compiled> Build(const char* text, NameResolver resolver,
                                const CompileOptions& options, Failure* failure,
                                std::string* skipped);

// "parse error" (or "parser stack overflow") on the standard output, status 1,
// after the caller has written the skipped characters and asked the note.
[[noreturn]] void EndOverFailure(const Failure& failure);

// Whether the parse failure note took the failure of `text` (a host that
// survives its documents' typos); the caller then goes on with the value 0.
bool ParseFailureTaken(const char* text, const Failure& failure);

// The process's end when memory runs out while compiling (status 2); the
// message tells whether any text had compiled before.
[[noreturn]] void EndOutOfMemory();

// Records that a text compiled (for EndOutOfMemory's message).
void NoteCompiled();

// Writes skipped characters to the standard output.
void WriteSkipped(const std::string& skipped);

}  // namespace formula

#endif  // LIBS_FORMULA_COMPILED_H
