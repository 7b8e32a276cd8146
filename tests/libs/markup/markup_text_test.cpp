#include "libs/markup/markup_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each attribute's offsets cut exactly its name and its value out of the text.
TEST(StartTag, AttributesWithTheirOffsets) {
  const std::string text = "  <set property=\"a b\"\n   value = 'x&quot;' />tail";
  markup::StartTag tag;
  ASSERT_TRUE(markup::ReadStartTag(text, 2, tag));
  EXPECT_EQ(tag.open, 2u);
  EXPECT_TRUE(tag.empty);
  EXPECT_EQ(text.substr(tag.end), "tail");
  ASSERT_EQ(tag.attributes.size(), 2u);
  const markup::StartTag::Attribute* value = tag.find("value");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->quote, '\'');
  EXPECT_EQ(text.substr(value->valueBegin, value->valueEnd - value->valueBegin), "x&quot;");
  EXPECT_EQ(text.substr(value->begin, value->end - value->begin), "value = 'x&quot;'");
  const markup::StartTag::Attribute* property = tag.find("property");
  ASSERT_NE(property, nullptr);
  EXPECT_EQ(text.substr(property->valueBegin, property->valueEnd - property->valueBegin), "a b");
  EXPECT_EQ(tag.find("name"), nullptr);

  ASSERT_TRUE(markup::ReadStartTag("<demo>", 0, tag));
  EXPECT_FALSE(tag.empty);
  EXPECT_EQ(tag.end, 6u);
  EXPECT_TRUE(tag.attributes.empty());
}

// Text that holds no complete start tag where asked is refused, never read past its end.
TEST(StartTag, IncompleteTagsAreRefused) {
  const char* const cases[] = {
      "",                  // nothing
      "set a=\"1\">",      // no '<' at the offset
      "<set",              // ends in the name
      "<set a=\"1\"",      // ends after an attribute
      "<set a=\"1",        // ends inside a value
      "<set a>",           // no '='
      "<set a=1>",         // an unquoted value
      "<set a=\"1\" /",    // a '/' without '>'
      "<set a=\"1\" /x>",  // a '/' before other text
  };
  for (const char* text : cases) {
    markup::StartTag tag;
    EXPECT_FALSE(markup::ReadStartTag(text, 0, tag)) << text;
  }
  markup::StartTag tag;
  EXPECT_FALSE(markup::ReadStartTag("<a/>", 4, tag));  // an offset past the end
}

TEST(Escape, AttributeValuesKeepQuotesLineEndsAndTabs) {
  const struct {
    const char* text;
    const char* attribute;
    const char* content;
  } cases[] = {
      {"a<b>&c", "a&lt;b&gt;&amp;c", "a&lt;b&gt;&amp;c"},
      {"say \"hi\" 'there'", "say &quot;hi&quot; &apos;there&apos;", "say \"hi\" 'there'"},
      {"one\ntwo\tthree\r", "one&#10;two&#9;three&#13;", "one\ntwo\tthree&#13;"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(markup::Escape(c.text, true), c.attribute) << c.text;
    EXPECT_EQ(markup::Escape(c.text, false), c.content) << c.text;
  }
}

TEST(Indent, TheBlanksThatStartTheLine) {
  const std::string text = "<demo>\n\t  <effect/>\n<x/>  <y/>";
  EXPECT_EQ(markup::IndentAt(text, text.find("<effect")), "\t  ");
  EXPECT_EQ(markup::IndentAt(text, 0), "");
  EXPECT_EQ(markup::IndentAt(text, text.find("<y")),
            "");  // not at the line's start: no blanks before it
  EXPECT_EQ(markup::LineStart(text, text.find("<y")), text.find("<x"));
  EXPECT_EQ(markup::LineStart(text, text.find('\n')), 0u);  // a line end belongs to its line
}

}  // namespace
