// "resourcetest": reports what its resource input holds, draws nothing.
#ifndef PLUGINS_MAINFX_RESOURCES_RESOURCETEST_RESOURCETEST_H
#define PLUGINS_MAINFX_RESOURCES_RESOURCETEST_RESOURCETEST_H

#include "vintra/effectbase.h"

namespace mainfx {

// Input 0 "r" (resource); output 0 "value" (string) is never written.
class ResourceTest : public fx::EffectBase {
 public:
  // Prints "resource: <byte pointer> <byte count>" and succeeds.
  int32_t init(FxHostServices* hostServices) override;
};

}  // namespace mainfx
#endif
