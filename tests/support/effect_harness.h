// effect_harness.h - drives one effect through a plug-in's exports, with
// records laid out as the engine lays them out (8-byte header, then the value).
//
//   fxtest::EffectHarness e(fxtest::mainfx(), "oval");
//   e.input<float>(0) = 0.5f;            // binds input 0, returns its value
//   auto& colour = e.output<FxRGBA>(0);  // binds output 0
//   e.bindContexts();
//   ASSERT_EQ(e.init(), 1);
//   e.render(1.0f);
#ifndef FX_TESTS_EFFECT_HARNESS_H
#define FX_TESTS_EFFECT_HARNESS_H

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/qfx.h"
#include "framework/records.h"
#include "plugin_library.h"

namespace fxtest {

// Property and context records owned by a test; each is zeroed, 8-byte
// aligned, with the value at offset 8.
class RecordStore {
 public:
  FxPropertyRecord* allocate(size_t valueSize);
  template <typename T>
  FxPropertyRecord* make(const T& v = T{}) {
    FxPropertyRecord* r = allocate(sizeof(T));
    fx::value<T>(r) = v;
    return r;
  }
  FxContextRecord* makeContext();

 private:
  std::vector<std::unique_ptr<uint64_t[]>> blocks_;
};

// A HostServices record with named clocks that tests can set, and a log of
// the setPropertyText calls effects make.
class TestHost {
 public:
  TestHost();
  FxHostServices* services() { return &services_; }
  std::map<std::string, float> clocks;  // "main" starts at 0
  std::map<std::string, float> tempos;
  struct TextWrite {
    FxPropertyRecord* record;
    std::string text;
  };
  std::vector<TextWrite> textWrites;

 private:
  FxHostServices services_{};
};

class EffectHarness {
 public:
  EffectHarness(PluginLibrary& library, const char* type);
  ~EffectHarness();
  EffectHarness(const EffectHarness&) = delete;
  EffectHarness& operator=(const EffectHarness&) = delete;

  bool created() const { return effect_ != nullptr; }
  QfxEffect* effect() const { return effect_; }
  PluginLibrary& library() const { return library_; }

  // Creates a record for input / output `index`, binds it and returns its
  // value. A second call for the same index binds a fresh record.
  template <typename T>
  T& input(uint32_t index, const T& initial = T{}) {
    return bindNew<T>(FX_BIND_INPUT, index, initial);
  }
  template <typename T>
  T& output(uint32_t index, const T& initial = T{}) {
    return bindNew<T>(FX_BIND_OUTPUT, index, initial);
  }
  // Binds an input to a string value that the harness keeps alive.
  void inputText(uint32_t index, const std::string& text);
  // Binds a record the caller made (for example another effect's output).
  void bind(int32_t kind, uint32_t index, void* record);
  // Binds fresh this-context and parent-context records.
  void bindContexts();
  FxContextRecord* thisContext() const { return thisContext_; }
  FxContextRecord* parentContext() const { return parentContext_; }

  int32_t init();  // with the harness's TestHost
  int32_t render(float time);
  int32_t postRender();
  int32_t message(int32_t code, int32_t parameter);

  TestHost host;
  RecordStore records;

 private:
  template <typename T>
  T& bindNew(int32_t kind, uint32_t index, const T& initial) {
    FxPropertyRecord* r = records.make<T>(initial);
    bind(kind, index, r);
    return fx::value<T>(r);
  }

  PluginLibrary& library_;
  QfxEffect* effect_ = nullptr;
  FxContextRecord* thisContext_ = nullptr;
  FxContextRecord* parentContext_ = nullptr;
  std::vector<std::unique_ptr<std::string>> texts_;
};

}  // namespace fxtest
#endif
