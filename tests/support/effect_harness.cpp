/*
 * Drives one plug-in effect through its library's entry points, with a TestHost in the engine's
 * place. Values live in records that RecordStore allocates and bind passes to the effect by kind
 * and number; names become numbers through the plug-in's own definition document. Host callbacks
 * find their TestHost through the engine pointer and keep what the effect asked for, so that a
 * test can look at it. A test constructs the harness, binds properties, calls init and then
 * render; the destructor disposes of the effect.
 */
#include "effect_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "sdk/definitions/values.h"

namespace fxtest {

// The value follows a header of FX_VALUE_OFFSET bytes, and the total is rounded up to whole 8-byte
// words: 20 bytes would take 3 words. Using uint64_t aligns the block for 8-byte values, and the
// trailing () zeroes it. blocks_ owns the memory, so callers must not free the record.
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

TestHost* Self(FxHostServices* services) { return static_cast<TestHost*>(services->engine); }

// Asking for a clock that was never set adds it to the map at 0.
float GetTime(FxHostServices* h, const char* clock) { return Self(h)->clocks[clock]; }

float SetTime(FxHostServices* h, const char* clock, float seconds) {
  Self(h)->clocks[clock] = seconds;
  return seconds;
}

float SetTempo(FxHostServices* h, const char* clock, float tempo) {
  Self(h)->tempos[clock] = tempo;
  return tempo;
}

// Only logs the request and reports success; the record keeps its old value. A null text is logged
// as "".
int SetPropertyText(FxHostServices* h, FxPropertyRecord* record, const char* text) {
  Self(h)->textWrites.push_back({record, text ? text : ""});
  return 1;
}

// A null fault is a question: the answer is 1 if this host takes faults and 0 if not. A host that
// takes them stores the fault and returns 1. Otherwise the process ends, with status 2 for out of
// memory and 1 for the rest, so a test of that path must expect an exit.
int Report(FxHostServices* h, const FxFault* fault) {
  TestHost* self = Self(h);
  if (!fault) return self->takesFaults ? 1 : 0;
  if (self->takesFaults) {
    self->faults.push_back(
        {fault->kind, fault->message ? fault->message : "", fault->brief ? fault->brief : ""});
    return 1;
  }
  const char* brief = fault->brief ? fault->brief : "";
  // Pushes out earlier output first, so that it comes before the message on stderr.
  std::fflush(stdout);
  switch (fault->kind) {
    case FX_FAULT_OUT_OF_MEMORY: std::fprintf(stderr, "%s\n", brief); std::exit(2);
    case FX_FAULT_SCENE_CHUNK: std::fprintf(stderr, "Error: %s\n", brief); std::exit(1);
    default:
      std::printf("%s\n", brief);
      std::fflush(stdout);
      std::exit(1);
  }
}

}  // namespace

TestHost::TestHost() {
  clocks["main"] = 0;
  // The callbacks reach the host through this address, so the object must stay where it is while
  // an effect holds its services.
  services_.engine = this;
  services_.getTime = GetTime;
  services_.setTime = SetTime;
  services_.setTempo = SetTempo;
  services_.setPropertyText = SetPropertyText;
  services_.report = Report;
}

namespace {

// Each plug-in's definition document, read once per test program.
const fxe::Catalogue& CatalogueOf(PluginLibrary& library) {
  static std::map<PluginLibrary*, std::unique_ptr<fxe::Catalogue>> catalogues;
  auto& c = catalogues[&library];
  if (!c) {
    // The catalogue is stored before it is read. A document that fails to read is therefore
    // reported once, and later calls get the same catalogue without another attempt.
    c = std::make_unique<fxe::Catalogue>();
    std::string error;
    const char* text = library.getInfo ? library.getInfo() : nullptr;
    if (!text || !fxe::ReadDefinitions(text, 0, *c, error))
      ADD_FAILURE() << "the plug-in's definition document does not read: " << error;
  }
  return *c;
}

}  // namespace

// An unknown type or a failed create raises no failure here; tests check definition() or created()
// themselves.
EffectHarness::EffectHarness(PluginLibrary& library, const char* type) : library_(library) {
  definition_ = CatalogueOf(library).find(type);
  if (library_.create) effect_ = library_.create(type);
}

uint32_t EffectHarness::inputNumber(const std::string& name) const {
  const fxe::PropertyDef* p = definition_ ? definition_->findInput(name) : nullptr;
  if (!p) ADD_FAILURE() << "no declared input '" << name << "'";
  // The failure is non-fatal, so the caller carries on with UINT32_MAX as the number.
  return p ? p->number : UINT32_MAX;
}

uint32_t EffectHarness::outputNumber(const std::string& name) const {
  const fxe::PropertyDef* p = definition_ ? definition_->findOutput(name) : nullptr;
  if (!p) ADD_FAILURE() << "no declared output '" << name << "'";
  return p ? p->number : UINT32_MAX;
}

// Compares sizes, not types, so any two kinds of equal size pass for each other. An unknown name
// skips the size check and is reported once, by inputNumber.
uint32_t EffectHarness::checkedInput(const std::string& name, size_t size) const {
  const fxe::PropertyDef* p = definition_ ? definition_->findInput(name) : nullptr;
  if (p && fxe::ValueSize(p->type.kind) != size)
    ADD_FAILURE() << "input '" << name << "' is " << fxe::DescribeKind(p->type) << ", not " << size
                  << " bytes";
  return inputNumber(name);
}

uint32_t EffectHarness::checkedOutput(const std::string& name, size_t size) const {
  const fxe::PropertyDef* p = definition_ ? definition_->findOutput(name) : nullptr;
  if (p && fxe::ValueSize(p->type.kind) != size)
    ADD_FAILURE() << "output '" << name << "' is " << fxe::DescribeKind(p->type) << ", not " << size
                  << " bytes";
  return outputNumber(name);
}

void EffectHarness::setText(const std::string& name, const std::string& text) {
  inputText(checkedInput(name, sizeof(const char*)), text);
}

// Binds a record for every declared input, so a test sets its own values after this call. Outputs
// are left unbound.
void EffectHarness::bindDefaults() {
  if (!definition_) {
    ADD_FAILURE() << "the type is not declared";
    return;
  }
  for (const fxe::PropertyDef& p : definition_->inputs) {
    switch (p.type.kind) {
      case fxe::ValueKind::kString: inputText(p.number, p.defaultText.value_or("")); break;
      case fxe::ValueKind::kResource: input<FxResource>(p.number); break;
      default: {
        FxPropertyRecord* r = records.allocate(fxe::ValueSize(p.type.kind));
        // The default is copied in before the record is bound, so the effect never sees an
        // unfilled value.
        std::memcpy(&fx::Value<uint8_t>(r), p.defaultValue, fxe::ValueSize(p.type.kind));
        bind(FX_BIND_INPUT, p.number, r);
      }
    }
  }
}

// Runs before the members are destroyed, so bound records and texts still exist while the effect
// is disposed of.
EffectHarness::~EffectHarness() {
  if (effect_ && library_.dispose) library_.dispose(effect_);
}

void EffectHarness::inputText(uint32_t index, const std::string& text) {
  // The record holds only a character pointer, so the harness must keep the text. Each string has
  // its own heap object, and its address stays valid as texts_ grows.
  texts_.push_back(std::make_unique<std::string>(text));
  input<const char*>(index, texts_.back()->c_str());
}

void EffectHarness::bind(int32_t kind, uint32_t index, void* record) {
  library_.property(effect_, kind, index, record);
}

// Both contexts start zero-filled and are bound at index 0; the kind tells them apart.
void EffectHarness::bindContexts() {
  thisContext_ = records.makeContext();
  parentContext_ = records.makeContext();
  bind(FX_BIND_THIS_CONTEXT, 0, thisContext_);
  bind(FX_BIND_PARENT_CONTEXT, 0, parentContext_);
}

// The effect receives the host's callbacks here, so init comes before any call that needs them.
int32_t EffectHarness::init() { return library_.init(effect_, host.services()); }
int32_t EffectHarness::render(float time) { return library_.render(effect_, time, 0); }
int32_t EffectHarness::postRender() { return library_.postRender(effect_); }
int32_t EffectHarness::message(int32_t code, int32_t parameter) {
  return library_.message(effect_, code, parameter);
}

}  // namespace fxtest
