// The base behaviour of bind and the factory lookup.
#include "vintra/effectbase.h"

#include <strings.h>

#include <cstring>
#include <map>
#include <mutex>

#include "vintra/debug.h"

namespace fx {

namespace {

// Stores `record` in `slots[index]`, growing the array to index + 1 entries
// when needed; returns the pointer that was there before.
FxPropertyRecord* StoreSlot(std::vector<FxPropertyRecord*>& slots, uint32_t index,
                            FxPropertyRecord* record) {
  if (index >= slots.size()) slots.resize(size_t{index} + 1, nullptr);
  FxPropertyRecord* old = slots[index];
  slots[index] = record;
  return old;
}

}  // namespace

void EffectBase::bind(int32_t kind, uint32_t index, void* record) {
  void* old = nullptr;
  switch (kind) {
    case kBindInput: old = StoreSlot(inputs, index, static_cast<FxPropertyRecord*>(record)); break;
    case kBindOutput:
      old = StoreSlot(outputs, index, static_cast<FxPropertyRecord*>(record));
      break;
    case kBindThisContext:
      old = thisContext;
      thisContext = static_cast<FxContextRecord*>(record);
      break;
    case kBindParentContext:
      old = parentContext;
      parentContext = static_cast<FxContextRecord*>(record);
      break;
    default: return;
  }
  // Re-binding a slot that held a record is a change, even to the same record.
  if (old) changed(kind, index);
}

EffectBase* CreateFromFactory(const FactoryTable& table, const char* name) noexcept {
  if (!name) return nullptr;
  for (size_t i = 0; i < table.count; ++i) {
    const FactoryEntry& e = table.entries[i];
    bool same = e.match == NameMatch::kExact ? std::strcmp(e.name, name) == 0
                                             : strcasecmp(e.name, name) == 0;
    if (same) return e.create ? e.create() : nullptr;
  }
  return nullptr;
}

void ReportClamped(const BoundedIn& p, int32_t value) {
  static std::mutex guard;
  static std::map<const char*, int32_t>* reported = new std::map<const char*, int32_t>;
  {
    std::lock_guard<std::mutex> hold(guard);
    auto [it, added] = reported->emplace(p.what, value);
    if (!added && it->second == value) return;
    it->second = value;
  }
  DebugPrint("%s: %d is more than %d, %d used\n", p.what, value, p.max, p.max);
}

}  // namespace fx
