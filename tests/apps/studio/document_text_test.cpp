// The studio's edits of a document's text: each changes only the bytes it is about, and the
// result reads as the document the edit means.
#include <gtest/gtest.h>

#include "apps/studio/document_text.h"

namespace studio {
namespace {

// Checks single edits of document text in two ways: by comparing the complete result with the
// original text after a plain string replacement, and by parsing the result again. The text
// deliberately mixes a comment, both kinds of quotes, uneven spaces, values given as attribute or
// as content, and a self-closing element, so that an edit which rewrote more than its target would
// show. Elements are numbered in document order: screen 0, wobble 1, ball 2, dot 3.
const char kText[] = R"(<?xml version="1.0"?>
<demo>
  <!-- the author's comment -->
  <clock name="beat" tempo='2'/>
  <context type="openglrender" name="screen" start="1">
    <set property="clear" value="all"/>
    <effect type="expression" name="wobble">
      <set property="expression">sin(t*2)*0.5</set>
    </effect>
    <effect type="oval" name="ball" end="10">
      <set property="width" source="wobble.value"/>
      <set property="centercol"   value='1 0.5 0 1'/>
    </effect>
    <effect type="oval" name="dot"/>
  </context>
</demo>
)";

// Also prints the text on failure, since many callers pass the result of an edit.
DocumentText Read(const std::string& text) {
  DocumentText d;
  std::string error;
  EXPECT_TRUE(d.read(text, error)) << error << "\n" << text;
  return d;
}

TEST(DocumentText, ReadsElementsSetsAndClocks) {
  const DocumentText d = Read(kText);
  ASSERT_EQ(d.elements().size(), 4u);
  const TextElement& screen = d.elements()[0];
  EXPECT_TRUE(screen.context);
  // One past the last element inside: screen's subtree is the range 0 up to but not including 4.
  EXPECT_EQ(screen.subtreeEnd, 4);
  // Lines count from 1 and include the XML declaration and the comment.
  EXPECT_EQ(screen.line, 5);
  EXPECT_EQ(*screen.start, "1");
  const TextElement& ball = d.elements()[2];
  EXPECT_EQ(ball.label(), "oval 'ball'");
  EXPECT_EQ(ball.parent, 0);
  EXPECT_EQ(ball.depth, 1);
  EXPECT_EQ(*ball.set("width")->source, "wobble.value");
  // The value comes back without its quotes, whether the text used single or double ones.
  EXPECT_EQ(*ball.set("centercol")->value, "1 0.5 0 1");
  // Content between the tags is read as the value, just like a value attribute.
  EXPECT_EQ(*d.elements()[1].set("expression")->value, "sin(t*2)*0.5");
  EXPECT_TRUE(d.elements()[3].empty);
  ASSERT_EQ(d.clocks().size(), 1u);
  EXPECT_EQ(d.clocks()[0].tempo, 2.0f);
  EXPECT_EQ(d.find("dot"), 3);
  // ball is taken, so the first number tried is 2.
  EXPECT_EQ(d.unusedName("ball"), "ball2");
  EXPECT_EQ(d.children(0), (std::vector<int>{1, 2, 3}));

  std::string error;
  DocumentText bad;
  // The effect is never closed, so the error is reported at </demo>, where the mismatch is found,
  // and not where the effect opens.
  EXPECT_FALSE(bad.read("<demo>\n<effect type=\"oval\">\n</demo>", error));
  EXPECT_EQ(error.substr(0, 7), "line 3:") << error;
  EXPECT_FALSE(bad.read("<other/>", error));
  EXPECT_EQ(error, "line 1: the root element is <other>, not <demo>");
}

// Each edit as the text it gives: the rest of the text stays byte for byte.
TEST(DocumentText, EditsChangeOnlyWhatTheyAreAbout) {
  const DocumentText d = Read(kText);
  const std::string text = kText;
  // Takes the text by value and changes the first match only, so `from` must be long enough to hit
  // the intended place first.
  auto replacedIn = [](std::string t, const std::string& from, const std::string& to) {
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    t.replace(at, from.size(), to);
    return t;
  };
  auto replaced = [&](const std::string& from, const std::string& to) {
    return replacedIn(text, from, to);
  };
  // Whole lines with their indentation and last line break, so that cutting this block leaves no
  // blank line and it can be put straight in front of dot.
  const std::string wobble =
      "    <effect type=\"expression\" name=\"wobble\">\n      <set property=\"expression\">sin(t*2)*0.5</set>\n"
      "    </effect>\n";
  const std::string dot = "    <effect type=\"oval\" name=\"dot\"/>";
  std::string error;
  struct Case {
    const char* what;
    std::optional<std::string> got;
    std::string expected;
  };
  // All edits run while this table is built, each from the same d, so no case builds on another's
  // result. Escaping depends on where the value goes: an apostrophe becomes &apos; inside single
  // quotes, and < becomes &lt; in content. A self-closing element is opened up to take its first
  // set. An insertion with sibling -1 goes after the context's sets, or after the clocks at the
  // top level.
  const Case cases[] = {
      {"a value attribute, its quotes kept", SetValue(d, 2, "centercol", "0 0 1 'x'", error),
       replaced("value='1 0.5 0 1'", "value='0 0 1 &apos;x&apos;'")},
      {"a value given as text", SetValue(d, 1, "expression", "t<2", error),
       replaced("sin(t*2)*0.5", "t&lt;2")},
      {"a link becomes a value", SetValue(d, 2, "width", "0.5", error),
       replaced("<set property=\"width\" source=\"wobble.value\"/>",
                "<set property=\"width\" value=\"0.5\"/>")},
      {"a new set after the last one", SetValue(d, 2, "height", "2", error),
       replaced("value='1 0.5 0 1'/>",
                "value='1 0.5 0 1'/>\n      <set property=\"height\" value=\"2\"/>")},
      {"a new set in an empty element", SetValue(d, 3, "width", "3", error),
       replaced(
           "<effect type=\"oval\" name=\"dot\"/>",
           "<effect type=\"oval\" name=\"dot\">\n      <set property=\"width\" value=\"3\"/>\n    </effect>")},
      {"a value of several lines is text", SetValue(d, 3, "width", "a\nb", error),
       replaced(
           "<effect type=\"oval\" name=\"dot\"/>",
           "<effect type=\"oval\" name=\"dot\">\n      <set property=\"width\">a\nb</set>\n    </effect>")},
      {"a link", SetLink(d, 3, "width", "wobble.value", error),
       replaced(
           "<effect type=\"oval\" name=\"dot\"/>",
           "<effect type=\"oval\" name=\"dot\">\n      <set property=\"width\" source=\"wobble.value\"/>\n    </effect>")},
      {"a reset removes the line", ClearSet(d, 2, "centercol", error),
       replaced("\n      <set property=\"centercol\"   value='1 0.5 0 1'/>", "")},
      {"a new attribute", SetAttribute(d, 2, "start", "2.5", error),
       replaced("name=\"ball\" end=\"10\"", "name=\"ball\" end=\"10\" start=\"2.5\"")},
      {"an attribute changed", SetAttribute(d, 2, "end", "12", error),
       replaced("end=\"10\"", "end=\"12\"")},
      {"an attribute removed", SetAttribute(d, 2, "end", std::nullopt, error),
       replaced(" end=\"10\"", "")},
      {"a rename follows into sources", Rename(d, 1, "wave", error),
       replacedIn(replaced("name=\"wobble\"", "name=\"wave\""), "\"wobble.value\"",
                  "\"wave.value\"")},
      {"a removal takes its lines", Remove(d, 1, error), replaced(wobble, "")},
      {"an insertion after a sibling", Insert(d, NewElementText(false, "box", "b"), {0, 3}, error),
       replaced("name=\"dot\"/>", "name=\"dot\"/>\n    <effect type=\"box\" name=\"b\"/>")},
      {"an insertion first in a context, after its sets",
       Insert(d, NewElementText(false, "box", "b"), {0, -1}, error),
       replaced("value=\"all\"/>", "value=\"all\"/>\n    <effect type=\"box\" name=\"b\"/>")},
      {"an insertion at the top, after the clocks",
       Insert(d, NewElementText(true, "openglrender", "s"), {-1, -1}, error),
       replaced("tempo='2'/>",
                "tempo='2'/>\n  <context type=\"openglrender\" name=\"s\">\n  </context>")},
      {"a move down, after its next sibling", Move(d, 1, {0, 2}, error),
       replacedIn(replaced(wobble, ""), dot, wobble + dot)},
  };
  for (const Case& c : cases) {
    // Stops at a refused edit, because the next line reads the optional's value.
    ASSERT_TRUE(c.got) << c.what << ": " << error;
    EXPECT_EQ(*c.got, c.expected) << c.what;
    Read(*c.got);  // and it reads as a document
  }
}

TEST(DocumentText, MovesAndCopiesKeepIndentationAndNames) {
  const DocumentText d = Read(kText);
  std::string error;
  // Out of the context to the top level: one step less indented.
  const auto out = Move(d, 3, {-1, 0}, error);
  // Place {-1, 0} is after the whole of screen, so dot lands behind </context>, and its
  // indentation drops from four spaces to two.
  ASSERT_TRUE(out) << error;
  EXPECT_NE(out->find("  </context>\n  <effect type=\"oval\" name=\"dot\"/>\n</demo>"),
            std::string::npos)
      << *out;
  // A copy of the context: every named element in it gets a fresh name, and the link inside the
  // copy follows the copy's expression.
  const auto copy = Duplicate(d, 0, "screen2", error);
  ASSERT_TRUE(copy) << error;
  const DocumentText c = Read(*copy);
  // The copy comes after the original, so copied element n has number n + 4. The context takes the
  // name that was passed in; the names inside it are made unused by adding a number.
  ASSERT_EQ(c.elements().size(), 8u);
  EXPECT_EQ(c.elements()[4].name, "screen2");
  EXPECT_EQ(c.elements()[5].name, "wobble2");
  EXPECT_EQ(c.elements()[6].name, "ball2");
  EXPECT_EQ(*c.elements()[6].set("width")->source, "wobble2.value");
  EXPECT_EQ(*c.elements()[2].set("width")->source, "wobble.value");  // the original stays
  // Refusals.
  EXPECT_FALSE(Move(d, 0, {0, -1}, error));
  // A context cannot be placed inside its own subtree.
  EXPECT_EQ(error, "openglrender 'screen' cannot move into itself");
  EXPECT_FALSE(Insert(d, "<effect type=\"box\"/>", {2, -1}, error));
  // The parent must be a context or the top level; ball is an effect.
  EXPECT_EQ(error, "oval 'ball' is an effect; elements go into contexts");
  EXPECT_FALSE(SetValue(d, 9, "width", "1", error));
  // Numbers run from 0 to 3 here; one outside gives an error and no text.
  EXPECT_EQ(error, "no element number 9");
}

TEST(DocumentText, SecondsAreWrittenShort) {
  // At most four decimals, rounded, with trailing zeros dropped: 1.23456 gives 1.2346, and 0.00001
  // rounds to 0. Negative zero is written without its sign.
  EXPECT_EQ(FormatSeconds(12.5), "12.5");
  EXPECT_EQ(FormatSeconds(3), "3");
  EXPECT_EQ(FormatSeconds(0.00001), "0");
  EXPECT_EQ(FormatSeconds(1.23456), "1.2346");
  EXPECT_EQ(FormatSeconds(-0.0), "0");
}

}  // namespace
}  // namespace studio
