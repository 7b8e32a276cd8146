// The main plug-in's type factory: names are tested in this order, each either
// exactly or without regard to case; the first match constructs the effect.
#include "contexts/resourcetest.h"
#include "framework/effectbase.h"

namespace {

using fx::construct;
using fx::NameMatch;

const fx::FactoryEntry kEntries[] = {
    {"resourcetest", NameMatch::kExact, construct<mainfx::ResourceTest>},
};

}  // namespace

fx::FactoryTable fxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
