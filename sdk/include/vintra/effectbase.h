// effectbase.h - the base class of every effect, and the plug-in's factory.
//
// Start with the example plug-in, examples/starburst-plugin/ (one effect, its definition
// document, its CMake build); the rules of the interface are in qfx.h and its neighbours.
//
// Sections:
//   1. EffectBase: the five fields and the nine virtual operations
//   2. Reading inputs and writing outputs
//   3. The type factory every plug-in defines
//
// An effect never allocates a property: the engine binds its records
// (inputs, outputs, this context, parent context) before init, and the effect
// reads and writes their values in place. Input numbers are the definition's
// "init" properties followed by its "runtime" properties, from 0; output
// numbers are its "output" properties, from 0.
//
// Effects name their properties through the constants that the build
// generates from the plug-in's definition document ("<plugin>/properties.h",
// see sdk/propgen/propgen.cpp): `in(P::kWidth)` reads input "width" (or its
// declared default while nothing is bound), `out(P::kValue, v)` writes output
// "value". The document is the one place a property's number, type and
// default are written down.
#ifndef VINTRA_EFFECTBASE_H
#define VINTRA_EFFECTBASE_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "hostservices.h"
#include "qfx.h"
#include "records.h"

namespace fx {

// ---------------------------------------------------------------------------
// 1. EffectBase
// ---------------------------------------------------------------------------

// A declared input: its number and value type, and the declared default that
// stands in while nothing is bound. Generated; see the file comment.
template <typename T>
struct In {
  uint32_t index;
  T fallback;
};

// A declared int input that counts things drawn or computed, with the upper bound its
// declaration gives (`max`): in() uses a larger value as the bound, so that no single value can
// stall a frame, and says so once on the debug channel. `what` names it ("oval segments").
struct BoundedIn {
  uint32_t index;
  int32_t fallback;
  int32_t max;
  const char* what;
};

// One debug-channel line for a value above its bound, written when the value differs from the
// last one reported for that property (so once, not at every frame). Safe from any thread.
void ReportClamped(const BoundedIn& p, int32_t value);

// A declared output: its number and value type.
template <typename T>
struct Out {
  uint32_t index;
};

enum BindKind : int32_t {
  kBindInput = FX_BIND_INPUT,
  kBindOutput = FX_BIND_OUTPUT,
  kBindThisContext = FX_BIND_THIS_CONTEXT,
  kBindParentContext = FX_BIND_PARENT_CONTEXT
};

class EffectBase {
 public:
  EffectBase() = default;
  virtual ~EffectBase() = default;
  EffectBase(const EffectBase&) = delete;
  EffectBase& operator=(const EffectBase&) = delete;

  // The virtual operations, in slot order. The comments give the base
  // behaviour that an effect keeps unless it overrides the operation.

  // Slot 0. Kinds 1 and 2 store `record` at `index` of inputs or outputs,
  // growing the array to index + 1 entries (new entries null); kinds 4 and 8
  // store the context record. Whenever the slot's old pointer was not null,
  // changed(kind, index) follows the store. Other kinds are ignored.
  virtual void bind(int32_t kind, uint32_t index, void* record);

  virtual void changed(int32_t /*kind*/, uint32_t /*index*/) {}             // slot 1: nothing
  virtual int32_t render(float /*time*/, int32_t /*unused*/) { return 0; }  // slot 2
  virtual void start() {}                                                   // slot 3: nothing
  virtual void stop() {}                                                    // slot 4: nothing
  virtual int32_t init(FxHostServices* hostServices) {                      // slot 5
    host = hostServices;
    return 1;
  }
  virtual void message(int32_t /*code*/, int32_t /*parameter*/) {}  // slot 6: nothing
  virtual void postRender() {}                                      // slot 7: nothing
  // Slot 8 (qfxStateReach, vintra/qfx.h): refines the reach of this effect's state, which holds
  // its type's declared reach on entry. -> 1 when it wrote `reach`, 0 (the base) to keep it.
  virtual int32_t stateReach(FxStateReach* /*reach*/) { return 0; }

  // The five fields, in declaration order. The arrays own only themselves,
  // never the records they point to; outputs is released before inputs.
  std::vector<FxPropertyRecord*> inputs;
  std::vector<FxPropertyRecord*> outputs;
  FxContextRecord* thisContext = nullptr;
  FxContextRecord* parentContext = nullptr;
  FxHostServices* host = nullptr;

  // -------------------------------------------------------------------------
  // 2. Reading inputs and writing outputs
  // -------------------------------------------------------------------------

  // The record bound at `index`, or null when none is.
  FxPropertyRecord* input(uint32_t index) const {
    return index < inputs.size() ? inputs[index] : nullptr;
  }
  FxPropertyRecord* output(uint32_t index) const {
    return index < outputs.size() ? outputs[index] : nullptr;
  }

  // A pointer to the value of input or output `index` viewed as T, or null
  // when nothing is bound there.
  template <typename T>
  T* inputValue(uint32_t index) const {
    FxPropertyRecord* r = input(index);
    return r ? &Value<T>(r) : nullptr;
  }
  template <typename T>
  T* outputValue(uint32_t index) const {
    FxPropertyRecord* r = output(index);
    return r ? &Value<T>(r) : nullptr;
  }

  // The value of input `index`, or `fallback` when nothing is bound there.
  template <typename T>
  T in(uint32_t index, T fallback = T{}) const {
    const T* v = inputValue<T>(index);
    return v ? *v : fallback;
  }

  // Writes output `index` when something is bound there.
  template <typename T>
  void out(uint32_t index, const T& v) const {
    if (T* p = outputValue<T>(index)) *p = v;
  }

  // The same by declared property: in(P::kWidth) is the value of input
  // "width", or its declared default while nothing is bound.
  template <typename T>
  T in(const In<T>& p) const {
    return in<T>(p.index, p.fallback);
  }
  // A bounded count: the value, or its bound when the value is larger.
  int32_t in(const BoundedIn& p) const {
    const int32_t v = in<int32_t>(p.index, p.fallback);
    if (v <= p.max) return v;
    ReportClamped(p, v);
    return p.max;
  }
  template <typename T>
  T* inputValue(const In<T>& p) const {
    return inputValue<T>(p.index);
  }
  template <typename T>
  T* outputValue(const Out<T>& p) const {
    return outputValue<T>(p.index);
  }
  template <typename T>
  void out(const Out<T>& p, const std::type_identity_t<T>& v) const {
    out<T>(p.index, v);
  }
};

// ---------------------------------------------------------------------------
// 3. The type factory
// ---------------------------------------------------------------------------

enum class NameMatch { kExact, kAnyCase };

struct FactoryEntry {
  const char* name;
  NameMatch match;
  EffectBase* (*create)();
};

struct FactoryTable {
  const FactoryEntry* entries;
  size_t count;
};

// Constructs a T, or returns null when memory runs out.
template <typename T>
EffectBase* Construct() noexcept {
  try {
    return new T();
  } catch (...) {
    return nullptr;
  }
}

// Tests `name` against the entries in order; the first whose name equals the
// whole text (exactly, or without regard to ASCII case) constructs the effect.
// Null for no match, a null name, or a first match without a constructor.
EffectBase* CreateFromFactory(const FactoryTable& table, const char* name) noexcept;

}  // namespace fx

// Defined by each plug-in: its factory table, in test order.
fx::FactoryTable FxPluginFactory();

#endif  // VINTRA_EFFECTBASE_H
