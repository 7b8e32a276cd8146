// The checks the document tests rely on, run on small good and corrupt
// samples, so that a document fault cannot slip through a lenient check.
#include <gtest/gtest.h>

#include "catalogue.h"

namespace {

using fxtest::Catalogue;

// One document covers the numbering rules: two init properties, two runtime properties and one
// output property. The inputs come out as i0, i1, r0, r1 at indexes 0 to 3, while o0 starts again
// at index 0 of the outputs. A self-closing contextdef follows, to show that declarations keep
// document order and may have no children.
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
  // A fatal check, because the lines below index into the declarations, which are incomplete when
  // reading fails.
  ASSERT_TRUE(fxtest::ReadCatalogue(text, c, error)) << error;
  ASSERT_EQ(c.declarations.size(), 2u);
  const fxtest::Declaration& d = c.declarations[0];
  EXPECT_EQ(d.type(), "two");
  // The count must hold before the elements at 2 and 3 are touched, so this check is fatal as
  // well.
  ASSERT_EQ(d.inputs.size(), 4u);
  EXPECT_EQ(d.inputs[2].name, "r0");  // the first runtime property follows the init ones
  EXPECT_EQ(d.inputs[2].section, "runtime");
  EXPECT_EQ(*d.inputs[2].description, "d");
  // i1 has no default attribute, so its optional is empty. r1 below has default="", which must
  // stay distinguishable from that.
  EXPECT_FALSE(d.inputs[1].defaultText.has_value());
  EXPECT_EQ(*d.inputs[3].defaultText, "");  // an empty default is still a default
  ASSERT_EQ(d.outputs.size(), 1u);
  EXPECT_EQ(d.outputs[0].name, "o0");
  EXPECT_EQ(*d.description, "Two of each");
  // The help text is laid out over several lines, so it is compared after collapsing: the breaks
  // and indents between the two words become one blank, and those at the ends vanish.
  EXPECT_EQ(fxtest::CollapseBlanks(*d.help), "two lines");
  EXPECT_TRUE(c.declarations[1].children.empty());
  EXPECT_EQ(*c.declarations[1].attribute("provides"), "openglcontext");
}

// Malformed XML and a wrong shape are refused the same way, by a false return and a message. The
// attribute rows show that the permitted set depends on the element: options is refused on a
// contextdef, which in turn has to carry provides. Order matters too, for attributes as well as
// for children, and a repeated child such as a second description counts as out of order.
TEST(definitions_CatalogueReader, RefusesDocumentsOfAnotherShape) {
  struct Case {
    const char* what;
    const char* text;
    // A fragment the message has to contain, so the rest of the wording can change without
    // breaking the row.
    const char* errorMentions;
  } cases[] = {
      {"not XML", "<defdoc><effectdef", "does not parse"},
      {"other root", "<doc></doc>", "root"},
      {"two roots", "<defdoc/><defdoc/>", "root"},
      {"comment", "<defdoc><!-- x --></defdoc>", "non-element"},
      {"declaration", "<?xml version=\"1.0\"?><defdoc/>", "non-element"},
      {"upper-case element", "<defdoc><EffectDef type=\"a\" compatible=\"all\" version=\"1.0\"/></defdoc>",
       "unexpected element"},
      {"attribute order",
       "<defdoc><effectdef compatible=\"all\" type=\"a\" version=\"1.0\"/></defdoc>", "attributes"},
      {"options on a context",
       "<defdoc><contextdef type=\"a\" compatible=\"all\" version=\"1.0\" options=\"recvmsg\"/></defdoc>",
       "attributes"},
      {"context without provides",
       "<defdoc><contextdef type=\"a\" compatible=\"all\" version=\"1.0\"/></defdoc>", "attributes"},
      {"runtime before init",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><runtime/><init/></effectdef></defdoc>",
       "out of order"},
      {"two descriptions",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><description>x</description>"
       "<description>y</description></effectdef></defdoc>",
       "out of order"},
      {"help before output",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><help>h</help><output/>"
       "</effectdef></defdoc>",
       "out of order"},
      {"unknown child",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><inputs/></effectdef></defdoc>",
       "unknown child"},
      {"property with content",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><init>"
       "<propertydef name=\"x\" type=\"int\">1</propertydef></init></effectdef></defdoc>",
       "empty element"},
      {"property without type",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><init>"
       "<propertydef name=\"x\"/></init></effectdef></defdoc>",
       "name and type"},
      {"default after description",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><init>"
       "<propertydef name=\"x\" type=\"int\" description=\"d\" default=\"1\"/></init></effectdef></defdoc>",
       "out of order"},
      {"unknown property attribute",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><init>"
       "<propertydef name=\"x\" type=\"int\" value=\"1\"/></init></effectdef></defdoc>",
       "unknown attribute"},
      {"text in a section",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><init>x</init></effectdef></defdoc>",
       "unexpected text"},
      {"description over two lines",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><description>x\r\ny</description>"
       "</effectdef></defdoc>",
       "more than one line"},
      {"element in help",
       "<defdoc><effectdef type=\"a\" compatible=\"all\" version=\"1.0\"><help>x<b/></help>"
       "</effectdef></defdoc>",
       "more than text"},
  };
  for (const Case& c : cases) {
    // Both results are fresh for each row, so a message left by an earlier row cannot satisfy the
    // search below.
    Catalogue out;
    std::string error;
    EXPECT_FALSE(fxtest::ReadCatalogue(c.text, out, error)) << c.what;
    // An empty message fails here too, since no fragment in the table is empty: a refusal has to
    // say why.
    EXPECT_NE(error.find(c.errorMentions), std::string::npos) << c.what << ": " << error;
  }
}

// The rows pin the exact grammar. A float may start with its point (".5") but not end with it
// ("1."), and takes no exponent, comma or leading blank. Vector numbers are parted by exactly one
// blank, so "0  0 1" and "0 0 1 " fail although both hold three numbers. Enum names are
// case-sensitive: "2D" does not match 2d. The last rows use type names that are invalid
// themselves, so even a listed name such as a in enum(a,a) is refused.
TEST(definitions_DefaultText, FitsOnlyTheTextFormOfItsType) {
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
      {"color", "1 1 1 1", false},       // not a property type
      {"enum()", "", false},             // an enum needs names
      {"enum(a,a)", "a", false},         // and distinct ones
      {"enum(a,,b)", "a", false},
      {"Float", "1", false},
  };
  for (const Case& c : cases) {
    std::string why;
    // The result is compared with the expected one instead of being asserted true, so a wrongly
    // accepted default fails just as a wrongly refused one does, and the loop still goes on to the
    // remaining rows.
    EXPECT_EQ(fxtest::DefaultFitsType(c.type, c.text, why), c.fits)
        << c.type << " '" << c.text << "': " << why;
    // The reason is required only on refusal; what it holds after a success is not checked.
    if (!c.fits) {
      EXPECT_FALSE(why.empty()) << c.type << " '" << c.text << "'";
    }
  }
}

// Offsets count from 0. The opening tag takes bytes 0 to 7, so a lone LF right after it is
// reported at byte 8. With CR LF LF in that place, the pair takes bytes 8 and 9 and the stray LF
// is byte 10. A byte outside ASCII is reported by its unsigned decimal value: \xe9 is 233, not a
// negative char.
TEST(definitions_StoredText, OnlyPrintableAsciiWithCrLfAndNoMarkup) {
  struct Case {
    const char* text;
    const char* problem;  // empty when the text passes
  } cases[] = {
      {"<defdoc>\r\n</defdoc>\r\n", ""},
      {"<defdoc></defdoc>", ""},
      {"", "empty"},
      {"<defdoc>\n</defdoc>", "LF without CR at byte 8"},
      {"<defdoc>\r</defdoc>", "CR without LF at byte 8"},
      {"<defdoc>\r\n\n</defdoc>", "LF without CR at byte 10"},
      {"<defdoc>\t</defdoc>", ""},
      {"<defdoc>\x01</defdoc>", "outside printable ASCII"},
      {"<defdoc>\xe9</defdoc>", "byte 233"},
      {"<defdoc>a &amp; b</defdoc>", "entity reference"},
      {"<!-- c --><defdoc/>", "comment"},
      {"<?xml version=\"1.0\"?><defdoc/>", "declaration"},
  };
  for (const Case& c : cases) {
    std::string problem = fxtest::PlainTextProblem(c.text);
    // Passing rows need an exact comparison. Searching for an empty fragment succeeds at position
    // 0 of any string, so the check in the other branch would let every reported problem through.
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "") << c.text;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
    }
  }
}

}  // namespace
