// effect_harness.h - drives one effect through a plug-in's exports, with
// records laid out as the engine lays them out (8-byte header, then the value).
//
//   fxtest::EffectHarness e(fxtest::Mainfx(), "oval");
//   e.bindDefaults();                     // every input with its declared default
//   e.set<float>("width", 0.5f);          // binds input "width", returns its value
//   auto& colour = e.get<FxRGBA>("color");  // binds output "color"
//   e.bindContexts();
//   ASSERT_EQ(e.init(), 1);
//   e.render(1.0f);
//
// Property names are looked up in the plug-in's own definition document, read
// with the engine's definition reader; a name the type does not declare, or a
// C++ type whose size differs from the declared value's, fails the test.
#ifndef TESTS_SUPPORT_EFFECT_HARNESS_H
#define TESTS_SUPPORT_EFFECT_HARNESS_H

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin_library.h"
#include "sdk/definitions/catalogue.h"
#include "vintra/qfx.h"
#include "vintra/records.h"

namespace fxtest {

// Property and context records owned by a test; each is zeroed, 8-byte
// aligned, with the value at offset 8.
class RecordStore {
 public:
  FxPropertyRecord* allocate(size_t valueSize);
  template <typename T>
  FxPropertyRecord* make(const T& v = T{}) {
    FxPropertyRecord* r = allocate(sizeof(T));
    fx::Value<T>(r) = v;
    return r;
  }
  FxContextRecord* makeContext();

 private:
  std::vector<std::unique_ptr<uint64_t[]>> blocks_;
};

// A HostServices record with named clocks that tests can set, a log of the
// setPropertyText calls effects make, and faults reported through `report`.
// By default the host ends the process over a fault as the player does: the
// brief text on the standard output with status 1 (a formula), on the standard
// error with status 2 (memory), or "Error: " and the brief text on the standard
// error with status 1 (a scene chunk: what the player's message box writes
// without a display). With takesFaults set it keeps them in `faults` instead,
// as the studio's engine does, and answers that it takes faults.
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
  bool takesFaults = false;
  struct Fault {
    int kind;
    std::string message, brief;
  };
  std::vector<Fault> faults;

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

  // The type's declaration in its plug-in's definition document; null (and
  // a test failure) when the document does not declare the type.
  const fxe::TypeDef* definition() const { return definition_; }
  // The number of the declared input or output `name`; a failure and
  // UINT32_MAX when the type has no such property.
  uint32_t inputNumber(const std::string& name) const;
  uint32_t outputNumber(const std::string& name) const;

  // Binds a fresh record for the declared input `name` holding `v` and
  // returns its value. Strings: use setText.
  template <typename T>
  T& set(const std::string& name, const T& v = T{}) {
    return input<T>(checkedInput(name, sizeof(T)), v);
  }
  void setText(const std::string& name, const std::string& text);
  // Binds a fresh record for the declared output `name` and returns it.
  template <typename T>
  T& get(const std::string& name, const T& initial = T{}) {
    return output<T>(checkedOutput(name, sizeof(T)), initial);
  }
  // Binds every declared input with its declared default, as the engine does
  // for a property a document does not set: plain values parsed from the
  // default text, strings kept alive by the harness, images texture 0,
  // resources empty, pointers null.
  void bindDefaults();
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
    return fx::Value<T>(r);
  }

  uint32_t checkedInput(const std::string& name, size_t size) const;
  uint32_t checkedOutput(const std::string& name, size_t size) const;

  PluginLibrary& library_;
  const fxe::TypeDef* definition_ = nullptr;
  QfxEffect* effect_ = nullptr;
  FxContextRecord* thisContext_ = nullptr;
  FxContextRecord* parentContext_ = nullptr;
  std::vector<std::unique_ptr<std::string>> texts_;
};

}  // namespace fxtest
#endif
