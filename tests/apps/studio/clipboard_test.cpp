// Elements as document text (Copy, Cut, Paste, several at once) and the demo's length on the
// root, as plain text edits.
#include <gtest/gtest.h>

#include "apps/studio/clipboard.h"
#include "apps/studio/document_length.h"

namespace studio {
namespace {

// Checks whole-element edits and the root's length attribute by running each edit on a parsed
// document, then comparing the returned text or parsing it again to look at its elements. The
// edits leave the parsed document as it is and return new text, so several can start from the same
// one. Elements are addressed by number, counting contexts and effects in document order from 0:
// screen 0, wave 1, ball 2, ball2 3, overlay 4. The clock gets no number.
const char kText[] = R"(<demo>
  <clock name="beat" tempo="2"/>
  <context type="openglrender" name="screen">
    <effect type="expression" name="wave">
      <set property="expression">sin(t)</set>
    </effect>
    <effect type="oval" name="ball" start="1" end="3">
      <set property="width" source="wave.value"/>
    </effect>
    <effect type="oval" name="ball2" clock="beat" start="2"/>
  </context>
  <context type="openglrender" name="overlay">
  </context>
</demo>
)";

// Uses EXPECT because ASSERT macros need a function returning void; after a failed read the test
// goes on with whatever d holds.
DocumentText Read(const std::string& text) {
  DocumentText d;
  std::string error;
  EXPECT_TRUE(d.read(text, error)) << error;
  return d;
}

TEST(Clipboard, CopiesElementsAsTheirOwnTextAtDepthZero) {
  const DocumentText d = Read(kText);
  EXPECT_EQ(CopyElements(d, {1}),
            "<effect type=\"expression\" name=\"wave\">\n"
            "  <set property=\"expression\">sin(t)</set>\n"
            "</effect>\n");
  // A context and one of its children: the child comes with the context, once.
  const std::string both = CopyElements(d, {1, 0});
  // rfind with position 0 is a prefix test. The request names 1 before 0, yet the context's text
  // comes first.
  EXPECT_EQ(both.rfind("<context type=\"openglrender\" name=\"screen\">\n  <effect", 0), 0u)
      << both;
  EXPECT_EQ(both.find("name=\"wave\""), both.rfind("name=\"wave\""));
  EXPECT_EQ(both.substr(both.size() - 11), "</context>\n");
  // 1 and 2 lie inside 0, and 99 is no element, so only 0 is left.
  EXPECT_EQ(OutermostElements(d, {2, 0, 1, 99}), (std::vector<int>{0}));
  EXPECT_EQ(CopyElements(d, {}), "");
}

TEST(Clipboard, PastesWithUnusedNamesAndLinksThatFollow) {
  const DocumentText d = Read(kText);
  // A place is a parent and the sibling to go after. Parent -1 is the top level, and sibling -1
  // puts the element before the parent's other children.
  struct Case {
    const char* what;
    std::string clip;
    Place place;
    std::vector<std::string> names;
    const char* expectedPart;  // a line of the result
  };
  // The copied ball becomes ball3, not ball2, since the document already has a ball2. A link is
  // rewritten only when its source is in the same clip: wave.value turns into wave2.value in the
  // first case and stays in the second. The expected parts include the indentation of the new
  // depth.
  const Case cases[] = {
      {"copied here: new names, the link follows the copy",
       CopyElements(d, {1, 2}),
       {4, -1},
       {"wave2", "ball3"},
       "      <set property=\"width\" source=\"wave2.value\"/>"},
      {"alone: the link to the original stays",
       CopyElements(d, {2}),
       {4, -1},
       {"ball3"},
       "      <set property=\"width\" source=\"wave.value\"/>"},
      {"a whole document from an editor, at the top level after the overlay",
       "<?xml version=\"1.0\"?>\n<demo length=\"9\">\n<effect type=\"oval\" name=\"sun\"/>\n"
       "</demo>\n",
       {-1, 4},
       {"sun"},
       "  <effect type=\"oval\" name=\"sun\"/>"},
      {"unnamed, after ball",
       "<effect type=\"oval\"/>",
       {0, 2},
       {""},
       "    <effect type=\"oval\"/>"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    std::string error;
    const auto text = PasteElements(d, c.clip, c.place, names, error);
    ASSERT_TRUE(text) << c.what << ": " << error;
    EXPECT_EQ(names, c.names) << c.what;
    EXPECT_NE(text->find(std::string(c.expectedPart) + "\n"), std::string::npos) << c.what << "\n"
                                                                                 << *text;
    // The count shows that the <demo> wrapper of a pasted document adds no element. Every place
    // used here lies after ball, so ball is still number 2 in the new text.
    const DocumentText after = Read(*text);
    EXPECT_EQ(after.elements().size(), d.elements().size() + c.names.size()) << c.what;
    // The original elements keep their names and links.
    EXPECT_EQ(after.elements()[2].set("width")->source.value_or(""), "wave.value") << c.what;
  }
  // What is no element text is refused with the reason.
  for (const char* clip : {"just words", "<effect type=\"oval\"", "<set property=\"a\"/>", ""}) {
    std::vector<std::string> names;
    std::string error;
    EXPECT_FALSE(PasteElements(d, clip, {-1, -1}, names, error)) << clip;
    EXPECT_NE(error.find("the clipboard holds no"), std::string::npos) << clip << ": " << error;
  }
}

TEST(Clipboard, RemovesMovesAndShiftsSeveral) {
  const DocumentText d = Read(kText);
  std::string error;
  const auto removed = RemoveElements(d, {3, 1}, error);
  ASSERT_TRUE(removed) << error;
  EXPECT_EQ(Read(*removed).elements().size(), 3u);
  // The first "wave" left in the text is the start of "wave.value", so the expression is gone
  // while ball's link to it is kept as written.
  EXPECT_EQ(removed->find("wave"), removed->find("wave.value"));  // only the dangling link

  const auto moved = MoveElements(d, {1, 3}, {4, -1}, error);  // into the overlay
  ASSERT_TRUE(moved) << error;
  const DocumentText m = Read(*moved);
  // Taking out 1 and 3 renumbers the rest: screen 0, ball 1, overlay 2. The moved ones follow as 3
  // and 4, in their old order.
  ASSERT_EQ(m.elements().size(), 5u);
  EXPECT_EQ(m.elements()[3].name, "wave");
  EXPECT_EQ(m.elements()[3].parent, 2);
  EXPECT_EQ(m.elements()[4].name, "ball2");
  EXPECT_FALSE(MoveElements(d, {0}, {2, -1}, error));  // into itself

  // Later by 1.5 s of the main clock: ball2's clock runs twice as fast.
  const auto shifted = ShiftElements(d, {2, 3}, 1.5, error);
  ASSERT_TRUE(shifted) << error;
  const DocumentText s = Read(*shifted);
  // The shift is given in main clock seconds and written in the element's own clock. ball goes
  // from 1..3 to 2.5..4.5; ball2 runs at tempo 2, so 1.5 s becomes 3 and its start goes from 2 to
  // 5.
  EXPECT_EQ(s.elements()[2].start.value_or(""), "2.5");
  EXPECT_EQ(s.elements()[2].end.value_or(""), "4.5");
  EXPECT_EQ(s.elements()[3].start.value_or(""), "5");
  // A missing end stays missing; the shift does not write one.
  EXPECT_FALSE(s.elements()[3].end.has_value());
  // ball starts at 1, and 1 - 2 is below 0, so the whole shift is refused.
  EXPECT_FALSE(ShiftElements(d, {2}, -2, error));
  EXPECT_EQ(error, "oval 'ball' would start before 0 s");
}

TEST(DocumentLength, ReadWrittenAndRemovedOnTheRoot) {
  struct Case {
    const char* text;
    std::optional<double> length;
  };
  // A length inside a comment is not the root's, and spaces around the number are accepted. Zero
  // and words count as no length, not as an error.
  const Case cases[] = {
      {"<demo/>", std::nullopt},
      {"<?xml version=\"1.0\"?>\n<!-- x <demo length=\"5\"> -->\n<demo length=\" 30 \"/>", 30.0},
      {"<demo length=\"0\"/>", std::nullopt},
      {"<demo length=\"soon\"/>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DocumentLength(Read(c.text)), c.length) << c.text;
  // With no length on the root, 180 seconds are played.
  EXPECT_EQ(PlayedLength(Read("<demo/>")), 180);

  std::string error;
  // value_or(error) puts the reason into the comparison, so a refused edit shows why it failed.
  EXPECT_EQ(SetDocumentLength(Read("<demo>\n</demo>"), 12.5, error).value_or(error),
            "<demo length=\"12.5\">\n</demo>");
  // Only the digits change; the double space and the one before the bracket stay.
  EXPECT_EQ(SetDocumentLength(Read("<demo  length=\"3\" >\n</demo>"), 4, error).value_or(error),
            "<demo  length=\"4\" >\n</demo>");
  // Removing the length also takes the space before it.
  EXPECT_EQ(
      SetDocumentLength(Read("<demo length=\"3\">\n</demo>"), std::nullopt, error).value_or(error),
      "<demo>\n</demo>");
  EXPECT_FALSE(SetDocumentLength(Read("<demo/>"), -1.0, error));
  EXPECT_EQ(error, "the demo's length is a number of seconds above 0");
}

}  // namespace
}  // namespace studio
