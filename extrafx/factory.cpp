// The bonus pack's type factory: "extrudeklegg", "pantaline", "skumdistort",
// all exactly. Entries arrive with their effects.
#include "framework/effectbase.h"

fx::FactoryTable fxPluginFactory() { return {nullptr, 0}; }
