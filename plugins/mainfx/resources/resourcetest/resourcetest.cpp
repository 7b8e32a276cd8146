/*
 * Reads the resource input once, at init, and sends it to the debug print.
 */
#include "resourcetest.h"

#include "mainfx/properties.h"
#include "vintra/debug.h"

namespace mainfx {

namespace {
namespace P = props::resourcetest;
}  // namespace

int32_t ResourceTest::init(FxHostServices* hostServices) {
  EffectBase::init(hostServices);
  FxResource empty{};
  const FxResource* r = inputValue(P::kR);
  // Without a record, a null pointer and 0 are printed.
  if (!r) r = &empty;
  fx::DebugPrint("resource: %p %d\n", static_cast<const void*>(r->bytes), r->size);
  return 1;
}

}  // namespace mainfx
