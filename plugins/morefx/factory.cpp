// The extra pack's type factory: "mandelzoom", then "metaface", both without
// regard to case.
#include "plugins/morefx/mandelzoom/mandelzoom.h"
#include "plugins/morefx/metaface/metaface.h"
#include "vintra/effectbase.h"

namespace {
const fx::FactoryEntry kEntries[] = {
    {"mandelzoom", fx::NameMatch::kAnyCase, fx::Construct<morefx::Mandelzoom>},
    {"metaface", fx::NameMatch::kAnyCase, fx::Construct<morefx::Metaface>},
};
}  // namespace

fx::FactoryTable FxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
