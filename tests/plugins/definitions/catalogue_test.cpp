// The engine's definition reader on small good and corrupt samples, and the
// checks of the stored text beside it, so that a document fault cannot slip
// through a lenient check.
#include <gtest/gtest.h>

#include <cstdint>

#include "plugin_documents.h"
#include "sdk/definitions/catalogue.h"

namespace {

using fxe::Catalogue;

// A problem report that mentions `expected`, or none at all when `expected` is empty.
void ExpectProblem(const std::string& problem, const char* expected, const std::string& what) {
  // Every string contains the empty string, so a substring search for an empty `expected` would
  // pass on any report; that case compares the whole report with "" instead.
  if (*expected == '\0') {
    EXPECT_EQ(problem, "") << what;
  } else {
    EXPECT_NE(problem.find(expected), std::string::npos) << what << ": " << problem;
  }
}

// Reads one document with an effectdef that has two properties in each of init and runtime, plus a
// bare contextdef, and checks how the reader spreads them over `inputs`, `outputs` and the
// optional fields.
TEST(definitions_CatalogueReader, NumbersInputsAcrossInitAndRuntimeAndOutputsApart) {
  const char* text =
      "<defdoc>\r\n"
      "<effectdef type=\"two\" compatible=\"all\" version=\"1.0\" options=\"recvmsg\">\r\n"
      "<description>Two of each</description>\r\n"
      "<init><propertydef name=\"i0\" type=\"int\" default=\"1\"/>"
      "<propertydef name=\"i1\" type=\"float\"/></init>\r\n"
      "<runtime><propertydef name=\"r0\" type=\"vector\" default=\"0 0 0\" description=\"d\"/>"
      "<propertydef name=\"r1\" type=\"string\" default=\"\"/></runtime>\r\n"
      "<output><propertydef name=\"o0\" type=\"geom\"/></output>\r\n"
      "<help>\r\n  two\r\n  lines\r\n</help>\r\n"
      "</effectdef>\r\n"
      "<contextdef type=\"ctx\" compatible=\"document\" version=\"1.0\" provides=\"openglcontext\"/>\r\n"
      "</defdoc>\r\n";
  Catalogue c;
  std::string error;
  // The fatal form ends the test here, since the checks below index into a catalogue that a failed
  // read need not have filled.
  ASSERT_TRUE(fxe::ReadDefinitions(text, 0, c, error)) << error;
  ASSERT_EQ(c.types.size(), 2u);
  const fxe::TypeDef& d = *c.types[0];
  EXPECT_EQ(d.name, "two");
  ASSERT_EQ(d.inputs.size(), 4u);
  EXPECT_EQ(d.inputs[2].name, "r0");  // the first runtime property follows the init ones
  EXPECT_EQ(d.inputs[2].section, "runtime");
  // The number here equals the index in `inputs`: after i0 and i1 at 0 and 1, r0 is 2 although it
  // comes first in its own section.
  EXPECT_EQ(d.inputs[2].number, 2u);
  EXPECT_EQ(*d.inputs[2].description, "d");
  EXPECT_FALSE(d.inputs[1].description.has_value());
  // i1 was written without a default, which must stay distinct from the empty default of r1 below.
  EXPECT_FALSE(d.inputs[1].defaultText.has_value());
  EXPECT_EQ(*d.inputs[3].defaultText, "");  // an empty default is still a default
  // Outputs go to a list of their own, so o0 stands at index 0 there and leaves the input count at
  // four.
  ASSERT_EQ(d.outputs.size(), 1u);
  EXPECT_EQ(d.outputs[0].name, "o0");
  EXPECT_EQ(*d.description, "Two of each");
  // The help spans several lines, so the comparison folds its line ends and indentation: "\r\n
  // two\r\n  lines\r\n" becomes "two lines".
  EXPECT_EQ(fxtest::CollapseBlanks(*d.help), "two lines");
  // Only the direct child elements are named, in document order; the propertydefs inside the
  // sections are not part of the list.
  EXPECT_EQ(d.children,
            (std::vector<std::string>{"description", "init", "runtime", "output", "help"}));
  EXPECT_TRUE(c.types[1]->children.empty());
  // An absent element leaves the optional unset rather than holding an empty string.
  EXPECT_FALSE(c.types[1]->description.has_value());
  EXPECT_FALSE(c.types[1]->help.has_value());
  EXPECT_EQ(c.types[1]->provides, "openglcontext");
}

// Each text breaks a rule of the document form, and the reader must both refuse it and say what is
// wrong.
TEST(definitions_CatalogueReader, RefusesDocumentsOfAnotherShape) {
  struct Case {
    const char* what;
    const char* text;
    const char* errorMentions;
  } cases[] = {
      {"not XML", "<defdoc><effectdef", "line 1: malformed XML"},
      {"other root", "<doc></doc>", "line 1: the root element is 'doc', not 'defdoc'"},
      {"two roots", "<defdoc/><defdoc/>", "line 1: a second root element 'defdoc'"},
      {"comment", "<defdoc><!-- x --></defdoc>", "line 1: a comment"},
      {"declaration", "<?xml version=\"1.0\"?><defdoc/>", "line 1: an XML declaration"},
      {"upper-case element",
       "<defdoc><EffectDef type=\"a\" compatible=\"all\" version=\"1.0\"/></defdoc>",
       "unknown element 'EffectDef' in 'defdoc'"},
      {"options on a context",
       "<defdoc><contextdef type=\"a\" compatible=\"all\" version=\"1.0\" options=\"recvmsg\"/></defdoc>",
       "contextdef 'a': only an effectdef takes options"},
      {"context without provides",
       "<defdoc><contextdef type=\"a\" compatible=\"all\" version=\"1.0\"/></defdoc>",
       "contextdef 'a': no 'provides' attribute"},
      {"runtime before init",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><runtime/><init/></effectdef></defdoc>",
       "effectdef 'a': 'init' after 'runtime'"},
      {"two descriptions",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><description>x</description>"
       "<description>y</description></effectdef></defdoc>",
       "effectdef 'a': a second 'description'"},
      {"help before output",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><help>h</help><output/>"
       "</effectdef></defdoc>",
       "effectdef 'a': 'output' after 'help'"},
      {"unknown child",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><inputs/></effectdef></defdoc>",
       "effectdef 'a': unknown element 'inputs'"},
      {"property with content",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><init>"
       "<propertydef name=\"x\" type=\"int\">1</propertydef></init></effectdef></defdoc>",
       "propertydef 'x': a propertydef is an empty element"},
      {"property without type",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><init>"
       "<propertydef name=\"x\"/></init></effectdef></defdoc>",
       "propertydef 'x': no type"},
      {"unknown property attribute",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><init>"
       "<propertydef name=\"x\" type=\"int\" value=\"1\"/></init></effectdef></defdoc>",
       "propertydef 'x': unknown attribute 'value'"},
      {"text in a section",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><init>x</init></effectdef></defdoc>",
       "effectdef 'a': text inside 'init'"},
      {"description over two lines",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><description>x\r\ny</description>"
       "</effectdef></defdoc>",
       "effectdef 'a': the description is more than one line"},
      {"element in help",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><help>x<b/></help>"
       "</effectdef></defdoc>",
       "effectdef 'a': element 'b' inside 'help'"},
  };
  for (const Case& c : cases) {
    // A new catalogue and error string for each text keep a message left from one case from
    // satisfying the next.
    Catalogue out;
    std::string error;
    EXPECT_FALSE(fxe::ReadDefinitions(c.text, 0, out, error)) << c.what;
    // Needed beside the check above, which a text refused for some unrelated reason would also
    // pass.
    EXPECT_NE(error.find(c.errorMentions), std::string::npos) << c.what << ": " << error;
  }
}

// Pairs a type's text with a default's text. Many rows sit at the edge of a form: ".5" fits a
// float but "1." does not, and a vector takes exactly three numbers parted by single blanks, so "0
// 0 1" and "0 0 1 " fail.
TEST(definitions_DefaultText, FitsOnlyTheTextFormOfItsType) {
  // `fits` covers both steps of the loop below: it is false when the type text itself is refused,
  // as with "color", and when the type is good but the default is not, as with "2D" for
  // enum(2d,3d), where letter case counts.
  struct Case {
    const char* type;
    const char* text;
    bool fits;
  } cases[] = {
      {"float", "1.0", true},
      {"float", ".5", true},
      {"float", "2.666666666666666666", true},
      {"float", "-1", true},
      {"float", "60", true},
      {"float", "1,0", false},
      {"float", "1.", false},
      {"float", "1e3", false},
      {"float", "", false},
      {"float", " 1", false},
      {"int", "256", true},
      {"int", "-4", true},
      {"int", "2.5", false},
      {"int", "", false},
      {"vector", "0 0 1", true},
      {"vector", "-1 -1 0", true},
      {"vector", "0 0", false},
      {"vector", "0 0 0 0", false},
      {"vector", "0  0 1", false},
      {"vector", "0 0 1 ", false},
      {"rgba", "1 1 1 1", true},
      {"rgba", "1 1 1", false},
      {"angleaxis", "0 0 0 1", true},
      {"angleaxis", "0 0 1", false},
      {"enum(2d,3d)", "2d", true},
      {"enum(2d,3d)", "2D", false},
      {"enum(2d,3d)", "", false},
      {"enum(false,true)", "true", true},
      {"enum(false,true)", "1", false},
      {"string", "", true},
      {"string", "return true;", true},
      {"image", "none", true},
      {"geom", "none", false},
      {"float-grid", "", false},
      {"float-array", "0", false},
      {"vector-array", "0 0 0", false},
      {"rgba-array", "1 1 1 1", false},
      {"trivertexarray", "", false},
      {"resource", "a.jpg", false},
      {"viopixmap", "", false},
      {"quaternion", "0 0 0 1", false},
      {"color", "1 1 1 1", false},  // not a property type
      {"enum()", "", false},        // an enum needs names
      {"enum(a,a)", "a", false},    // and distinct ones
      {"enum(a,,b)", "a", false},
      {"Float", "1", false},
  };
  for (const Case& c : cases) {
    // A type text that names no property type fits no default.
    fxe::PropertyType type;
    std::string why;
    uint8_t value[fxe::kMaxPlainValue];
    // The && stops after a refused type, so ParseDefault does not run on a `type` that was not
    // filled in, and `why` keeps the reason from the type step.
    const bool fits =
        fxe::ParsePropertyType(c.type, type, why) && fxe::ParseDefault(type, c.text, value, why);
    EXPECT_EQ(fits, c.fits) << c.type << " '" << c.text << "': " << why;
    // Whichever step refused must also leave a reason in `why`; its wording is not pinned here.
    if (!c.fits) {
      EXPECT_FALSE(why.empty()) << c.type << " '" << c.text << "'";
    }
  }
}

// The stored text: line ends are the build's business and checked on the
// text; the rest (plain ASCII, no markup beyond elements) is the reader's.
TEST(definitions_StoredText, OnlyPrintableAsciiWithCrLfAndNoMarkup) {
  // The two columns are independent: a lone LF is reported by LineEndProblem yet accepted by the
  // reader, and byte 0x01 the other way round. Offsets count from zero, so after the eight bytes
  // of "<defdoc>" the next one is byte 8, and in "\r\n\n" the second LF is byte 10.
  struct Case {
    const char* text;
    const char* lineEnds;  // what LineEndProblem reports; empty when the text passes
    const char* reader;    // what the reader reports; empty when it reads the text
  } cases[] = {
      {"<defdoc>\r\n</defdoc>\r\n", "", ""},
      {"<defdoc></defdoc>", "", ""},
      {"", "empty", "line 1: no root element"},
      {"<defdoc>\n</defdoc>", "LF without CR at byte 8", ""},
      {"<defdoc>\r</defdoc>", "CR without LF at byte 8", ""},
      {"<defdoc>\r\n\n</defdoc>", "LF without CR at byte 10", ""},
      {"<defdoc>\t</defdoc>", "", ""},
      {"<defdoc>\x01</defdoc>", "", "line 1: byte 0x01 is not printable ASCII"},
      {"<defdoc>\xe9</defdoc>", "", "line 1: byte 0xe9 is not printable ASCII"},
      {"<defdoc>a &amp; b</defdoc>", "", "line 1: an entity reference"},
      {"<!-- c --><defdoc/>", "", "line 1: a comment"},
      {"<?xml version=\"1.0\"?><defdoc/>", "", "line 1: an XML declaration"},
  };
  for (const Case& c : cases) {
    ExpectProblem(fxtest::LineEndProblem(c.text), c.lineEnds, c.text);
    Catalogue out;
    std::string error;
    const bool read = fxe::ReadDefinitions(c.text, 0, out, error);
    if (*c.reader == '\0') {
      EXPECT_TRUE(read) << c.text << ": " << error;
    } else {
      EXPECT_FALSE(read) << c.text;
      // rfind with start 0 can match only at offset 0, which makes this a prefix test: the report
      // has to open with the line number, unlike the fragment search in
      // RefusesDocumentsOfAnotherShape.
      EXPECT_EQ(error.rfind(c.reader, 0), 0u) << c.text << ": " << error;
    }
  }
}

// XML gives attribute order no meaning, so the reader takes any order; the
// stored documents keep the listed one, which the layout check enforces.
TEST(definitions_StoredText, AttributesInAnyOrderReadButOnlyTheListedOrderIsStored) {
  // In "provides before version" the layout check has already passed provides, the fourth name in
  // the contextdef list, when it meets version, the third, and so it reports version as the one
  // out of order.
  struct Case {
    const char* what;
    const char* text;
    const char* layout;  // what AttributeLayoutProblem mentions; empty when the text passes
  } cases[] = {
      {"listed order",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\" options=\"recvmsg\"><init>"
       "<propertydef name=\"x\" type=\"int\" default=\"1\" description=\"d\"/></init></effectdef>"
       "<contextdef type=\"c\" compatible=\"document\" version=\"1.0\" provides=\"openglcontext\"/></defdoc>",
       ""},
      {"declaration attributes",
       "<defdoc><effectdef compatible=\"all\" type=\"a\" version=\"1.0\"/></defdoc>",
       "attribute 'type' out of the listed order"},
      {"provides before version",
       "<defdoc><contextdef type=\"c\" compatible=\"document\" provides=\"q3dcontext\" version=\"1.0\"/></defdoc>",
       "attribute 'version' out of the listed order"},
      {"default after description",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><init>"
       "<propertydef name=\"x\" type=\"int\" description=\"d\" default=\"1\"/></init></effectdef></defdoc>",
       "attribute 'default' out of the listed order"},
      {"single quotes", "<defdoc><effectdef type='a' compatible=\"all\" version=\"1.0\"/></defdoc>",
       "attribute 'type' is not in double quotes"},
  };
  for (const Case& c : cases) {
    Catalogue out;
    std::string error;
    // Has to hold for the texts the layout check rejects too, single quotes included, since XML
    // allows both quote marks.
    EXPECT_TRUE(fxe::ReadDefinitions(c.text, 0, out, error)) << c.what << ": " << error;
    ExpectProblem(fxtest::AttributeLayoutProblem(c.text), c.layout, c.what);
  }
  // The values arrive whatever the order.
  Catalogue out;
  std::string error;
  // Reads the "default after description" text again by its index, 3, so a case inserted above it
  // means changing this index too.
  ASSERT_TRUE(fxe::ReadDefinitions(cases[3].text, 0, out, error)) << error;
  const fxe::PropertyDef& x = out.find("a")->inputs.at(0);
  // The swapped pair shows that values are matched by name: taken by position, "1" and "d" would
  // change places.
  EXPECT_EQ(*x.defaultText, "1");
  EXPECT_EQ(*x.description, "d");
}

}  // namespace
