// The bonus pack's type factory: "extrudeklegg", "pantaline", "skumdistort",
// all exactly.
#include "extrudeklegg/extrudeklegg.h"
#include "framework/effectbase.h"
#include "pantaline/pantaline.h"
#include "skumdistort/skumdistort.h"

namespace {
// Each row ties a type name to the function that constructs its class, so adding an effect means
// including its header above and adding a row.
const fx::FactoryEntry kEntries[] = {
    {"extrudeklegg", fx::NameMatch::kExact, fx::Construct<extrafx::Extrudeklegg>},
    {"pantaline", fx::NameMatch::kExact, fx::Construct<extrafx::Pantaline>},
    {"skumdistort", fx::NameMatch::kExact, fx::Construct<extrafx::Skumdistort>},
};
}  // namespace

// The row count is computed from the array.
fx::FactoryTable FxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
