// The extra pack's type factory: "mandelzoom", then "metaface", both without
// regard to case.
#include "framework/effectbase.h"
#include "mandelzoom/mandelzoom.h"
#include "metaface/metaface.h"

namespace {
const fx::FactoryEntry kEntries[] = {
    {"mandelzoom", fx::NameMatch::kAnyCase, fx::Construct<morefx::Mandelzoom>},
    {"metaface", fx::NameMatch::kAnyCase, fx::Construct<morefx::Metaface>},
};
}  // namespace

fx::FactoryTable FxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
