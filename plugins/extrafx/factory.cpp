// The bonus pack's type factory: "extrudeklegg", "pantaline", "skumdistort",
// all exactly.
#include "plugins/extrafx/extrudeklegg/extrudeklegg.h"
#include "plugins/extrafx/pantaline/pantaline.h"
#include "plugins/extrafx/skumdistort/skumdistort.h"
#include "vintra/effectbase.h"

namespace {
const fx::FactoryEntry kEntries[] = {
    {"extrudeklegg", fx::NameMatch::kExact, fx::Construct<extrafx::Extrudeklegg>},
    {"pantaline", fx::NameMatch::kExact, fx::Construct<extrafx::Pantaline>},
    {"skumdistort", fx::NameMatch::kExact, fx::Construct<extrafx::Skumdistort>},
};
}  // namespace

// The count comes from the array itself, so a new row in kEntries is picked up here without
// another edit. The rows have static storage and outlive the call.
fx::FactoryTable FxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
