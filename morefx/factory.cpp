// The extra pack's type factory: "mandelzoom", then "metaface", both without
// regard to case. A null constructor names an effect not built yet.
#include "framework/effectbase.h"

namespace {
const fx::FactoryEntry kEntries[] = {
    {"mandelzoom", fx::NameMatch::kAnyCase, nullptr},
    {"metaface", fx::NameMatch::kAnyCase, nullptr},
};
}  // namespace

fx::FactoryTable fxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
