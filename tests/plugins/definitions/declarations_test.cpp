// Every declaration of the three plug-ins as the engine gets it (the text qfxGetInfo returns)
// against the plug-in's source document: the same types in the same order, the same kind,
// placement, options, property counts, description and help, so the build-time attributes
// (class, header, match) are the only thing the embedding leaves out. And every declared type is
// made by the plug-in's generated factory as its declaration says: by its class under its name
// (in any letter case where match="anycase"), or not at all where class="none".
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "plugin_documents.h"
#include "tests/support/plugin_library.h"

namespace {

using fxtest::kPluginLibraries;

fxtest::PluginLibrary& Library(const std::string& name) {
  return name == "mainfx"   ? fxtest::Mainfx()
         : name == "morefx" ? fxtest::Morefx()
                            : fxtest::Extrafx();
}

using fxtest::ForEachDeclaration;

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(definitions_Declarations, EachDocumentDeclaresItsTypesInOrder) {
  for (const char* library : kPluginLibraries) {
    const fxtest::PluginDocument& doc = fxtest::DocumentOfPlugin(library);
    ASSERT_EQ(doc.error, "") << library;
    std::vector<std::string> embedded, source;
    for (const auto& t : doc.catalogue.types) embedded.push_back(t->name);
    for (const auto& d : fxtest::SourceOfPlugin(library).declarations) source.push_back(d.type);
    EXPECT_FALSE(source.empty()) << library;
    EXPECT_EQ(embedded, source) << library;
  }
}

TEST(definitions_Declarations, KindPlacementVersionAndOptionsOfEveryType) {
  ForEachDeclaration([](const char*, const fxtest::SourceDeclaration& d, const fxe::TypeDef& t) {
    EXPECT_EQ(t.isContext, d.element == "contextdef") << d.type;
    EXPECT_EQ(t.compatible, d.compatible) << d.type;
    EXPECT_EQ(t.version, d.version) << d.type;
    EXPECT_EQ(t.provides, d.provides) << d.type;
    EXPECT_EQ(t.options, d.options) << d.type;
  });
}

TEST(definitions_Declarations, InputAndOutputCountsOfEveryType) {
  ForEachDeclaration([](const char*, const fxtest::SourceDeclaration& d, const fxe::TypeDef& t) {
    size_t outputs = 0;
    for (const auto& p : d.properties) outputs += p.section == "output";
    EXPECT_EQ(t.inputs.size(), d.properties.size() - outputs) << d.type;
    EXPECT_EQ(t.outputs.size(), outputs) << d.type;
  });
}

TEST(definitions_Declarations, DescriptionLineOfEveryType) {
  ForEachDeclaration([](const char*, const fxtest::SourceDeclaration& d, const fxe::TypeDef& t) {
    EXPECT_EQ(t.description, d.description) << d.type;
  });
}

TEST(definitions_Declarations, EveryTypeIsMadeByTheClassItsDeclarationNames) {
  size_t built = 0, unbuilt = 0;
  ForEachDeclaration(
      [&](const char* library, const fxtest::SourceDeclaration& d, const fxe::TypeDef&) {
        fxtest::PluginLibrary& lib = Library(library);
        ASSERT_TRUE(lib.loaded()) << lib.error();
        ASSERT_NE(lib.create, nullptr) << library;
        ASSERT_FALSE(d.className.empty()) << d.type << " names no class";
        const bool expected = d.className != "none";
        expected ? ++built : ++unbuilt;
        QfxEffect* effect = lib.create(d.type.c_str());
        EXPECT_EQ(effect != nullptr, expected)
            << library << ": " << d.type << " (class " << d.className << ")";
        if (effect) lib.dispose(effect);
        // Another letter case finds the type only where its name matches in any case.
        QfxEffect* upper = lib.create(Upper(d.type).c_str());
        EXPECT_EQ(upper != nullptr, expected && d.match == "anycase")
            << library << ": " << Upper(d.type);
        if (upper) lib.dispose(upper);
      });
  EXPECT_GT(built, 0u);
  // The declared types this build leaves out (the script and area types, "box") stay unbuilt.
  EXPECT_GT(unbuilt, 0u);
}

TEST(definitions_Declarations, ScenesEffectsContextHasNoChildren) {
  const fxe::TypeDef* d = fxtest::DocumentOfPlugin("mainfx").catalogue.find("q3deffects");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->children.empty());
}

TEST(definitions_Declarations, HelpTextsOfThePlayersAndSplines) {
  const std::string kKeyForm = "KEY [time] [values...] [tension] [bias] [continity]";
  struct Case {
    const char* type;
    const char* whole;     // the whole text, blanks and line breaks collapsed; or null
    const char* contains;  // a text the help must hold; or null
  } cases[] = {
      {"mp3player",
       "Plays an mp3 stream from the specified location. This effectdef MUST be placed within a "
       "rendercontext, otherwise it will not start playing, since it will start when the rendermethod "
       "inside the effectdef is called. The output is the current played volume, smoothed with the "
       "volsmooth value. You shouldnt use the volsmoothmul directly if you are sourceing it from "
       "diffrent points, you should instead use an expression effectdef and source the volume "
       "through it, to gain local control.",
       nullptr},
      {"wavplayer",
       "Plays a wave file of the specified volume. Hint: Source the volume to diffrent stuff.",
       nullptr},
      {"spline", nullptr, "one value"},
      {"vectorspline", nullptr, "three values"},
      {"rgbaspline", nullptr, "four values"},
      {"vectorsplinehistory", nullptr, "value N-1 is the farthest in the future"},
      {"quaternionspline", nullptr, "no interpolation type"},
  };
  std::set<std::string> withHelp;
  for (const Case& c : cases) {
    withHelp.insert(c.type);
    const fxe::TypeDef* d = fxtest::DocumentOfPlugin("mainfx").catalogue.find(c.type);
    ASSERT_NE(d, nullptr) << c.type;
    ASSERT_TRUE(d->help.has_value()) << c.type;
    std::string help = fxtest::CollapseBlanks(*d->help);
    if (c.whole) {
      EXPECT_EQ(help, c.whole) << c.type;
    }
    if (c.contains) {
      EXPECT_NE(help.find(c.contains), std::string::npos) << c.type << ": " << help;
      EXPECT_NE(help.find(kKeyForm), std::string::npos) << c.type << ": " << help;
    }
  }
  // No other declaration carries a help text.
  for (const char* library : kPluginLibraries) {
    for (const auto& d : fxtest::DocumentOfPlugin(library).catalogue.types) {
      if (!withHelp.count(d->name)) {
        EXPECT_FALSE(d->help.has_value()) << d->name;
      }
    }
  }
}

}  // namespace
