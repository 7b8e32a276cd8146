// engine_fixture.h - loading the recorder plug-in and documents for engine tests.
//
//   class MyTest : public enginetest::EngineTest {};
//   FxeDocument* doc = load(R"(<demo><effect type="probe"/></demo>)");
//   fxe_draw(doc);
//   EXPECT_EQ(log.trace({RECORDER_RENDER}), "render 0 0");
#ifndef TESTS_ENGINE_ENGINE_FIXTURE_H
#define TESTS_ENGINE_ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "vintra/fxengine.h"
#include "tests/engine/recorder/recorder.h"
#include "vintra/qfx.h"
#include "vintra/records.h"

namespace enginetest {

// Where the build puts the test-only plug-ins.
std::string RecorderDirectory();                 // recorder.so
std::string BrokenDirectory(const char* which);  // "noexport", "baddoc"

// A fresh directory under the system's temporary directory, removed with
// everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes `bytes` to path()/name and returns the full path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// The recorder's log, read through the library the engine loads.
class RecorderLog {
 public:
  RecorderLog();
  ~RecorderLog();
  bool ok() const { return calls_ != nullptr; }
  std::vector<RecorderCall> calls(std::initializer_list<int> what = {}, int effect = -1) const;
  void reset() const { reset_(); }
  int live() const { return live_(); }
  // The calls as short words, one call per entry joined by ", ":
  // "create 0 scope", "bind 0 1 3", "init 0", "render 0 1.5", "post 0",
  // "start 0", "stop 0", "message 0 265", "dispose 0".
  std::string trace(std::initializer_list<int> what = {}, int effect = -1) const;
  // The record bound to an effect for (kind, index), or null.
  void* record(int effect, int kind, uint32_t index) const;
  // The host record handed to an effect's init, or null.
  FxHostServices* host(int effect) const;

 private:
  void* handle_ = nullptr;
  RecorderCallsFn calls_ = nullptr;
  RecorderResetFn reset_ = nullptr;
  RecorderLiveFn live_ = nullptr;
};

template <typename T>
T& ValueOf(void* record) {
  return fx::Value<T>(static_cast<FxPropertyRecord*>(record));
}

// Loads the recorder's plug-in set for each test; documents loaded through
// load() are unloaded at the end, and no effect may outlive them.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the text as "demo.qap" in the temporary directory and loads it;
  // a failure is a test failure with the engine's message.
  FxeDocument* load(const std::string& xml);
  // Expects the document to fail; returns the message with the temporary
  // directory's path removed ("demo.qap:3: ...").
  std::string loadError(const std::string& xml);
  void unload(FxeDocument* doc);
  // The value of input/output `index` of the effect with serial `effect`.
  template <typename T>
  T& input(int effect, uint32_t index) {
    void* r = log.record(effect, 1, index);
    EXPECT_NE(r, nullptr) << "effect " << effect << " input " << index;
    return ValueOf<T>(r);
  }
  template <typename T>
  T& output(int effect, uint32_t index) {
    void* r = log.record(effect, 2, index);
    EXPECT_NE(r, nullptr) << "effect " << effect << " output " << index;
    return ValueOf<T>(r);
  }

  TempDir dir;
  RecorderLog log;
  FxePluginSet* plugins = nullptr;
  std::vector<FxeDocument*> documents;
};

}  // namespace enginetest
#endif
