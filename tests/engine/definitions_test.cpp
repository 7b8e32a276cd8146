// Definition documents read into the catalogue: numbering, attributes, and
// each shape mistake reported with its line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/engine_internal.h"
#include "sdk/definitions/catalogue.h"
#include "tests/support/plugin_library.h"

namespace {

using ::testing::HasSubstr;

// Reads definition texts into a catalogue and checks the types, numbers and defaults that come
// out, or the exact error when a text is refused. Reading takes a library number, which is kept
// with each type and, for a name already taken, looks up the library to blame. The placement rule
// is then tested by itself on bare type records. The last test loads the real plug-ins and looks
// at the same catalogue structure as the engine fills it.
TEST(Definitions, InputsAreInitThenRuntimeAndOutputsCountFromZero) {
  // Written with CR LF line ends throughout, and with the name c used for both an input and an
  // output.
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
  // The 3 is the library number the caller assigns; it comes back in each type read from this
  // text.
  ASSERT_TRUE(fxe::ReadDefinitions(text, 3, cat, error)) << error;
  ASSERT_EQ(cat.types.size(), 3u);
  const fxe::TypeDef* two = cat.find("two");
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(two->isContext);
  // Comes from options="recvmsg" in the definition.
  EXPECT_TRUE(two->receivesMessages());
  EXPECT_EQ(two->library, 3);
  EXPECT_EQ(two->description, "Two of each");
  // The two init and the two runtime properties share one list; the section is kept beside each
  // entry.
  ASSERT_EQ(two->inputs.size(), 4u);
  const char* names[] = {"a", "b", "c", "d"};
  const char* sections[] = {"init", "init", "runtime", "runtime"};
  // The numbers do not restart at the runtime section: a and b are 0 and 1, c and d go on with 2
  // and 3. Plug-ins and documents meet on these numbers, so their order matters.
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(two->inputs[i].name, names[i]);
    EXPECT_EQ(two->inputs[i].section, sections[i]);
    EXPECT_EQ(two->inputs[i].number, i);
  }
  EXPECT_EQ(two->findInput("c")->number, 2u);   // the first runtime property is input 2
  // The output c is found apart from the input c, which has number 2 and type float.
  EXPECT_EQ(two->findOutput("c")->number, 0u);  // outputs are numbered on their own
  EXPECT_EQ(two->findOutput("c")->type.text, "geom");
  int32_t b;
  // Defaults are held as raw bytes in the form of the property's type, so the value is copied out.
  // An enum takes 4 bytes and holds the position in its list: in enum(false,true), true is 1.
  std::memcpy(&b, two->inputs[1].defaultValue, 4);
  EXPECT_EQ(b, 1);  // "true" arrives as 1
  EXPECT_EQ(two->inputs[1].description, "switch");
  // No default attribute and an empty one are different things: c has no text at all, d has a text
  // of length 0.
  EXPECT_FALSE(two->inputs[2].defaultText.has_value());
  EXPECT_EQ(*two->inputs[3].defaultText, "");
  const fxe::TypeDef* ctx = cat.find("ctx");
  ASSERT_NE(ctx, nullptr);
  EXPECT_TRUE(ctx->isContext);
  EXPECT_EQ(ctx->provides, "openglcontext");
  EXPECT_EQ(ctx->inputs[0].number, 0u);  // no init: runtime starts at 0
  // A definition without any sections is valid and gives empty lists.
  EXPECT_TRUE(cat.find("empty")->inputs.empty());
  EXPECT_TRUE(cat.find("empty")->children.empty());
  EXPECT_FALSE(cat.find("empty")->description.has_value());
  EXPECT_EQ(two->help, "Free text\nover lines");  // line ends as LF, the text as written
  EXPECT_EQ(cat.find("nothing"), nullptr);
}

// Each text must be refused with exactly one message, which names the line and, where known, the
// definition and the property. Where two places are involved, the later one is reported: a second
// init after init and runtime is an error on the line of the second init.
TEST(Definitions, ShapeMistakesNameTheLineAndLeaveTheCatalogueAsItWas) {
  auto doc = [](const std::string& body) {
    return "<defdoc>\n<effectdef type=\"x\" compatible=\"all\" version=\"1.0\">\n" + body +
           "\n</effectdef>\n</defdoc>";
  };
  auto def = [](const std::string& start) { return "<defdoc>\n" + start + "\n</defdoc>"; };
  struct Case {
    // A std::string and not a plain pointer, because one case holds a zero byte, which would end a
    // C string early.
    std::string text;
    std::string error;
  } cases[] = {
      // the text and the root
      {"<defdoc>\n<effectdef type=\"x\">\n</defdoc>",
       "line 3: malformed XML: Start-end tags mismatch"},
      {"", "line 1: no root element; the document is one 'defdoc'"},
      {"<demo/>", "line 1: the root element is 'demo', not 'defdoc'"},
      {"<defdoc/>\n<defdoc/>",
       "line 2: a second root element 'defdoc'; the document has one 'defdoc'"},
      {"<defdoc/>\nx", "line 2: text outside the root element"},
      {"<defdoc version=\"1.0\"/>", "line 1: defdoc takes no attributes ('version')"},
      {"<defdoc>\nx\n</defdoc>", "line 2: text inside 'defdoc'"},
      {"<defdoc>\n<typedef type=\"x\"/>\n</defdoc>",
       "line 2: unknown element 'typedef' in 'defdoc'"},
      {"<defdoc>\n<!-- x -->\n</defdoc>",
       "line 2: a comment; a definition document holds elements, attributes and text only"},
      {"<?xml version=\"1.0\"?>\n<defdoc/>",
       "line 1: an XML declaration; a definition document holds elements, attributes and text only"},
      {"<!DOCTYPE defdoc>\n<defdoc/>",
       "line 1: a doctype; a definition document holds elements, attributes and text only"},
      {"<defdoc>\n<?page 2?>\n</defdoc>",
       "line 2: a processing instruction; a definition document holds elements, attributes and text only"},
      {doc("<help><![CDATA[a < b]]></help>"),
       "line 3: a CDATA section; a definition document holds elements, attributes and text only"},
      {doc("<description>a &lt; b</description>"),
       "line 3: an entity reference; the document is plain text without escapes"},
      {doc("<description>caf\xc3\xa9</description>"), "line 3: byte 0xc3 is not printable ASCII"},
      {std::string("<defdoc>\n") + '\0' + "</defdoc>", "line 2: byte 0x00 is not printable ASCII"},
      // definitions
      {def("<effectdef compatible=\"all\" version=\"1.0\"/>"), "line 2: effectdef without a type"},
      {def("<effectdef type=\"x\" version=\"1.0\"/>"),
       "line 2: effectdef 'x': no 'compatible' attribute"},
      {def("<effectdef type=\"x\" compatible=\"all\"/>"),
       "line 2: effectdef 'x': no 'version' attribute"},
      {def("<contextdef type=\"x\" compatible=\"all\" version=\"1.0\"/>"),
       "line 2: contextdef 'x': no 'provides' attribute"},
      {def("<effectdef type=\"x\" compatible=\"all\" version=\"1.0\" colour=\"red\"/>"),
       "line 2: effectdef 'x': unknown attribute 'colour'"},
      {def("<effectdef type=\"x\" compatible=\"all\" version=\"1.0\" compatible=\"GL\"/>"),
       "line 2: effectdef 'x': attribute 'compatible' given twice"},
      {def("<effectdef type=\"x\" compatible=\"all\" version=\"1.0\" provides=\"q3dcontext\"/>"),
       "line 2: effectdef 'x': only a contextdef provides a context"},
      {def("<contextdef type=\"x\" compatible=\"all\" version=\"1.0\" provides=\"\" options=\"recvmsg\"/>"),
       "line 2: contextdef 'x': only an effectdef takes options"},
      {doc("x"), "line 3: effectdef 'x': text inside 'effectdef'"},
      {doc("<settings/>"), "line 3: effectdef 'x': unknown element 'settings'"},
      {doc("<init/>\n<init/>"), "line 4: effectdef 'x': a second 'init'"},
      {doc("<init/>\n<runtime/>\n<init/>"), "line 5: effectdef 'x': a second 'init'"},
      {doc("<help/>\n<description/>"),
       "line 4: effectdef 'x': 'description' after 'help'; the order is description, init, runtime, output, help"},
      {doc("<init mode=\"fast\"/>"), "line 3: effectdef 'x': 'init' takes no attributes ('mode')"},
      {doc("<description lang=\"en\">x</description>"),
       "line 3: effectdef 'x': 'description' takes no attributes ('lang')"},
      {doc("<description>\nx</description>"),
       "line 3: effectdef 'x': the description is more than one line"},
      {doc("<help>see\n<b>this</b></help>"),
       "line 4: effectdef 'x': element 'b' inside 'help', which holds text only"},
      // sections and properties
      {doc("<init><property name=\"a\" type=\"float\"/></init>"),
       "line 3: effectdef 'x': unknown element 'property' in 'init'"},
      {doc("<init>text</init>"), "line 3: effectdef 'x': text inside 'init'"},
      {doc("<init><propertydef name=\"a\" type=\"float\" min=\"0\"/></init>"),
       "line 3: effectdef 'x', propertydef 'a': unknown attribute 'min'"},
      {doc("<init><propertydef name=\"a\" type=\"float\" max=\"3\"/></init>"),
       "line 3: effectdef 'x', propertydef 'a': only an int input takes a max"},
      {doc("<output><propertydef name=\"a\" type=\"int\" max=\"3\"/></output>"),
       "line 3: effectdef 'x', propertydef 'a': only an int input takes a max"},
      {doc("<init><propertydef name=\"a\" type=\"int\" max=\"many\"/></init>"),
       "line 3: effectdef 'x', propertydef 'a': max 'many' is not a whole number in plain decimals"},
      {doc("<init><propertydef name=\"a\" type=\"int\" default=\"5\" max=\"4\"/></init>"),
       "line 3: effectdef 'x', propertydef 'a': max 4 is less than the default"},
      {doc("<init><propertydef name=\"a\" type=\"float\" type=\"int\"/></init>"),
       "line 3: effectdef 'x', propertydef 'a': attribute 'type' given twice"},
      {doc("<init><propertydef type=\"float\"/></init>"),
       "line 3: effectdef 'x': propertydef without a name"},
      {doc("<init><propertydef name=\"a\"/></init>"),
       "line 3: effectdef 'x', propertydef 'a': no type"},
      {doc("<init><propertydef name=\"a\" type=\"double\"/></init>"),
       "line 3: effectdef 'x', propertydef 'a': unknown property type 'double'"},
      {doc("<init><propertydef name=\"a\" type=\"enum(On,off)\"/></init>"),
       "line 3: effectdef 'x', propertydef 'a': enum type 'enum(On,off)': 'On' is not a name of lower-case "
       "letters and digits"},
      {doc("<init><propertydef name=\"a\" type=\"float\" default=\"fast\"/></init>"),
       "line 3: effectdef 'x', propertydef 'a': default 'fast' is not a number in plain decimals"},
      {doc("<init><propertydef name=\"a\" type=\"float\" default=\"1e3\"/></init>"),
       "line 3: effectdef 'x', propertydef 'a': default '1e3' is not a number in plain decimals"},
      {doc("<init><propertydef name=\"a\" type=\"int\" default=\"99999999999\"/></init>"),
       "line 3: effectdef 'x', propertydef 'a': default '99999999999' is not a whole number"},
      {doc("<runtime><propertydef name=\"a\" type=\"vector\" default=\"1 2\"/></runtime>"),
       "line 3: effectdef 'x', propertydef 'a': default '1 2' is not a vector (3 numbers) in plain decimals separated "
       "by single blanks"},
      {doc("<runtime><propertydef name=\"a\" type=\"enum(false,true)\" default=\"yes\"/></runtime>"),
       "line 3: effectdef 'x', propertydef 'a': default 'yes' is not one of false, true (as declared, in that letter "
       "case)"},
      {doc("<runtime><propertydef name=\"a\" type=\"enum(false,true)\" default=\"True\"/></runtime>"),
       "line 3: effectdef 'x', propertydef 'a': default 'True' is not one of false, true (as declared, in that letter "
       "case)"},
      {doc("<output><propertydef name=\"g\" type=\"geom\" default=\"\"/></output>"),
       "line 3: effectdef 'x', propertydef 'g': a geom property takes no default"},
      {doc("<runtime><propertydef name=\"q\" type=\"quaternion\" default=\"0 0 0 1\"/></runtime>"),
       "line 3: effectdef 'x', propertydef 'q': a quaternion property takes no default"},
      {doc("<init><propertydef name=\"r\" type=\"resource\" default=\"a.jpg\"/></init>"),
       "line 3: effectdef 'x', propertydef 'r': a resource property takes no default"},
      {doc("<init><propertydef name=\"a\" type=\"float\">1</propertydef></init>"),
       "line 3: effectdef 'x', propertydef 'a': a propertydef is an empty element"},
      {doc("<init><propertydef name=\"a\" type=\"float\"/></init>\n<runtime><propertydef name=\"a\" type=\"int\"/></runtime>"),
       "line 4: effectdef 'x': a second input named 'a'"},
      {doc("<output><propertydef name=\"a\" type=\"float\"/>\n<propertydef name=\"a\" type=\"int\"/></output>"),
       "line 4: effectdef 'x': a second output named 'a'"},
      // type names
      {"<defdoc>\n<effectdef type=\"x\" compatible=\"all\" version=\"1.0\"/>\n"
       "<contextdef type=\"x\" compatible=\"all\" version=\"1.0\" provides=\"\"/>\n</defdoc>",
       "line 3: contextdef 'x': type 'x' is declared twice (first on line 2)"},
      {def("<effectdef type=\"known\" compatible=\"all\" version=\"1.0\"/>"),
       "line 2: effectdef 'known': type 'known' is already declared by first.so"},
  };
  for (const Case& c : cases) {
    // A new catalogue for every case, so that nothing read for one text can cause the error of
    // another.
    fxe::Catalogue cat;
    std::string error;
    // Puts one valid type in first. It gives the last case a name to collide with, and the counts
    // below something that must survive.
    ASSERT_TRUE(fxe::ReadDefinitions(
        "<defdoc><effectdef type=\"known\" compatible=\"all\" version=\"1.0\"/></defdoc>", 0, cat,
        error))
        << error;
    // The list turns library numbers into file names for the message. The type known was read
    // under number 0, so the collision is blamed on first.so, while the text read here counts as
    // number 1.
    EXPECT_FALSE(fxe::ReadDefinitions(c.text, 1, cat, error, {"first.so", "second.so"})) << c.text;
    // Compared in full, so a change of wording in the reader has to be made here as well.
    EXPECT_EQ(error, c.error) << c.text;
    // Still just the type known. In the case with x declared twice, the first x is valid and comes
    // before the mistake, yet it must not stay behind: a text is taken whole or not at all.
    EXPECT_EQ(cat.types.size(), 1u);
    // The index by name is checked too, since an entry left there would point to a type that the
    // list does not hold.
    EXPECT_EQ(cat.byName.size(), 1u);
  }
}

// What the format leaves open is taken: LF or CR LF line ends, attributes in
// any order, an empty provides (a context that offers nothing to nest), tabs,
// another version.
TEST(Definitions, WhatTheShapeLeavesOpenIsRead) {
  // The line ends are mixed on purpose, and one CR LF falls inside an attribute value.
  const char* text =
      "<defdoc>\n"
      "\t<contextdef provides=\"\" version=\"1.0\" compatible=\"all\" type=\"bare\"/>\r\n"
      "\t<effectdef options=\"recvmsg\" version=\"2.0\" type=\"x\" compatible=\"bare\">\n"
      "\t\t<runtime><propertydef description=\"d\r\ne\" default=\"-.5 1 0\" type=\"vector\" name=\"v\"/></runtime>\n"
      "\t\t<output><propertydef name=\"v\" type=\"vector\"/></output>\n"
      "\t</effectdef>\n"
      "</defdoc>\n";
  fxe::Catalogue cat;
  std::string error;
  ASSERT_TRUE(fxe::ReadDefinitions(text, 0, cat, error)) << error;
  const fxe::TypeDef* bare = cat.find("bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(bare->isContext);
  // The attribute is required of a contextdef but may be empty, and then stays an empty text.
  EXPECT_EQ(bare->provides, "");
  const fxe::TypeDef* x = cat.find("x");
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->receivesMessages());
  // The version is kept as the text that was written.
  EXPECT_EQ(x->version, "2.0");
  // compatible is compared with what a context provides, not with the name of its type. The type x
  // asks for "bare", and the context called bare provides the empty text, so x may not go there.
  EXPECT_FALSE(PlacementAllowed(*x, bare->provides));
  ASSERT_EQ(x->inputs.size(), 1u);
  float v[3];
  // A vector default is three floats in a row. The first is written -.5, without a digit before
  // the point, and is still accepted.
  std::memcpy(v, x->inputs[0].defaultValue, sizeof v);
  EXPECT_EQ(v[0], -0.5f);
  EXPECT_EQ(v[1], 1.0f);
  // The CR LF counts as one line end, so it becomes one blank and not two.
  EXPECT_EQ(*x->inputs[0].description,
            "d e");                           // a line break in an attribute is a blank, as in XML
  EXPECT_EQ(x->findOutput("v")->number, 0u);  // an output may share an input's name
}

// The names must match exactly, with three special cases. "all" and "ALL" fit everywhere, but the
// spelling "All" is an ordinary name and fits nothing here. "GL" stands for openglcontext. An
// empty compatible does not match an empty provides, so a context that offers nothing accepts no
// type by accident.
TEST(Definitions, PlacementFollowsCompatible) {
  struct Case {
    const char* compatible;
    const char* provides;  // "document" at the top level
    bool allowed;
  } cases[] = {
      {"document", "document", true},
      {"document", "openglcontext", false},
      {"openglcontext", "openglcontext", true},
      {"openglcontext", "document", false},
      {"openglcontext", "q3dcontext", false},
      {"q3dcontext", "q3dcontext", true},
      {"all", "document", true},
      {"ALL", "q3dcontext", true},
      {"All", "document", false},
      {"GL", "openglcontext", true},
      {"GL", "document", false},
      {"GL", "q3dcontext", false},
      {"openglcontext", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    // Only compatible is filled in, since the rule needs nothing else of the type.
    fxe::TypeDef t;
    t.compatible = c.compatible;
    // Prints the pair on a failure, because the cases share this line.
    EXPECT_EQ(fxe::PlacementAllowed(t, c.provides), c.allowed)
        << c.compatible << " in " << c.provides;
  }
}

// The real plug-ins' catalogue, as fxinfo shows it and documents use it.
TEST(Definitions, TheRealPluginsDeclareTheirTypesWithTheirNumbering) {
  // Loads through the engine's public call, so this covers reading the definitions of several
  // libraries into one catalogue, where each type name may occur once.
  FxePluginSet* set = fxe_load_plugins(fxtest::PluginDirectory().c_str());
  ASSERT_NE(set, nullptr) << fxe_last_error();
  // A reference into the loaded set: it and the type pointers taken from it are valid only until
  // the set is unloaded at the end.
  const fxe::Catalogue& cat = set->catalogue;
  // A sample of names, so that a missing type is reported by name and not just as a wrong total.
  for (const char* type :
       {"openglrender", "oval", "drawgrid", "mp3player", "box", "q3deffects", "metaface",
        "mandelzoom", "extrudeklegg", "pantaline", "skumdistort", "glslpaint"}) {
    EXPECT_NE(cat.find(type), nullptr) << type;
  }
  // mainfx, morefx, extrafx and shaderfx.
  EXPECT_EQ(cat.types.size(), 53u + 2u + 3u + 3u);
  const fxe::TypeDef* drawgrid = cat.find("drawgrid");
  ASSERT_NE(drawgrid, nullptr);
  // Using at() makes an empty list throw here, where a plain index would read past its end.
  EXPECT_EQ(drawgrid->inputs.at(0).name, "width");
  // The library number kept in a type is its position in the set's list of libraries, which leads
  // back to the file it came from.
  EXPECT_EQ(set->libraries.at(drawgrid->library).file, "mainfx.so");
  const fxe::TypeDef* render = cat.find("openglrender");
  ASSERT_NE(render, nullptr);
  EXPECT_TRUE(render->isContext);
  EXPECT_EQ(render->provides, "openglcontext");
  // The type of clear is an enum, and its four names were split out of the type text.
  EXPECT_EQ(render->findInput("clear")->type.enumNames.size(), 4u);
  const fxe::TypeDef* mp3 = cat.find("mp3player");
  ASSERT_NE(mp3, nullptr);
  EXPECT_TRUE(mp3->receivesMessages());
  // Inputs and outputs are numbered separately here too: volume is the second input and vuvalue
  // the first output. Code that uses these numbers directly breaks if the definition changes its
  // order.
  EXPECT_EQ(mp3->findInput("volume")->number, 1u);
  EXPECT_EQ(mp3->findOutput("vuvalue")->number, 0u);
  // A real type without any inputs, so code that walks the inputs must cope with an empty list.
  EXPECT_TRUE(cat.find("q3deffects")->inputs.empty());
  // The short form "GL" occurs in a real definition, which is why the placement rule has to know
  // it.
  EXPECT_EQ(cat.find("trifacerender")->compatible, "GL");
  // Comes last because it ends the life of the catalogue that everything above refers to.
  fxe_unload_plugins(set);
}

}  // namespace
