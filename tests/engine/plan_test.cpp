// Documents laid out flat: pre-order, subtree ends, clocks, defaults and
// sources resolved by number.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/document_plan.h"

namespace {

// Checks the flat form a document takes before anything runs, and which property types may be
// linked. The fixture reads the recorder plug-in's definitions into a catalogue, and each test
// plans an XML text against it and inspects the resulting arrays. Elements, clocks, inputs and
// outputs refer to each other by index there, so the expected numbers depend on the order in the
// document and in the definitions. The link test at the end needs no catalogue and works on parsed
// type names alone.
class Plan : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(FX_RECORDER_XML);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    ASSERT_TRUE(fxe::ReadDefinitions(text.str(), 0, catalogue, error)) << error;
  }
  // A failed plan is recorded but p is still returned, because ASSERT cannot be used in a function
  // that returns a value. Callers therefore assert the number of elements before they index into
  // them.
  fxe::DocumentPlan plan(const std::string& xml) {
    fxe::DocumentPlan p;
    std::string error;
    EXPECT_TRUE(fxe::PlanDocument("demo.qap", xml, catalogue, p, error)) << error;
    return p;
  }
  fxe::Catalogue catalogue;
};

TEST_F(Plan, TheTreeIsLaidOutInDocumentOrderWithSubtreeEnds) {
  fxe::DocumentPlan p = plan(R"(<demo>
  <effect type="probe" name="a" clock="beat"/>
  <context type="scope" name="s" start="1" end="5">
    <context type="lens">
      <effect type="lensonly"/>
    </context>
    <effect type="legacy"/>
  </context>
  <clock name="beat" tempo="3"/>
</demo>)");
  ASSERT_EQ(p.elements.size(), 5u);
  struct Expect {
    const char* type;
    int parent;
    uint32_t subtreeEnd;
    int line;
  } expect[] = {{"probe", -1, 1, 2},
                {"scope", -1, 5, 3},
                {"lens", 1, 4, 4},
                {"lensonly", 2, 4, 5},
                {"legacy", 1, 5, 7}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(p.elements[i].type->name, expect[i].type);
    EXPECT_EQ(p.elements[i].parent, expect[i].parent) << i;
    EXPECT_EQ(p.elements[i].subtreeEnd, expect[i].subtreeEnd) << i;
    EXPECT_EQ(p.elements[i].line, expect[i].line) << i;
  }
  // The deepest chain is scope, lens, lensonly; the root is not counted.
  EXPECT_EQ(p.maxDepth, 3u);
  ASSERT_EQ(p.clocks.size(), 2u);  // main, then beat (declared after its use)
  EXPECT_EQ(p.clocks[1].name, "beat");
  EXPECT_EQ(p.clocks[1].tempo, 3.0f);
  // An element keeps the number of its clock: 1 is beat, and an element that names none gets 0,
  // main.
  EXPECT_EQ(p.elements[0].clock, 1u);
  EXPECT_EQ(p.elements[1].clock, 0u);
  EXPECT_EQ(p.elements[1].start, 1.0f);
  EXPECT_EQ(p.elements[1].end, 5.0f);
  // Without an end attribute an element runs for ever, stored as infinity.
  EXPECT_TRUE(std::isinf(p.elements[0].end));
  EXPECT_EQ(fxe::DescribeElement(p.elements[1]), "scope 's'");
  EXPECT_EQ(fxe::DescribeElement(p.elements[2]), "lens");
}

TEST_F(Plan, InputsComeFromSetsDefaultsOrSourcesWhichMayPointForwards) {
  fxe::DocumentPlan p = plan(R"(<demo>
  <effect type="probe">
    <set property="f" source="later.fsum"/>
    <set property="s">  kept as written  </set>
    <set property="res" value="  blob.bin "/>
  </effect>
  <effect type="probe" name="later"/>
</demo>)");
  ASSERT_EQ(p.elements.size(), 2u);
  // Inputs are indexed by their place in the type's definition, not by the order of the set tags,
  // and those the document leaves out have an entry too.
  const auto& in = p.elements[0].inputs;
  using From = fxe::InputPlan::From;
  EXPECT_EQ(in[2].from, From::kSource);  // f
  EXPECT_EQ(in[2].sourceElement, 1u);
  EXPECT_EQ(in[2].sourceOutput, 1u);  // fsum
  // An input that was set carries the line of its set tag, here 3; one left to its default carries
  // the line of its element, here 2.
  EXPECT_EQ(in[2].line, 3);
  EXPECT_EQ(in[4].from, From::kSet);  // s
  EXPECT_EQ(in[4].text, "  kept as written  ");
  EXPECT_EQ(in[12].text, "blob.bin");     // file names lose the blanks around them
  EXPECT_EQ(in[3].from, From::kDefault);  // i
  EXPECT_EQ(in[3].line, 2);
  EXPECT_EQ(in[8].from, From::kNothing);  // q has no default
}

// A source's type must be the input's type, with one exception: "geom" and "trivertexarray" name
// the same geometry list and link either way.
TEST(Links, TypesMatchExactlyExceptTheTwoNamesOfAGeometryList) {
  // The two enum rows show that the order of the names counts, and the float to int row that
  // numbers are not converted.
  struct Case {
    const char* output;
    const char* input;
    bool links;
  } cases[] = {
      {"geom", "trivertexarray", true},
      {"trivertexarray", "geom", true},
      {"geom", "geom", true},
      {"trivertexarray", "trivertexarray", true},
      {"enum(a,b)", "enum(a,b)", true},
      {"enum(a,b)", "enum(b,a)", false},
      {"float-array", "vector-array", false},
      {"geom", "float-grid", false},
      {"trivertexarray", "viopixmap", false},
      {"float-grid", "geom", false},
      {"float", "int", false},
      {"vector", "rgba", false},
  };
  for (const Case& c : cases) {
    fxe::PropertyType output, input;
    std::string error;
    ASSERT_TRUE(fxe::ParsePropertyType(c.output, output, error)) << error;
    ASSERT_TRUE(fxe::ParsePropertyType(c.input, input, error)) << error;
    // The output goes first and the input second, as in a link from a source to a property.
    EXPECT_EQ(fxe::LinkCompatible(output, input), c.links) << c.output << " -> " << c.input;
  }
}

}  // namespace
