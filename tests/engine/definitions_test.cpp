// Definition documents read into the catalogue: numbering, attributes, and
// each shape mistake reported with its line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "fxengine/catalogue.h"
#include "fxengine/engine.h"
#include "support/plugin_library.h"

namespace {

using ::testing::HasSubstr;

TEST(Definitions, InputsAreInitThenRuntimeAndOutputsCountFromZero) {
  const char* text =
      "<defdoc>\r\n"
      "  <effectdef type=\"two\" compatible=\"all\" version=\"1.0\" options=\"recvmsg\">\r\n"
      "    <description>Two of each</description>\r\n"
      "    <init>\r\n"
      "      <propertydef name=\"a\" type=\"int\" default=\"4\"/>\r\n"
      "      <propertydef name=\"b\" type=\"enum(false,true)\" default=\"true\" description=\"switch\"/>\r\n"
      "    </init>\r\n"
      "    <runtime>\r\n"
      "      <propertydef name=\"c\" type=\"float\"/>\r\n"
      "      <propertydef name=\"d\" type=\"string\" default=\"\"/>\r\n"
      "    </runtime>\r\n"
      "    <output>\r\n"
      "      <propertydef name=\"c\" type=\"geom\"/>\r\n"
      "    </output>\r\n"
      "    <help>Free text\r\nover lines</help>\r\n"
      "  </effectdef>\r\n"
      "  <contextdef type=\"ctx\" compatible=\"document\" version=\"1.0\" provides=\"openglcontext\">\r\n"
      "    <runtime><propertydef name=\"w\" type=\"float\"/></runtime>\r\n"
      "  </contextdef>\r\n"
      "  <effectdef type=\"empty\" compatible=\"ALL\" version=\"1.0\"/>\r\n"
      "</defdoc>\r\n";
  fxe::Catalogue cat;
  std::string error;
  ASSERT_TRUE(fxe::ReadDefinitions(text, 3, cat, error)) << error;
  ASSERT_EQ(cat.types.size(), 3u);
  const fxe::TypeDef* two = cat.find("two");
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(two->isContext);
  EXPECT_TRUE(two->receivesMessages());
  EXPECT_EQ(two->library, 3);
  EXPECT_EQ(two->description, "Two of each");
  ASSERT_EQ(two->inputs.size(), 4u);
  const char* names[] = {"a", "b", "c", "d"};
  const char* sections[] = {"init", "init", "runtime", "runtime"};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(two->inputs[i].name, names[i]);
    EXPECT_EQ(two->inputs[i].section, sections[i]);
    EXPECT_EQ(two->inputs[i].number, i);
  }
  EXPECT_EQ(two->findInput("c")->number, 2u);  // the first runtime property is input 2
  EXPECT_EQ(two->findOutput("c")->number, 0u);  // outputs are numbered on their own
  EXPECT_EQ(two->findOutput("c")->type.text, "geom");
  int32_t b;
  std::memcpy(&b, two->inputs[1].defaultValue, 4);
  EXPECT_EQ(b, 1);  // "true" arrives as 1
  EXPECT_EQ(two->inputs[1].description, "switch");
  EXPECT_FALSE(two->inputs[2].defaultText.has_value());
  EXPECT_EQ(*two->inputs[3].defaultText, "");
  const fxe::TypeDef* ctx = cat.find("ctx");
  ASSERT_NE(ctx, nullptr);
  EXPECT_TRUE(ctx->isContext);
  EXPECT_EQ(ctx->provides, "openglcontext");
  EXPECT_EQ(ctx->inputs[0].number, 0u);  // no init: runtime starts at 0
  EXPECT_TRUE(cat.find("empty")->inputs.empty());
  EXPECT_EQ(cat.find("nothing"), nullptr);
}

TEST(Definitions, ShapeMistakesNameTheLineAndLeaveTheCatalogueAsItWas) {
  auto doc = [](const std::string& body) {
    return "<defdoc>\n<effectdef type=\"x\" compatible=\"all\" version=\"1.0\">\n" + body + "\n</effectdef>\n</defdoc>";
  };
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"<defdoc>\n<effectdef type=\"x\">\n</defdoc>", "line 3: malformed XML: Start-end tags mismatch"},
      {"<demo/>", "line 1: the root element is not 'defdoc'"},
      {"<defdoc>\n<typedef type=\"x\"/>\n</defdoc>", "line 2: unknown element 'typedef' in 'defdoc'"},
      {"<defdoc>\n<effectdef compatible=\"all\"/>\n</defdoc>", "line 2: effectdef without a type"},
      {"<defdoc>\n<effectdef type=\"x\"/>\n</defdoc>", "line 2: type 'x': no 'compatible' attribute"},
      {"<defdoc>\n<effectdef type=\"x\" compatible=\"all\" colour=\"red\"/>\n</defdoc>",
       "line 2: type 'x': unknown attribute 'colour'"},
      {"<defdoc>\n<effectdef type=\"x\" compatible=\"all\" provides=\"q3dcontext\"/>\n</defdoc>",
       "line 2: type 'x': only a contextdef provides a context"},
      {doc("<settings/>"), "line 3: type 'x': unknown element 'settings'"},
      {doc("<init/>\n<init/>"), "line 4: type 'x': a second 'init' section"},
      {doc("<init><property name=\"a\" type=\"float\"/></init>"), "line 3: type 'x': unknown element 'property'"},
      {doc("<init>text</init>"), "line 3: type 'x': text inside 'init'"},
      {doc("<init><propertydef name=\"a\" type=\"float\" min=\"0\"/></init>"), "line 3: type 'x': unknown attribute 'min'"},
      {doc("<init><propertydef type=\"float\"/></init>"), "line 3: type 'x': propertydef without a name"},
      {doc("<init><propertydef name=\"a\"/></init>"), "line 3: type 'x' property 'a': no type"},
      {doc("<init><propertydef name=\"a\" type=\"double\"/></init>"),
       "line 3: type 'x' property 'a': unknown property type 'double'"},
      {doc("<init><propertydef name=\"a\" type=\"float\" default=\"fast\"/></init>"),
       "line 3: type 'x' property 'a': default 'fast' is not a number"},
      {doc("<runtime><propertydef name=\"a\" type=\"vector\" default=\"1 2\"/></runtime>"),
       "line 3: type 'x' property 'a': default '1 2' is not a vector (3 numbers)"},
      {doc("<runtime><propertydef name=\"a\" type=\"enum(false,true)\" default=\"yes\"/></runtime>"),
       "line 3: type 'x' property 'a': default 'yes' is not one of false, true"},
      {doc("<output><propertydef name=\"g\" type=\"geom\" default=\"\"/></output>"),
       "line 3: type 'x' property 'g': a geom property takes no default"},
      {doc("<init><propertydef name=\"a\" type=\"float\">1</propertydef></init>"),
       "line 3: type 'x': a propertydef is an empty element"},
      {doc("<init><propertydef name=\"a\" type=\"float\"/></init>\n<runtime><propertydef name=\"a\" type=\"int\"/></runtime>"),
       "line 2: type 'x': two inputs named 'a'"},
      {"<defdoc>\n<effectdef type=\"x\" compatible=\"all\"/>\n<contextdef type=\"x\" compatible=\"all\"/>\n</defdoc>",
       "type 'x' is declared twice"},
      {"<defdoc>\n<effectdef type=\"known\" compatible=\"all\"/>\n</defdoc>",
       "type 'known' is already declared by first.so"},
  };
  for (const Case& c : cases) {
    fxe::Catalogue cat;
    std::string error;
    ASSERT_TRUE(fxe::ReadDefinitions("<defdoc><effectdef type=\"known\" compatible=\"all\"/></defdoc>", 0, cat, error));
    EXPECT_FALSE(fxe::ReadDefinitions(c.text, 1, cat, error, {"first.so", "second.so"})) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(cat.types.size(), 1u);
    EXPECT_EQ(cat.byName.size(), 1u);
  }
}

TEST(Definitions, PlacementFollowsCompatible) {
  struct Case {
    const char* compatible;
    const char* provides;  // "document" at the top level
    bool allowed;
  } cases[] = {
      {"document", "document", true},         {"document", "openglcontext", false},
      {"openglcontext", "openglcontext", true}, {"openglcontext", "document", false},
      {"openglcontext", "q3dcontext", false}, {"q3dcontext", "q3dcontext", true},
      {"all", "document", true},              {"ALL", "q3dcontext", true},
      {"All", "document", false},             {"GL", "openglcontext", true},
      {"GL", "document", false},              {"GL", "q3dcontext", false},
      {"openglcontext", "", false},           {"", "", false},
  };
  for (const Case& c : cases) {
    fxe::TypeDef t;
    t.compatible = c.compatible;
    EXPECT_EQ(fxe::PlacementAllowed(t, c.provides), c.allowed) << c.compatible << " in " << c.provides;
  }
}

// The real plug-ins' catalogue, as fxinfo shows it and documents use it.
TEST(Definitions, TheRealPluginsDeclareTheirTypesWithTheirNumbering) {
  FxePluginSet* set = fxe_load_plugins(fxtest::PluginDirectory().c_str());
  ASSERT_NE(set, nullptr) << fxe_last_error();
  const fxe::Catalogue& cat = set->catalogue;
  for (const char* type : {"openglrender", "oval", "drawgrid", "mp3player", "box", "q3deffects", "metaface",
                           "mandelzoom", "extrudeklegg", "pantaline", "skumdistort"}) {
    EXPECT_NE(cat.find(type), nullptr) << type;
  }
  EXPECT_EQ(cat.types.size(), 53u + 2u + 3u);
  const fxe::TypeDef* drawgrid = cat.find("drawgrid");
  ASSERT_NE(drawgrid, nullptr);
  EXPECT_EQ(drawgrid->inputs.at(0).name, "width");
  EXPECT_EQ(set->libraries.at(drawgrid->library).file, "mainfx.so");
  const fxe::TypeDef* render = cat.find("openglrender");
  ASSERT_NE(render, nullptr);
  EXPECT_TRUE(render->isContext);
  EXPECT_EQ(render->provides, "openglcontext");
  EXPECT_EQ(render->findInput("clear")->type.enumNames.size(), 4u);
  const fxe::TypeDef* mp3 = cat.find("mp3player");
  ASSERT_NE(mp3, nullptr);
  EXPECT_TRUE(mp3->receivesMessages());
  EXPECT_EQ(mp3->findInput("volume")->number, 1u);
  EXPECT_EQ(mp3->findOutput("vuvalue")->number, 0u);
  EXPECT_TRUE(cat.find("q3deffects")->inputs.empty());
  EXPECT_EQ(cat.find("trifacerender")->compatible, "GL");
  fxe_unload_plugins(set);
}

}  // namespace
