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

  Program main;                    // per evaluation; its text is the source
  std::vector<Program> stages;     // loop levels, outermost first (empty code: nothing there)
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

// Hands the fault of `text` to the report function (SetFaultReport), if any; the caller then
// goes on with the value 0. For a parse failure the caller has written the skipped characters.
void ReportFault(const char* text, const Failure& failure);

// ReportFault for memory running out while compiling `text`.
void ReportOutOfMemory(const char* text);

// Records that a text compiled (for FaultBrief's out-of-memory text).
void NoteCompiled();

// Writes skipped characters to the standard output.
void WriteSkipped(const std::string& skipped);

}  // namespace formula

#endif  // LIBS_FORMULA_COMPILED_H
