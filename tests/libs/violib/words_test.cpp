// Word reader: separators, line ends, numbers, the end of the text, keyword lists.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "libs/violib/violib.h"

namespace {

// Drains a reader to its end and returns the words. The capacity is handed on as the buffer size
// and includes the terminator, so 4 keeps at most three characters of a word.
std::vector<std::string> AllWords(const char* text, size_t capacity = 64) {
  VioWords* w = vio_words_open(text);
  std::vector<std::string> out;
  // The '#' fill makes the check after the loop meaningful: even for an empty text, the empty
  // string has to be written by the reader.
  std::vector<char> buffer(capacity + 1, '#');
  while (vio_words_next(w, buffer.data(), capacity)) out.push_back(buffer.data());
  EXPECT_STREQ(buffer.data(), "") << "buffer after the last word";
  vio_words_close(w);
  return out;
}

TEST(Words, BlanksSeparateWordsAndNothingElseDoes) {
  using V = std::vector<std::string>;
  // Only blanks split, so punctuation and quotes stay inside words: the quoted pair in the fourth
  // case comes out as two words, each keeping one quote mark. Bytes above 0x7f belong to words
  // too.
  const struct {
    const char* text;
    V words;
  } cases[] = {
      {"", V{}},
      {" \t\r\n\v\f ", V{}},
      {"key", V{"key"}},
      {"  KEY 0\t1.5\r\n-2,3 x;y \"a b\"  ", V{"KEY", "0", "1.5", "-2,3", "x;y", "\"a", "b\""}},
      {"caf\xc3\xa9 ok", V{"caf\xc3\xa9", "ok"}},
      {"line1\nline2\r\n\r\nline3", V{"line1", "line2", "line3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(AllWords(c.text), c.words) << '"' << c.text << '"';
}

TEST(Words, LongWordsAreCutButConsumedWhole) {
  EXPECT_EQ(AllWords("abcdefgh ij", 4), (std::vector<std::string>{"abc", "ij"}));
  VioWords* w = vio_words_open("skipped next");
  EXPECT_EQ(vio_words_next(w, nullptr, 0), 1);  // no buffer: the word is skipped
  char one[1] = {'#'};
  // One byte holds just the terminator, so "next" is consumed and reported with an empty string.
  // The return value, not the buffer, tells a word from the end.
  EXPECT_EQ(vio_words_next(w, one, 1), 1);
  EXPECT_STREQ(one, "");
  EXPECT_EQ(vio_words_next(w, one, 1), 0);
  vio_words_close(w);
}

TEST(Words, NumbersTakeTheLongestNumericPrefix) {
  // The two conversions stop at different places: "1e3" is 1 as an int but 1000 as a float. "0x10"
  // stops at the x and gives 0, and ints out of range clamp to the nearest limit.
  const struct {
    const char* word;
    int asInt;
    float asFloat;
  } cases[] = {
      {"42", 42, 42.0f},
      {"-7", -7, -7.0f},
      {"+3", 3, 3.0f},
      {"3.9", 3, 3.9f},
      {"-0.25", 0, -0.25f},
      {".5", 0, 0.5f},
      {"1e3", 1, 1000.0f},
      {"12abc", 12, 12.0f},
      {"abc", 0, 0.0f},
      {"-", 0, 0.0f},
      {"0x10", 0, 0.0f},
      {"99999999999", INT_MAX, 99999999999.0f},
      {"-99999999999", INT_MIN, -99999999999.0f},
  };
  for (const auto& c : cases) {
    // Each read consumes a word, so the text holds it twice: the int read takes the first copy,
    // the float read the second. For "12abc" this also shows that the unused "abc" is consumed
    // with its number.
    std::string text = std::string(c.word) + " " + c.word;
    VioWords* w = vio_words_open(text.c_str());
    EXPECT_EQ(vio_words_int(w), c.asInt) << c.word;
    EXPECT_FLOAT_EQ(vio_words_float(w), c.asFloat) << c.word;
    vio_words_close(w);
  }
  VioWords* w = vio_words_open("inf -inf nan 1e99");
  EXPECT_TRUE(std::isinf(vio_words_float(w)));
  EXPECT_LT(vio_words_float(w), 0);
  EXPECT_TRUE(std::isnan(vio_words_float(w)));
  // 1e99 is beyond the range of a float and becomes infinity.
  EXPECT_TRUE(std::isinf(vio_words_float(w)));
  vio_words_close(w);
}

TEST(Words, TheEndOfTheTextYieldsZerosAndStaysThere) {
  VioWords* w = vio_words_open("KEY 2 5");
  char buffer[16];
  EXPECT_EQ(vio_words_next(w, buffer, sizeof buffer), 1);
  EXPECT_EQ(vio_words_int(w), 2);
  EXPECT_FLOAT_EQ(vio_words_float(w), 5.0f);
  // Repeating the mixed reads shows that none of them moves a finished reader. In the first round
  // the buffer still holds "KEY" until a failing read clears it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(vio_words_int(w), 0);
    EXPECT_EQ(vio_words_float(w), 0.0f);
    EXPECT_EQ(vio_words_next(w, buffer, sizeof buffer), 0);
    EXPECT_EQ(vio_words_rest_of_line(w, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
  }
  vio_words_close(w);
  // A null reader behaves as one at its end.
  EXPECT_EQ(vio_words_next(nullptr, buffer, sizeof buffer), 0);
  EXPECT_EQ(vio_words_int(nullptr), 0);
  EXPECT_EQ(vio_words_float(nullptr), 0.0f);
  EXPECT_EQ(vio_words_open(nullptr), nullptr);
}

TEST(Words, RestOfLineTakesTheTrimmedLineAndMovesToTheNext) {
  // An event script: "at" time, then the command text up to the line end.
  VioWords* w = vio_words_open("at 5  settime main 0  \r\nat 7\tgettime beat\nevent x\n\nlast");
  char word[32], rest[64];
  ASSERT_EQ(vio_words_next(w, word, sizeof word), 1);
  EXPECT_FLOAT_EQ(vio_words_float(w), 5.0f);
  // The float read stopped right after "5", so the blanks on both sides of the command, and the
  // \r, are left for this call to trim.
  ASSERT_EQ(vio_words_rest_of_line(w, rest, sizeof rest), 1);
  EXPECT_STREQ(rest, "settime main 0");
  ASSERT_EQ(vio_words_next(w, word, sizeof word), 1);
  EXPECT_STREQ(word, "at");
  EXPECT_EQ(vio_words_int(w), 7);
  ASSERT_EQ(vio_words_rest_of_line(w, rest, sizeof rest), 1);
  EXPECT_STREQ(rest, "gettime beat");
  ASSERT_EQ(vio_words_next(w, word, sizeof word), 1);
  ASSERT_EQ(vio_words_next(w, word, sizeof word), 1);
  EXPECT_STREQ(word, "x");
  // Right after the last word of a line the rest is empty, and the next line comes next.
  ASSERT_EQ(vio_words_rest_of_line(w, rest, sizeof rest), 1);
  EXPECT_STREQ(rest, "");
  // This call takes the blank line: it returns 1 with empty text, as only the end of the text
  // gives 0.
  ASSERT_EQ(vio_words_rest_of_line(w, rest, sizeof rest), 1);
  EXPECT_STREQ(rest, "");
  // The cut-off "t" is dropped with its line, so the next call finds the end.
  ASSERT_EQ(vio_words_rest_of_line(w, rest, 4), 1);
  EXPECT_STREQ(rest, "las");
  EXPECT_EQ(vio_words_rest_of_line(w, rest, sizeof rest), 0);
  vio_words_close(w);
}

TEST(Words, KeywordsMatchWholeWordsWithoutRegardToCase) {
  const char* list = "type loop loopstart loopend keys key";
  // Indexes count from 1, and 0 means no match. "type loop" stands in the list verbatim but spans
  // two entries, so it matches neither.
  const struct {
    const char* word;
    int index;
  } cases[] = {{"type", 1}, {"LOOP", 2},  {"LoopEnd", 4}, {"key", 6},      {"keys", 5},
               {"loo", 0},  {"loops", 0}, {"", 0},        {"type loop", 0}};
  for (const auto& c : cases) EXPECT_EQ(vio_keyword_index(c.word, list), c.index) << c.word;
  EXPECT_EQ(vio_keyword_index("at", "  event\tat\n"), 2);
  EXPECT_EQ(vio_keyword_index("a", ""), 0);
  EXPECT_EQ(vio_keyword_index(nullptr, list), 0);
  EXPECT_EQ(vio_keyword_index("key", nullptr), 0);
}

TEST(Words, TheReaderKeepsItsOwnCopyOfTheText) {
  std::string text = "first second";
  VioWords* w = vio_words_open(text.c_str());
  // The same length lets the string overwrite its characters in place, so a reader that kept the
  // pointer would return x's.
  text.assign(text.size(), 'x');
  char word[16];
  vio_words_next(w, word, sizeof word);
  EXPECT_STREQ(word, "first");
  vio_words_close(w);
}

}  // namespace
