/*
 * Prints the address and size of the resource on input 0 at init, substituting an empty one if
 * absent.
 */
#include "resourcetest.h"

#include <cstdio>

namespace mainfx {

int32_t ResourceTest::init(FxHostServices* hostServices) {
  EffectBase::init(hostServices);
  FxResource empty{};
  const FxResource* r = inputValue<FxResource>(0);
  if (!r) r = &empty;
  std::printf("resource: %p %d\n", static_cast<const void*>(r->bytes), r->size);
  return 1;
}

}  // namespace mainfx
