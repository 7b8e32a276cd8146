// Key texts of the spline effects, shape descriptions, the loop mapping and the written form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "libs/curves/key_text.h"
#include "libs/curves/loop_time.h"
#include "libs/curves/shape_spline.h"
#include "libs/violib/violib.h"
#include "tests/support/output_capture.h"

namespace {

using V = std::vector<float>;

struct KeyFields {
  float time;
  V values;
  float tension, continuity, bias;
  bool operator==(const KeyFields&) const = default;
};

std::ostream& operator<<(std::ostream& os, const KeyFields& k) {
  os << "{t=" << k.time << " v=";
  for (float v : k.values) os << v << ",";
  return os << " tcb=" << k.tension << "," << k.continuity << "," << k.bias << "}";
}

std::vector<KeyFields> KeysOf(const VioSpline* s) {
  std::vector<KeyFields> keys;
  for (const VioSplineKey* k = s->first; k; k = k->next)
    keys.push_back(
        {k->time, V(k->values, k->values + s->dimension), k->tension, k->continuity, k->bias});
  return keys;
}

TEST(KeyText, ReadsKeysInTimeOrderWithTheirNumbers) {
  using K = std::vector<KeyFields>;
  const struct {
    const char* text;
    int dimension;
    float factor;
    K keys;
    float largest;
  } cases[] = {
      {"KEY 0 1 0 0 0 KEY 2 3 0 0 0", 1, 1, K{{0, V{1}, 0, 0, 0}, {2, V{3}, 0, 0, 0}}, 2},
      {"KEY 0 1 0 0 0 KEY 2 3 0 0 0", 1, 2, K{{0, V{1}, 0, 0, 0}, {4, V{3}, 0, 0, 0}}, 4},
      {"key 2 5 0 0 0 key 0 1 0 0 0 key 1 3 0 0 0", 1, 1,
       K{{0, V{1}, 0, 0, 0}, {1, V{3}, 0, 0, 0}, {2, V{5}, 0, 0, 0}}, 2},
      {"key 0 1 0 0 0 foo key 1 2 0 0 0", 1, 1, K{{0, V{1}, 0, 0, 0}, {1, V{2}, 0, 0, 0}}, 1},
      {"", 1, 1, K{}, -1},
      {"no keys here 1 2 3", 1, 1, K{}, -1},
      // Tension, bias, continuity in the text; tension, continuity, bias in the record.
      {"KEY 1.5 1 2 3 0.1 0.2 0.3", 3, 1, K{{1.5f, V{1, 2, 3}, 0.1f, 0.3f, 0.2f}}, 1.5f},
      // Negative times; equal times keep their reading order; the largest time starts at -1.
      {"Key -2 7 0 0 0 kEy -2 8 0 0 0 KEY -3 9 0 0 0", 1, 1,
       K{{-3, V{9}, 0, 0, 0}, {-2, V{7}, 0, 0, 0}, {-2, V{8}, 0, 0, 0}}, -1},
      {"Key -2 7 0 0 0 kEy -0.5 8 0 0 0", 1, 1, K{{-2, V{7}, 0, 0, 0}, {-0.5f, V{8}, 0, 0, 0}},
       -0.5f},
      // Out of order with equal times among others: each time's keys in their text order.
      {"KEY 1 10 0 0 0 KEY 0 0 0 0 0 KEY 1 20 0 0 0 KEY 0.5 5 0 0 0 KEY 1 30 0 0 0 KEY 0 1 0 0 0",
       1, 1,
       K{{0, V{0}, 0, 0, 0},
         {0, V{1}, 0, 0, 0},
         {0.5f, V{5}, 0, 0, 0},
         {1, V{10}, 0, 0, 0},
         {1, V{20}, 0, 0, 0},
         {1, V{30}, 0, 0, 0}},
       1},
  };
  for (const auto& c : cases) {
    VioSpline* s = vio_spline_create(VIO_SPLINE_CURVE, c.dimension);
    EXPECT_FLOAT_EQ(curves::ReadKeyText(c.text, s, c.factor, false), c.largest) << c.text;
    EXPECT_EQ(KeysOf(s), c.keys) << c.text;
    vio_spline_release(s);
  }
}

TEST(KeyText, BadTextsGiveDocumentedKeysAndNeverLoseTheNextKey) {
  using K = std::vector<KeyFields>;
  const struct {
    const char* text;
    K keys;
  } cases[] = {
      // Truncated at the end: missing numbers are 0.
      {"KEY 1 5", K{{1, V{5}, 0, 0, 0}}},
      {"KEY", K{{0, V{0}, 0, 0, 0}}},
      // Missing numbers in the middle: the next KEY still starts a key.
      {"KEY 1 5 KEY 2 6 0.5 0 0", K{{1, V{5}, 0, 0, 0}, {2, V{6}, 0.5f, 0, 0}}},
      // Written for three values per key, read with one: one key per KEY, extra numbers skipped.
      {"KEY 0 1 2 3 0 0 0 KEY 1 4 5 6 0 0 0", K{{0, V{1}, 2, 0, 3}, {1, V{4}, 5, 0, 6}}},
      // Words that are not numbers read as their numeric prefix, or 0.
      {"KEY 1x 2abc zz 0 0", K{{1, V{2}, 0, 0, 0}}},
      // NaN or infinite numbers, or a time beyond the float range: the key is left out.
      {"KEY nan 1 0 0 0 KEY 1 inf 0 0 0 KEY 2 1 0 -inf 0 KEY 1e39 1 0 0 0 KEY 3 3 0 0 0",
       K{{3, V{3}, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    VioSpline* s = vio_spline_create(VIO_SPLINE_CURVE, 1);
    curves::ReadKeyText(c.text, s, 1, false);
    EXPECT_EQ(KeysOf(s), c.keys) << c.text;
    vio_spline_release(s);
  }
  // A factor that makes a time overflow leaves that key out too.
  VioSpline* s = vio_spline_create(VIO_SPLINE_CURVE, 1);
  EXPECT_FLOAT_EQ(curves::ReadKeyText("KEY 3e38 1 0 0 0 KEY 1 2 0 0 0", s, 10, false), 10);
  EXPECT_EQ(KeysOf(s), (K{{10, V{2}, 0, 0, 0}}));
  vio_spline_release(s);
}

TEST(KeyText, KeysBeyondTheLimitAreLeftOutWithOneLine) {
  std::string text;
  text.reserve(size_t(curves::kMaxKeys + 3) * 16);
  for (int i = 0; i < curves::kMaxKeys + 3; ++i) text += "KEY " + std::to_string(i) + " 1 0 0 0\n";
  VioSpline* s = vio_spline_create(VIO_SPLINE_CURVE, 1);
  testing::internal::CaptureStderr();
  EXPECT_FLOAT_EQ(curves::ReadKeyText(text.c_str(), s, 1, false), float(curves::kMaxKeys - 1));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "spline key text: more than 1000000 keys, key 1000001 and later left out\n");
  EXPECT_FLOAT_EQ(vio_spline_evaluate(s, 5e6f)[0], 1);
  vio_spline_release(s);
}

TEST(KeyText, WordNumbersAreCLocaleNumericPrefixes) {
  const struct {
    const char* word;
    float value;
  } cases[] = {{"42", 42},    {"-7.5", -7.5f}, {"+3", 3},    {".5", 0.5f},
               {"1e3", 1000}, {"12abc", 12},   {"abc", 0},   {"-", 0},
               {"+-1", 0},    {"1,5", 1},      {"1e-50", 0}, {"-1e999", -INFINITY}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(curves::WordNumber(c.word), c.value) << c.word;
  EXPECT_TRUE(std::isnan(curves::WordNumber("nan")));
}

TEST(KeyText, WrittenFormHasOneLinePerKeyAndReadsBackTheSameCurve) {
  VioSpline* one = vio_spline_create(VIO_SPLINE_CURVE, 1);
  curves::ReadKeyText("KEY 1 2 0 0 0", one, 1, false);
  EXPECT_EQ(curves::WriteKeyText(one), "KEY 1.000000 2.000000 0.000000 0.000000 0.000000\n");
  VioSpline* none = vio_spline_create(VIO_SPLINE_CURVE, 1);
  EXPECT_EQ(curves::WriteKeyText(none), "");

  const char* text =
      "KEY 2 1 2 3 0.25 -0.5 1 KEY -1.125 4 5 6 0 0 0 KEY 0.333333 7 8 9 -1 0.75 0.5";
  VioSpline* three = vio_spline_create(VIO_SPLINE_CURVE, 3);
  curves::ReadKeyText(text, three, 1, false);
  const std::string written = curves::WriteKeyText(three);
  EXPECT_EQ(written,
            "KEY -1.125000 4.000000 5.000000 6.000000 0.000000 0.000000 0.000000\n"
            "KEY 0.333333 7.000000 8.000000 9.000000 -1.000000 0.750000 0.500000\n"
            "KEY 2.000000 1.000000 2.000000 3.000000 0.250000 -0.500000 1.000000\n");
  VioSpline* back = vio_spline_create(VIO_SPLINE_CURVE, 3);
  curves::ReadKeyText(written.c_str(), back, 1, false);
  EXPECT_EQ(KeysOf(back), KeysOf(three));
  for (float t : {-2.0f, -1.0f, 0.1f, 1.0f, 1.9f, 2.5f})
    for (int j = 0; j < 3; ++j)
      EXPECT_FLOAT_EQ(vio_spline_evaluate(back, t)[j], vio_spline_evaluate(three, t)[j]);
  for (VioSpline* s : {one, none, three, back}) vio_spline_release(s);
}

// Written with the factor it was read with, a key text reads back into exactly the same key
// times, and writing those again gives the same text: saving a timescaled curve any number of
// times neither stretches it nor changes its text.
TEST(KeyText, WrittenWithItsTimeFactorReadsBackExactly) {
  const struct {
    float factor;
    const char* text;
    const char* written;  // the times the first write gives; null: not checked
  } cases[] = {
      {2, "KEY 0 0 0 0 0 KEY 1 1 0 0 0",
       "KEY 0.000000 0.000000 0.000000 0.000000 0.000000\n"
       "KEY 1.000000 1.000000 0.000000 0.000000 0.000000\n"},
      {3, "KEY 0.1 0 0 0 0 KEY 0.7 0 0 0 0 KEY 2.35 0 0 0 0 KEY 123.456789 0 0 0 0", nullptr},
      {0.37f, "KEY 0.3 0 0 0 0 KEY 5.123457 0 0 0 0 KEY 11.1 0 0 0 0 KEY -4.2 0 0 0 0", nullptr},
      {0.1f, "KEY 0.000001 0 0 0 0 KEY 3.333333 0 0 0 0 KEY 7777.777 0 0 0 0", nullptr},
      {7.5f, "KEY 0.013 0 0 0 0 KEY 1.999999 0 0 0 0 KEY 40.5 0 0 0 0", nullptr},
      {1e-3f, "KEY 1 0 0 0 0 KEY 2.5 0 0 0 0",
       "KEY 1.000000 0.000000 0.000000 0.000000 0.000000\n"
       "KEY 2.500000 0.000000 0.000000 0.000000 0.000000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with factor " + std::to_string(c.factor));
    VioSpline* first = vio_spline_create(VIO_SPLINE_CURVE, 1);
    curves::ReadKeyText(c.text, first, c.factor, false);
    const std::string written = curves::WriteKeyText(first, c.factor);
    if (c.written) {
      EXPECT_EQ(written, c.written);
    }
    // Times as written by the author, to six decimals.
    const std::vector<KeyFields> keys = KeysOf(first);
    std::vector<float> authored;
    for (const KeyFields& k : keys) authored.push_back(k.time);
    VioSpline* back = vio_spline_create(VIO_SPLINE_CURVE, 1);
    curves::ReadKeyText(written.c_str(), back, c.factor, false);
    EXPECT_EQ(KeysOf(back), keys);
    EXPECT_EQ(curves::WriteKeyText(back, c.factor), written);
    VioSpline* unscaled = vio_spline_create(VIO_SPLINE_CURVE, 1);
    curves::ReadKeyText(c.text, unscaled, 1, false);
    VioSpline* writtenUnscaled = vio_spline_create(VIO_SPLINE_CURVE, 1);
    curves::ReadKeyText(written.c_str(), writtenUnscaled, 1, false);
    const std::vector<KeyFields> a = KeysOf(unscaled), b = KeysOf(writtenUnscaled);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
      EXPECT_NEAR(b[i].time, a[i].time, 1e-6 + 2e-7 * std::fabs(a[i].time));
    for (VioSpline* s : {first, back, unscaled, writtenUnscaled}) vio_spline_release(s);
  }
  // A factor of 0 or not a number cannot be undone: the stored times are written.
  VioSpline* s = vio_spline_create(VIO_SPLINE_CURVE, 1);
  curves::ReadKeyText("KEY 2 1 0 0 0", s, 1, false);
  EXPECT_EQ(curves::WriteKeyText(s, 0), "KEY 2.000000 1.000000 0.000000 0.000000 0.000000\n");
  EXPECT_EQ(curves::WriteKeyText(s, NAN), "KEY 2.000000 1.000000 0.000000 0.000000 0.000000\n");
  vio_spline_release(s);
}

TEST(KeyText, ProgressLinesOnePerKeyOnTheDebugChannel) {
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debug channel on" : "debug channel off");
    VioSpline* s = vio_spline_create(VIO_SPLINE_CURVE, 1);
    const fxtest::CapturedOutput said = fxtest::CaptureOutput(debug, [&] {
      curves::ReadKeyText("KEY 0 0 0 0 0 KEY 1 0 0 0 0 KEY nan 0 0 0 0", s, 1, true);
      curves::ReadKeyText("KEY 2 0 0 0 0", s, 1, false);
    });
    EXPECT_EQ(said.out, "");
    const std::string leftOut = "spline key text: key 3 left out: a number is NaN or infinite\n";
    EXPECT_EQ(said.err, debug ? "QSpline got key\nQSpline got key\n" + leftOut : leftOut);
    vio_spline_release(s);
  }
}

TEST(LoopTime, MapsRestartAndPingPong) {
  using curves::kLoopNone, curves::kLoopPingPong, curves::kLoopRestart;
  const struct {
    int mode;
    float start, end, time, mapped;
  } cases[] = {
      {kLoopRestart, 1, 3, 3.5f, 2.5f},
      {kLoopRestart, 1, 3, 4.2f, 1.2f},
      {kLoopRestart, 1, 3, 2, 2},
      {kLoopRestart, 1, 3, 3, 3},
      {kLoopRestart, 1, 3, -5, -5},
      {kLoopRestart, 0, 4, 5, 1},
      {kLoopPingPong, 0, 2, 2.5f, 1.5f},
      {kLoopPingPong, 0, 2, 4.5f, 0.5f},
      {kLoopPingPong, 0, 2, 6.5f, 1.5f},
      {kLoopPingPong, 1, 3, 4, 2},
      // The turning points: at the start after one backward run, at the end after a forward one.
      {kLoopPingPong, 0, 2, 4, 0},
      {kLoopPingPong, 0, 2, 6, 2},
      {kLoopNone, 0, 2, 6.5f, 6.5f},
      {7, 0, 2, 6.5f, 6.5f},
      // An empty loop holds its start instead of dividing by zero.
      {kLoopRestart, 2, 2, 5, 2},
      {kLoopPingPong, 2, 2, 5, 2},
      {kLoopRestart, 0, 0, 5, 0},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(curves::MapLoopTime(c.time, c.mode, c.start, c.end), c.mapped)
        << "mode " << c.mode << " [" << c.start << "," << c.end << "] t=" << c.time;
}

TEST(ShapeSpline, ReadsItsDescription) {
  using K = std::vector<KeyFields>;
  const struct {
    const char* text;
    int dimension;
    int type, loop, keyCount;
    float largest, loopStart, loopEnd;
    K keys;
  } cases[] = {
      {"type linear loop pingpong loopend 4 key 0 0 5 0 0 0 key 1 4 7 0 0 0", 1, VIO_SPLINE_LINEAR,
       curves::kLoopPingPong, 0, 4, 0, 4, K{{0, V{5}, 0, 0, 0}, {4, V{7}, 0, 0, 0}}},
      {"", 1, VIO_SPLINE_HERMITE, 0, 0, 0, 0, 0, K{}},
      {"TYPE BSPLINE LOOP RESTART LOOPSTART 1 KEYS 2 KEY 7 3 1 2 3 0.5 0.25 0.125", 3,
       VIO_SPLINE_BSPLINE, curves::kLoopRestart, 2, 3, 1, 3,
       K{{3, V{1, 2, 3}, 0.5f, 0.125f, 0.25f}}},
      // Unknown type word: hermite; unknown loop word: no change; loopend 0: largest key time.
      {"loop restart type cubic loop sideways loopend 0 key 0 -2 1 0 0 0", 1, VIO_SPLINE_HERMITE,
       curves::kLoopRestart, 0, 0, 0, 0, K{{-2, V{1}, 0, 0, 0}}},
      // A short key does not swallow the keyword after it; a missing argument reads as 0.
      {"key 0 1 key 1 2 3 0 0 0 loopstart loopend 9", 1, VIO_SPLINE_HERMITE, 0, 0, 2, 0, 9,
       K{{1, V{0}, 0, 0, 0}, {2, V{3}, 0, 0, 0}}},
      // Out of order, with equal times: linked in time order, equal times in text order.
      {"key 0 2 20 0 0 0 key 1 0 0 0 0 0 key 2 2 21 0 0 0 key 3 1 10 0 0 0", 1, VIO_SPLINE_HERMITE,
       0, 0, 2, 0, 2,
       K{{0, V{0}, 0, 0, 0}, {1, V{10}, 0, 0, 0}, {2, V{20}, 0, 0, 0}, {2, V{21}, 0, 0, 0}}},
      // NaN or infinite numbers leave the key out.
      {"key 0 nan 1 0 0 0 key 1 1 inf 0 0 0 key 2 3 4 0 0 0", 1, VIO_SPLINE_HERMITE, 0, 0, 3, 0, 3,
       K{{3, V{4}, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    curves::ShapeSpline s(c.text, c.dimension);
    ASSERT_NE(s.spline, nullptr);
    EXPECT_EQ(s.spline->type, c.type) << c.text;
    EXPECT_EQ(s.loopMode, c.loop) << c.text;
    EXPECT_EQ(s.keyCount, c.keyCount) << c.text;
    EXPECT_FLOAT_EQ(s.largestKeyTime, c.largest) << c.text;
    EXPECT_FLOAT_EQ(s.loopStart, c.loopStart) << c.text;
    EXPECT_FLOAT_EQ(s.loopEnd, c.loopEnd) << c.text;
    EXPECT_EQ(KeysOf(s.spline), c.keys) << c.text;
  }
}

TEST(ShapeSpline, SamplesThroughItsOwnLoop) {
  // Linear from 5 at time 0 to 7 at time 4, ping-pong between 0 and 4.
  curves::ShapeSpline s("type linear loop pingpong loopend 4 key 0 0 5 0 0 0 key 1 4 7 0 0 0", 1);
  const struct {
    float time, value;
  } cases[] = {{-1, 5}, {0, 5}, {2, 6}, {4, 7}, {5, 6.5f}, {8, 5}, {9, 5.5f}};
  for (const auto& c : cases) {
    float out = -99;
    s.sample(c.time, &out);
    EXPECT_FLOAT_EQ(out, c.value) << c.time;
  }
}

}  // namespace

namespace {

// Texts whose keys read as written, and texts that would lose or change a key, with where the
// check stopped.
TEST(KeyTextCheck, RefusesAKeyThatDoesNotReadAsWritten) {
  struct Case {
    const char* text;
    int dimension;
    const char* problem;  // "" when the text reads as written
  };
  const Case cases[] = {
      {"KEY 0 1 0 0 0 KEY 2 3 0 0 0", 1, ""},
      {"  key 0 1 0 0 0\nKey 2 3 0 0 0\n", 1, ""},
      {"intro KEY 0 1 0 0 0 drop KEY 2 3 0 0 0 end", 1, ""},  // labels between keys
      {"KEY 0 1 KEY 2 3", 1, ""},                             // keys cut short
      {"KEY -1e3 +.5 0 0 0 KEY 1 2 3 4 0 0 0", 1, ""},        // extra numbers: skipped
      {"KEY 0 inf 0 0 0", 1, ""},                             // a number, left out when read
      {"", 3, ""},
      // The missing blank: "0KEY" glues the next key to the last number.
      {"KEY 0 1 0 0 0KEY 2 3 0 0 0", 1, "key 1: '0KEY' is not a number, at '0KEY 2 3 0 0 0'"},
      {"KEY 0 0 0 0 0 0 0 KEY 1 1,5 0 0 0 0 0", 3,
       "key 2: '1,5' is not a number, at '1,5 0 0 0 0 0'"},
      {"KEY 0 x 0 0 0", 1, "key 1: 'x' is not a number, at 'x 0 0 0'"},
      {"KEY 12abc 0 0 0 0", 1, "key 1: '12abc' is not a number, at '12abc 0 0 0 0'"},
      {"KEY 0 1 0 0 0 KEY 5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 x "
       "KEY 6 y",
       1, "key 3: 'y' is not a number, at 'y'"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(curves::CheckKeyText(c.text, c.dimension, problem), *c.problem == 0) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
  }
  std::string problem;
  EXPECT_TRUE(curves::CheckKeyText(nullptr, 1, problem));
  // A long rest is cut.
  const std::string tail(100, '7');
  EXPECT_FALSE(curves::CheckKeyText(("KEY 0 q " + tail).c_str(), 1, problem));
  EXPECT_EQ(problem, "key 1: 'q' is not a number, at 'q " + tail.substr(0, 38) + "...'");
}

}  // namespace
