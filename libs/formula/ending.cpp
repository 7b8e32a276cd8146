// How the process ends over a text that does not compile, and when memory
// runs out while compiling; shared by EvaluateExpression and TextFormula.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiled.h"

namespace formula {

namespace {

bool (*parseFailureNote)(const char* text, const Failure& failure) = nullptr;
bool compiledOnce = false;  // whether any text compiled (the scanner's buffer then exists)

[[noreturn]] void EndProcess(const char* message, FILE* stream, int status) {
  std::fflush(stdout);
  std::fputs(message, stream);
  std::fputc('\n', stream);
  std::fflush(stream);
  std::exit(status);
}

}  // namespace

void SetParseFailureNote(bool (*note)(const char* text, const Failure& failure)) { parseFailureNote = note; }

bool ParseFailureTaken(const char* text, const Failure& failure) {
  return parseFailureNote && parseFailureNote(text, failure);
}

void NoteCompiled() { compiledOnce = true; }

void WriteSkipped(const std::string& skipped) {
  if (!skipped.empty()) std::fwrite(skipped.data(), 1, skipped.size(), stdout);
}

void EndOverFailure(const Failure& failure) {
  EndProcess(failure.status == Status::kStackOverflow ? "parser stack overflow" : "parse error",
             stdout, 1);
}

void EndOutOfMemory() {
  EndProcess(compiledOnce ? "fatal error - scanner input buffer overflow"
                          : "out of dynamic memory in yy_create_buffer()",
             stderr, 2);
}

}  // namespace formula
