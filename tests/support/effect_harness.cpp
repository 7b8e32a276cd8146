#include "effect_harness.h"

namespace fxtest {

FxPropertyRecord* RecordStore::allocate(size_t valueSize) {
  size_t words = (FX_VALUE_OFFSET + valueSize + 7) / 8;
  blocks_.emplace_back(new uint64_t[words]());
  return reinterpret_cast<FxPropertyRecord*>(blocks_.back().get());
}

FxContextRecord* RecordStore::makeContext() {
  blocks_.emplace_back(new uint64_t[sizeof(FxContextRecord) / 8]());
  return reinterpret_cast<FxContextRecord*>(blocks_.back().get());
}

namespace {

TestHost* self(FxHostServices* services) { return static_cast<TestHost*>(services->engine); }

float getTime(FxHostServices* h, const char* clock) { return self(h)->clocks[clock]; }

float setTime(FxHostServices* h, const char* clock, float seconds) {
  self(h)->clocks[clock] = seconds;
  return seconds;
}

float setTempo(FxHostServices* h, const char* clock, float tempo) {
  self(h)->tempos[clock] = tempo;
  return tempo;
}

int setPropertyText(FxHostServices* h, FxPropertyRecord* record, const char* text) {
  self(h)->textWrites.push_back({record, text ? text : ""});
  return 1;
}

}  // namespace

TestHost::TestHost() {
  clocks["main"] = 0;
  services_.engine = this;
  services_.getTime = getTime;
  services_.setTime = setTime;
  services_.setTempo = setTempo;
  services_.setPropertyText = setPropertyText;
}

EffectHarness::EffectHarness(PluginLibrary& library, const char* type) : library_(library) {
  if (library_.create) effect_ = library_.create(type);
}

EffectHarness::~EffectHarness() {
  if (effect_ && library_.dispose) library_.dispose(effect_);
}

void EffectHarness::inputText(uint32_t index, const std::string& text) {
  texts_.push_back(std::make_unique<std::string>(text));
  input<const char*>(index, texts_.back()->c_str());
}

void EffectHarness::bind(int32_t kind, uint32_t index, void* record) {
  library_.property(effect_, kind, index, record);
}

void EffectHarness::bindContexts() {
  thisContext_ = records.makeContext();
  parentContext_ = records.makeContext();
  bind(FX_BIND_THIS_CONTEXT, 0, thisContext_);
  bind(FX_BIND_PARENT_CONTEXT, 0, parentContext_);
}

int32_t EffectHarness::init() { return library_.init(effect_, host.services()); }
int32_t EffectHarness::render(float time) { return library_.render(effect_, time, 0); }
int32_t EffectHarness::postRender() { return library_.postRender(effect_); }
int32_t EffectHarness::message(int32_t code, int32_t parameter) {
  return library_.message(effect_, code, parameter);
}

}  // namespace fxtest
