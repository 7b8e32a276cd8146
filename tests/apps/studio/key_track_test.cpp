// Key texts read and written as the studio keys inputs: texts cut short, in any order, with
// words that are no numbers and numbers that are not finite, beside good ones; keys put at a
// time (replaced when one is there); values that do not fit an input's type.
#include <gtest/gtest.h>

#include "apps/studio/key_track.h"

namespace studio {
namespace {

TEST(KeyTrack, ReadsKeyTextsAsTheCurvesDo) {
  const struct {
    const char* text;
    int values;
    const char* written;  // what WriteCurveKeys makes of what was read
  } cases[] = {
      {"KEY 0 1 0 0 0 KEY 2 3 0.5 0 0", 1, "KEY 0 1 0 0 0\nKEY 2 3 0.5 0 0"},
      {"key 2 3 0 0 0\nKey 0 1 0 0 0", 1, "KEY 0 1 0 0 0\nKEY 2 3 0 0 0"},  // any order, any case
      {"KEY 1 2 KEY 3", 1, "KEY 1 2 0 0 0\nKEY 3 0 0 0 0"},   // cut short: the missing read 0
      {"note KEY 1 5 0 0 0 9 9 label", 1, "KEY 1 5 0 0 0"},   // other words and extras skipped
      {"KEY 1 nan 0 0 0 KEY 2 4 0 0 0", 1, "KEY 2 4 0 0 0"},  // a key that is not finite: out
      {"KEY 1 12abc 0 0 0", 1, "KEY 1 12 0 0 0"},             // a word's numeric prefix
      {"KEY 0.5 1 0 0 1 0 0 0", 4, "KEY 0.5 1 0 0 1 0 0 0"},
      {"KEY 2 1 0 0 0 KEY 2 5 0 0 0", 1, "KEY 2 1 0 0 0\nKEY 2 5 0 0 0"},  // a step keeps order
      {"", 3, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WriteCurveKeys(ReadCurveKeys(c.text, c.values)), c.written) << c.text;
}

TEST(KeyTrack, PutsAKeyAtATimeOrChangesTheOneThere) {
  std::vector<CurveKey> keys = ReadCurveKeys("KEY 0 1 0 0 0 KEY 2 3 0.5 0 0", 1);
  EXPECT_EQ(PutKey(keys, 1, {2}), 1);       // between: in time order
  EXPECT_EQ(PutKey(keys, 2.0001, {7}), 2);  // within the tolerance: that key, its tension kept
  EXPECT_EQ(PutKey(keys, 5, {9}), 3);
  EXPECT_EQ(WriteCurveKeys(keys), "KEY 0 1 0 0 0\nKEY 1 2 0 0 0\nKEY 2 7 0.5 0 0\nKEY 5 9 0 0 0");
  EXPECT_EQ(KeyAt(keys, 1.001), -1);
  EXPECT_EQ(KeyAt(keys, 5), 3);
}

TEST(KeyTrack, ValuesMustFitTheInput) {
  const struct {
    const char* text;
    int count;
    const char* error;  // "" when good
  } cases[] = {
      {"0.5", 1, ""},
      {" 1 0 0.25 1 ", 4, ""},
      {"1 0 0", 4, "'1 0 0' is not 4 numbers"},
      {"1 2", 1, "'1 2' is not one number"},
      {"wide", 1, "'wide' is not a number"},
      {"1 inf 0", 3, "'inf' is not a number"},
      {"", 1, "'' is not one number"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto numbers = ReadValueNumbers(c.text, c.count, error);
    EXPECT_EQ(numbers.has_value(), *c.error == 0) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  EXPECT_EQ(CurveKindForInput("rgba")->values, 4);
  EXPECT_FALSE(CurveKindForInput("int"));
  EXPECT_EQ(CurveKindOfType("vectorspline")->values, 3);
  EXPECT_FALSE(CurveKindOfType("quaternionspline"));
}

}  // namespace
}  // namespace studio
