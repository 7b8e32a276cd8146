#include "vintra/engine_notes.h"

#include <dlfcn.h>

#include <string>

namespace fx {

namespace {

template <typename F>
F Lookup(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

const char* RunningElement() {
  static const auto running = Lookup<const char* (*)()>("fxe_running_element");
  const char* where = running ? running() : nullptr;
  return where ? where : "";
}

const char* RunningElementPrefix() {
  thread_local std::string prefix;
  const char* where = RunningElement();
  prefix = *where ? std::string(where) + ": " : std::string();
  return prefix.c_str();
}

void NoteInitFailure(const char* why) {
  static const auto note = Lookup<void (*)(const char*)>("fxe_note_failure");
  if (note && why) note(why);
}

}  // namespace fx
