// The bonus pack's type factory: "extrudeklegg", "pantaline", "skumdistort",
// all exactly. A null constructor names an effect not built yet.
#include "framework/effectbase.h"

namespace {
const fx::FactoryEntry kEntries[] = {
    {"extrudeklegg", fx::NameMatch::kExact, nullptr},
    {"pantaline", fx::NameMatch::kExact, nullptr},
    {"skumdistort", fx::NameMatch::kExact, nullptr},
};
}  // namespace

fx::FactoryTable fxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
