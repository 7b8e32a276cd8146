/*
 * Gives each engine test a temporary directory, a loaded plug-in set and a view of the calls the
 * recorder plug-in logged. Documents are written to disk as "demo.qap" and loaded through the
 * engine's public functions, while the log is read through functions looked up in recorder.so
 * itself. SetUp checks the directory and the log before loading plug-ins. TearDown goes the other
 * way: documents first, then plug-ins, then a check that no effect is left alive.
 */
#include "engine_fixture.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace enginetest {

std::string RecorderDirectory() { return FX_RECORDER_DIR; }
std::string BrokenDirectory(const char* which) {
  return std::string(FX_RECORDER_DIR) + "-" + which;
}

TempDir::TempDir() {
  // mkdtemp overwrites the six X characters in place, so it needs this writable string. If it
  // fails, path_ stays empty and EngineTest::SetUp stops the test.
  std::string pattern = (std::filesystem::temp_directory_path() / "fxengine-test-XXXXXX").string();
  if (char* made = mkdtemp(pattern.data())) path_ = made;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing, which matters inside a
  // destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  const std::string full = path_ + "/" + name;
  // Binary mode keeps every byte as given. Opening truncates an existing file, so writing the same
  // name again replaces its contents.
  std::ofstream out(full, std::ios::binary);
  out << bytes;
  return full;
}

RecorderLog::RecorderLog() {
  const std::string path = RecorderDirectory() + "/recorder.so";
  // dlopen on a library that is already loaded returns the same instance and adds a reference.
  // That is how this object sees the log filled by calls the engine makes. On failure the function
  // pointers stay null and ok() is false.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) return;
  calls_ = reinterpret_cast<RecorderCallsFn>(dlsym(handle_, "recorder_calls"));
  reset_ = reinterpret_cast<RecorderResetFn>(dlsym(handle_, "recorder_reset"));
  live_ = reinterpret_cast<RecorderLiveFn>(dlsym(handle_, "recorder_live"));
}

RecorderLog::~RecorderLog() {
  if (handle_) dlclose(handle_);
}

// An empty `what` accepts every kind of call and a negative `effect` accepts every effect. Entries
// are copied out in log order. calls_ is used unchecked, so ok() must be true first.
std::vector<RecorderCall> RecorderLog::calls(std::initializer_list<int> what, int effect) const {
  size_t count = 0;
  const RecorderCall* all = calls_(&count);
  std::vector<RecorderCall> out;
  for (size_t i = 0; i < count; ++i) {
    bool wanted = what.size() == 0;
    for (int w : what) wanted = wanted || all[i].what == w;
    if (wanted && (effect < 0 || all[i].effect == effect)) out.push_back(all[i]);
  }
  return out;
}

std::string RecorderLog::trace(std::initializer_list<int> what, int effect) const {
  std::ostringstream s;
  bool first = true;
  for (const RecorderCall& c : calls(what, effect)) {
    if (!first) s << ", ";
    first = false;
    switch (c.what) {
      case RECORDER_CREATE: s << "create " << c.effect << " " << c.type; break;
      case RECORDER_PROPERTY: s << "bind " << c.effect << " " << c.kind << " " << c.index; break;
      case RECORDER_INIT: s << "init " << c.effect; break;
      case RECORDER_RENDER: s << "render " << c.effect << " " << c.time; break;
      case RECORDER_POST_RENDER: s << "post " << c.effect; break;
      case RECORDER_START: s << "start " << c.effect; break;
      case RECORDER_STOP: s << "stop " << c.effect; break;
      case RECORDER_MESSAGE: s << "message " << c.effect << " " << c.code; break;
      case RECORDER_DISPOSE: s << "dispose " << c.effect; break;
      default: s << "? " << c.what;
    }
  }
  return s.str();
}

void* RecorderLog::record(int effect, int kind, uint32_t index) const {
  void* found = nullptr;
  for (const RecorderCall& c : calls({RECORDER_PROPERTY}, effect)) {
    // There is no break, so the last matching bind in the log wins.
    if (c.kind == kind && c.index == index) found = c.record;
  }
  return found;
}

FxHostServices* RecorderLog::host(int effect) const {
  // Returns on the first pass, so this is the host from the effect's first logged init.
  for (const RecorderCall& c : calls({RECORDER_INIT}, effect)) return c.host;
  return nullptr;
}

void EngineTest::SetUp() {
  // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, which is why
  // TearDown asks log.ok() again.
  ASSERT_FALSE(dir.path().empty());
  ASSERT_TRUE(log.ok()) << "recorder.so is not in " << RecorderDirectory();
  log.reset();
  plugins = fxe_load_plugins(RecorderDirectory().c_str());
  ASSERT_NE(plugins, nullptr) << fxe_last_error();
}

void EngineTest::TearDown() {
  for (FxeDocument* d : documents) fxe_unload_document(d);
  documents.clear();
  fxe_unload_plugins(plugins);
  if (log.ok()) {
    // live() can still be called after the plug-ins are unloaded because `log` holds its own
    // reference to the library.
    EXPECT_EQ(log.live(), 0) << "effects outlived their documents";
  }
}

FxeDocument* EngineTest::load(const std::string& xml) {
  const std::string path = dir.write("demo.qap", xml);
  FxeDocument* doc = fxe_load_document(path.c_str(), plugins);
  if (!doc) {
    ADD_FAILURE() << "load failed: " << fxe_last_error();
    return nullptr;
  }
  // From here TearDown owns the unloading. A test that wants to drop the document earlier must use
  // unload(), or it would be unloaded twice.
  documents.push_back(doc);
  return doc;
}

std::string EngineTest::loadError(const std::string& xml) {
  const std::string path = dir.write("demo.qap", xml);
  FxeDocument* doc = fxe_load_document(path.c_str(), plugins);
  if (doc) {
    ADD_FAILURE() << "the document loaded";
    documents.push_back(doc);
    return "";
  }
  std::string message = fxe_last_error();
  const std::string prefix = dir.path() + "/";
  // Strips the directory only at the very start: "<dir>/demo.qap:3: ..." becomes "demo.qap:3:
  // ...". Paths later in the message stay whole.
  if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
  return message;
}

void EngineTest::unload(FxeDocument* doc) {
  for (auto it = documents.begin(); it != documents.end(); ++it) {
    if (*it == doc) {
      // Forgetting the document first keeps TearDown from unloading it again. erase invalidates
      // the iterator, so the loop has to end here.
      documents.erase(it);
      break;
    }
  }
  fxe_unload_document(doc);
}

}  // namespace enginetest
