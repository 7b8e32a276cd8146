// The extra pack's type factory: "mandelzoom", then "metaface", both without
// regard to case. Entries arrive with their effects.
#include "framework/effectbase.h"

fx::FactoryTable fxPluginFactory() { return {nullptr, 0}; }
