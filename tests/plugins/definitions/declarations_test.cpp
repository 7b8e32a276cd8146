// Every declaration of the three documents: the order of the types, the kind
// of element, where each may be placed, the context it provides, whether it
// takes part in message delivery, how many inputs and outputs it has, and its
// description and help texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "plugin_documents.h"

namespace {

// The description line: a fixed text, none at all, or one of our own wording
// where no text is handed down (then only its presence is checked).
const char* const kOwnWording = "(own wording)";

struct Expected {
  const char* library;
  const char* element;
  const char* type;
  const char* compatible;
  const char* providesOrOptions;  // provides of a contextdef; options of an effectdef, or null
  int inputs;
  int outputs;
  const char* description;  // null: no description element
};

constexpr const char* C = "contextdef";
constexpr const char* E = "effectdef";
constexpr const char* kRecv = "recvmsg";

// In document order.
const Expected kDeclarations[] = {
    {"mainfx", C, "openglrender", "document", "openglcontext", 8, 0, kOwnWording},
    {"mainfx", C, "opengltexture", "document", "openglcontext", 10, 1, kOwnWording},
    {"mainfx", E, "resourcetest", "all", nullptr, 1, 1, "For testing..."},
    {"mainfx", E, "expression", "all", nullptr, 5, 1, "Calculates a user defined function"},
    {"mainfx", E, "vectorexpression", "all", nullptr, 5, 1, "Calculates a user defined function"},
    {"mainfx", E, "rgbaexpression", "all", nullptr, 4, 1,
     "Calculates a user defined function for each component in the RGBA color type"},
    {"mainfx", E, "quaternionexpression", "all", nullptr, 4, 1, "Calculates a user defined function"},
    {"mainfx", E, "image", "openglcontext", nullptr, 10, 0, "Renders an image or a rendercontext."},
    {"mainfx", E, "oval", "openglcontext", nullptr, 10, 0, "Draws an oval with soft edges"},
    {"mainfx", E, "rectangle", "openglcontext", nullptr, 9, 0, "Draws a rectangle with soft edges"},
    {"mainfx", E, "line", "openglcontext", nullptr, 8, 0, "Draws a line"},
    {"mainfx", E, "lineshape", "openglcontext", nullptr, 10, 0, "Draws a line"},
    {"mainfx", E, "vectorspline", "all", nullptr, 7, 1, "Renders a spline curve"},
    {"mainfx", E, "quaternionspline", "all", nullptr, 6, 1,
     "Renders a quaternionspline curve normally used for rotation of 3dobjects"},
    {"mainfx", E, "rgbaspline", "all", nullptr, 7, 1, "Renders a RGBA spline curve"},
    {"mainfx", E, "spline", "all", nullptr, 7, 1, "Renders a spline curve"},
    {"mainfx", E, "vectorsplinehistory", "all", nullptr, 9, 2, "Renders a spline curve"},
    {"mainfx", E, "text", "openglcontext", nullptr, 8, 0, "Prints a text"},
    {"mainfx", E, "sprites", "openglcontext", nullptr, 11, 0, "Paints sprites"},
    {"mainfx", E, "particles", "all", nullptr, 10, 2, "Calculates particles"},
    {"mainfx", E, "mp3player", "all", kRecv, 4, 1, "plays mp3 music"},
    {"mainfx", E, "wavplayer", "all", kRecv, 2, 0, "plays wav files"},
    {"mainfx", E, "flash", "openglcontext", nullptr, 1, 0, "flashe the screen"},
    {"mainfx", E, "trifacerender", "GL", nullptr, 12, 0, "Obsolete, use geomdraw instead"},
    {"mainfx", E, "tritunnel", "openglcontext", nullptr, 4, 1, "Obsolete, dont use"},
    {"mainfx", E, "trvextrude", "openglcontext", nullptr, 7, 1, "Obsolete"},
    {"mainfx", E, "lightball", "openglcontext", nullptr, 4, 1, "lightball"},
    {"mainfx", E, "repeatimage", "openglcontext", nullptr, 14, 0, "Repeats an image several times."},
    {"mainfx", E, "polardistort", "all", nullptr, 6, 1, "Polar distorts a geometry array"},
    {"mainfx", E, "geompulse", "ALL", nullptr, 5, 1, "Distorts a geometry array"},
    {"mainfx", E, "interactive", "openglcontext", kRecv, 5, 0, "Interactive plugin"},
    {"mainfx", E, "geomdraw", "openglcontext", nullptr, 17, 0, "Renders a geometry array"},
    {"mainfx", E, "geomload", "ALL", nullptr, 3, 1, "Loads geometry from Q3D files"},
    {"mainfx", E, "sphere", "all", nullptr, 3, 1, "Generates a sphere"},
    {"mainfx", E, "box", "all", nullptr, 6, 1, "Calculates a box"},
    {"mainfx", E, "splineshape", "all", nullptr, 6, 1, "Renders a spline curve"},
    {"mainfx", E, "rgbasplineshape", "all", nullptr, 6, 1, "Renders a spline curve"},
    {"mainfx", E, "vectorsplineshape", "all", nullptr, 6, 1, "Renders a spline curve"},
    {"mainfx", E, "script", "all", kRecv, 1, 0, "Execute a script on start up"},
    {"mainfx", E, "area", "openglcontext", kRecv, 7, 0, "Execute a script on area events"},
    {"mainfx", E, "interval", "all", kRecv, 3, 0, "Execute a script at periodic intervals"},
    {"mainfx", E, "timer", "all", kRecv, 2, 0, "Execute a script at a specified time"},
    {"mainfx", E, "drawgrid", "openglcontext", nullptr, 9, 0, "draws a classic grid effectdef"},
    {"mainfx", E, "gridtwirl", "all", nullptr, 7, 1, "Generates a twirl for a grid"},
    {"mainfx", E, "gridclassic", "all", nullptr, 9, 1, "Generates a classic sine grid"},
    {"mainfx", E, "gridcustom", "all", nullptr, 4, 1, "Generates a classic sine grid"},
    {"mainfx", E, "gridraycast", "all", nullptr, 7, 1, "Raytrace a plane or cylinder"},
    {"mainfx", E, "gridblend", "all", nullptr, 3, 1, "Generates a classic sine grid"},
    {"mainfx", E, "pixmaploader", "all", nullptr, 1, 4, "Loads an image (jpeg,tga,pcx or gif)"},
    {"mainfx", C, "q3dscene", "document", "q3dcontext", 5, 0, nullptr},
    {"mainfx", C, "q3deffects", "q3dcontext", "openglcontext", 0, 0, nullptr},
    {"mainfx", E, "q3dfindobject", "q3dcontext", nullptr, 1, 1, "Export object position in the scene"},
    {"mainfx", E, "flower", "openglcontext", nullptr, 11, 0, "Renders a fireflower"},
    {"morefx", E, "metaface", "ALL", nullptr, 14, 0, "For testing..."},
    {"morefx", E, "mandelzoom", "ALL", nullptr, 5, 0, "For testing..."},
    {"extrafx", E, "extrudeklegg", "openglcontext", nullptr, 18, 0, kOwnWording},
    {"extrafx", E, "pantaline", "openglcontext", nullptr, 8, 0, kOwnWording},
    {"extrafx", E, "skumdistort", "all", nullptr, 4, 1, kOwnWording},
};

std::vector<std::string> ExpectedTypes(const std::string& library) {
  std::vector<std::string> types;
  for (const Expected& e : kDeclarations)
    if (library == e.library) types.push_back(e.type);
  return types;
}

TEST(definitions_Declarations, EachDocumentDeclaresItsTypesInOrder) {
  struct Case {
    const char* library;
    size_t count;
  } cases[] = {{"mainfx", 53}, {"morefx", 2}, {"extrafx", 3}};
  for (const Case& c : cases) {
    const fxtest::PluginDocument& doc = fxtest::DocumentOfPlugin(c.library);
    ASSERT_EQ(doc.error, "") << c.library;
    std::vector<std::string> types;
    for (const auto& t : doc.catalogue.types) types.push_back(t->name);
    std::vector<std::string> expected = ExpectedTypes(c.library);
    EXPECT_EQ(types.size(), c.count) << c.library;
    ASSERT_EQ(expected.size(), c.count) << c.library;
    for (size_t i = 0; i < std::min(types.size(), expected.size()); ++i) {
      EXPECT_EQ(types[i], expected[i]) << c.library << " declaration " << i;
      if (types[i] != expected[i]) break;  // everything after a slip is shifted
    }
  }
}

TEST(definitions_Declarations, KindPlacementVersionAndOptionsOfEveryType) {
  for (const Expected& e : kDeclarations) {
    const fxtest::PluginDocument& doc = fxtest::DocumentOfPlugin(e.library);
    ASSERT_EQ(doc.error, "") << e.library;
    const fxe::TypeDef* d = doc.catalogue.find(e.type);
    ASSERT_NE(d, nullptr) << e.type;
    EXPECT_EQ(d->isContext ? C : E, std::string(e.element)) << e.type;
    EXPECT_EQ(d->compatible, e.compatible) << e.type;
    EXPECT_EQ(d->version, "1.0") << e.type;
    // The reader requires provides on a contextdef and refuses it on an
    // effectdef; options absent reads as empty.
    const char* extra = std::string(e.element) == C ? "provides" : "options";
    const std::string& value = d->isContext ? d->provides : d->options;
    if (e.providesOrOptions) {
      EXPECT_EQ(value, e.providesOrOptions) << e.type << " " << extra;
    } else {
      EXPECT_EQ(value, "") << e.type << " has " << extra << "=\"" << value << "\"";
    }
  }
}

TEST(definitions_Declarations, InputAndOutputCountsOfEveryType) {
  for (const Expected& e : kDeclarations) {
    const fxe::TypeDef* d = fxtest::DocumentOfPlugin(e.library).catalogue.find(e.type);
    ASSERT_NE(d, nullptr) << e.type;
    EXPECT_EQ(d->inputs.size(), static_cast<size_t>(e.inputs)) << e.type;
    EXPECT_EQ(d->outputs.size(), static_cast<size_t>(e.outputs)) << e.type;
  }
}

TEST(definitions_Declarations, DescriptionLineOfEveryType) {
  for (const Expected& e : kDeclarations) {
    const fxe::TypeDef* d = fxtest::DocumentOfPlugin(e.library).catalogue.find(e.type);
    ASSERT_NE(d, nullptr) << e.type;
    if (!e.description) {
      EXPECT_FALSE(d->description.has_value()) << e.type << ": \"" << *d->description << "\"";
    } else if (e.description == kOwnWording) {
      ASSERT_TRUE(d->description.has_value()) << e.type;
      EXPECT_FALSE(d->description->empty()) << e.type;
    } else {
      ASSERT_TRUE(d->description.has_value()) << e.type;
      EXPECT_EQ(*d->description, e.description) << e.type;
    }
  }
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
      {"wavplayer", "Plays a wave file of the specified volume. Hint: Source the volume to diffrent stuff.",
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
  for (const Expected& e : kDeclarations) {
    if (withHelp.count(e.type)) continue;
    const fxe::TypeDef* d = fxtest::DocumentOfPlugin(e.library).catalogue.find(e.type);
    ASSERT_NE(d, nullptr) << e.type;
    EXPECT_FALSE(d->help.has_value()) << e.type;
  }
}

}  // namespace
