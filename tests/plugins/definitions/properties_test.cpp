// Property definitions as the engine reads them from the text qfxGetInfo returns, against the
// plug-in's source document: the input and output numbers effects find their records by, the
// types, default texts and descriptions; and rules the reader leaves to the documents.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "plugin_documents.h"

namespace {

using fxtest::kPluginLibraries;

// Each source declaration's properties with the engine's reading of the same type.
template <typename Check>
void ForEachProperty(Check check) {
  fxtest::ForEachDeclaration(
      [&](const char*, const fxtest::SourceDeclaration& d, const fxe::TypeDef& t) {
        uint32_t input = 0, output = 0;
        for (const fxtest::SourceProperty& p : d.properties) {
          const bool isOutput = p.section == "output";
          const uint32_t number = isOutput ? output++ : input++;
          const auto& list = isOutput ? t.outputs : t.inputs;
          const std::string at = d.type + " " + p.section + " " + p.name;
          ASSERT_LT(number, list.size()) << at;
          check(at, p, number, list[number]);
        }
      });
}

// Inputs are numbered across init and runtime, outputs apart, in the order the source document
// writes them; the engine reads the name, type and default text written there.
TEST(definitions_Properties, NumberedAsTheEffectsFindThem) {
  size_t checked = 0;
  ForEachProperty([&](const std::string& at, const fxtest::SourceProperty& p, uint32_t number,
                      const fxe::PropertyDef& read) {
    EXPECT_EQ(read.section, p.section) << at;
    EXPECT_EQ(read.number, number) << at;
    EXPECT_EQ(read.name, p.name) << at;
    EXPECT_EQ(read.type.text, p.type) << at;
    EXPECT_EQ(read.defaultText, p.defaultText) << at;
    ++checked;
  });
  EXPECT_GT(checked, 300u);
}

TEST(definitions_Properties, InitInputsComeBeforeRuntimeInputs) {
  // The numbering depends on it: a runtime input numbered before an init one
  // would move every init input the effect reads.
  for (const char* library : kPluginLibraries) {
    for (const auto& d : fxtest::DocumentOfPlugin(library).catalogue.types) {
      bool runtimeSeen = false;
      for (const fxe::PropertyDef& p : d->inputs) {
        if (p.section == "runtime")
          runtimeSeen = true;
        else
          EXPECT_FALSE(runtimeSeen) << d->name << " input " << p.name;
      }
    }
  }
}

TEST(definitions_Properties, EveryTypeKnownAndEveryDefaultFitsItsType) {
  size_t checked = 0;
  for (const char* library : kPluginLibraries) {
    const fxtest::PluginDocument& doc = fxtest::DocumentOfPlugin(library);
    ASSERT_EQ(doc.error, "") << library;
    for (const auto& d : doc.catalogue.types) {
      std::vector<const fxe::PropertyDef*> all;
      for (const auto& p : d->inputs) all.push_back(&p);
      for (const auto& p : d->outputs) all.push_back(&p);
      for (const fxe::PropertyDef* p : all) {
        std::string at = d->name + "." + p->name;
        fxe::PropertyType type;
        std::string why;
        EXPECT_TRUE(fxe::ParsePropertyType(p->type.text, type, why))
            << at << ": " << p->type.text << ": " << why;
        if (!p->defaultText) continue;
        uint8_t value[fxe::kMaxPlainValue];
        EXPECT_TRUE(fxe::ParseDefault(type, *p->defaultText, value, why)) << at << ": " << why;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 300u);  // the documents carry defaults, so the loop did look at them
}

TEST(definitions_Properties, NamesAreLowerCaseAndUniqueWithinADeclaration) {
  for (const char* library : kPluginLibraries) {
    for (const auto& d : fxtest::DocumentOfPlugin(library).catalogue.types) {
      std::set<std::string> names;
      for (const auto* list : {&d->inputs, &d->outputs}) {
        for (const fxe::PropertyDef& p : *list) {
          EXPECT_TRUE(names.insert(p.name).second) << d->name << " declares " << p.name << " twice";
          for (char c : p.name)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
                << d->name << "." << p.name;
        }
      }
    }
  }
}

TEST(definitions_Properties, DescriptionTextsHandedDown) {
  ForEachProperty(
      [](const std::string& at, const fxtest::SourceProperty& p, uint32_t,
         const fxe::PropertyDef& read) { EXPECT_EQ(read.description, p.description) << at; });
}

}  // namespace
