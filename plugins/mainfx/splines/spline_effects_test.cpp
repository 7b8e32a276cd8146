// The spline effects and spline shapes through the main plug-in's exports, as the engine drives
// them: bind, init, render, message 264.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/effect_harness.h"
#include "tests/support/output_capture.h"
#include "tests/support/plugin_library.h"
#include "vintra/qfx.h"

namespace {

using fxtest::EffectHarness;

// Numbers of the "type" input, as init reads them and message 264 writes them back.
constexpr int32_t kLinear = 0, kHermite = 1;
constexpr int32_t kNone = 0, kRestart = 1, kPingPong = 2;

// The names of the four QSpline types are accepted in any of the letter cases tried here, while
// "quaternionspline" and the shape names are refused once capitals appear. "splines" checks that a
// known name with an extra letter is refused too.
TEST(CurveFactory, NamesAndLetterCase) {
  fxtest::PluginLibrary& lib = fxtest::Mainfx();
  const struct {
    const char* name;
    bool creates;
  } cases[] = {
      {"spline", true},
      {"SPLINE", true},
      {"VectorSpline", true},
      {"rgbaSpline", true},
      {"VECTORSPLINEHISTORY", true},
      {"quaternionspline", true},
      {"QuaternionSpline", false},
      {"splineshape", true},
      {"SplineShape", false},
      {"vectorsplineshape", true},
      {"rgbasplineshape", true},
      {"RGBASPLINESHAPE", false},
      {"splines", false},
  };
  for (const auto& c : cases) {
    QfxEffect* e = lib.create(c.name);
    EXPECT_EQ(e != nullptr, c.creates) << c.name;
    // Reached with null as well, for the names that create nothing.
    lib.dispose(e);
  }
}

// A "spline" with every input at its default except those given.
struct SplineSetup {
  // With linear interpolation this is the line from 0 at time 0 to 4 at time 2, so the value is
  // twice the time between the keys. The expected numbers in the tests below build on that.
  std::string data = "KEY 0 0 0 0 0 KEY 2 4 0 0 0";
  int32_t type = kLinear, loop = kNone;
  float loopStart = 0, loopEnd = 0, scale = 1, timescale = 1;
};

struct SplineRun {
  explicit SplineRun(const SplineSetup& s, const char* typeName = "spline")
      : e(fxtest::Mainfx(), typeName) {
    e.bindDefaults();
    e.set<int32_t>("type", s.type);
    e.set<int32_t>("loop", s.loop);
    e.setText("data", s.data);
    // Keeps the address of the bound value, so that a test can see what init writes into it.
    loopEnd = &e.set<float>("loopend", s.loopEnd);
    e.set<float>("loopstart", s.loopStart);
    e.set<float>("scale", s.scale);
    e.set<float>("timescale", s.timescale);
    e.bindContexts();
  }
  EffectHarness e;
  float* loopEnd;
};

// Timescale 2 moves the keys to 0 and 4, so time 2 lies halfway and gives 2. Restart over 0 to 2
// takes time 3 to 1, value 2; with timescale 2 the loop runs to 4, so 6 becomes 2, again value 2.
// Pingpong takes 2.5 back to 1.5, value 3. A loop from 1 to 1 stays at time 1, value 2.
TEST(SplineEffect, RendersTheCurveScaledStretchedAndLooped) {
  const struct {
    const char* what;
    SplineSetup setup;
    float time, value;
  } cases[] = {
      {"between the keys", {}, 1, 2},
      {"scale", {.scale = 0.5f}, 1, 1},
      {"timescale stretches the keys", {.timescale = 2}, 2, 2},
      {"render time is not scaled", {.timescale = 2}, 4, 4},
      {"after the last key", {}, 7, 4},
      {"restart", {.loop = kRestart, .loopStart = 0, .loopEnd = 2}, 3, 2},
      {"restart, default loop end", {.loop = kRestart}, 3.5f, 3},
      {"restart with timescale", {.loop = kRestart, .loopEnd = 2, .timescale = 2}, 6, 2},
      {"pingpong", {.loop = kPingPong, .loopEnd = 2}, 2.5f, 3},
      {"empty loop holds its start", {.loop = kRestart, .loopStart = 1, .loopEnd = 1}, 5, 2},
      {"no keys", {.data = "nothing here"}, 1, 0},
      {"hermite through the keys",
       {.data = "KEY 0 0 0 0 0 KEY 1 5 0 0 0 KEY 2 1 0 0 0", .type = kHermite},
       1,
       5},
  };
  for (const auto& c : cases) {
    SplineRun run(c.setup);
    // Starts at a value no case expects, so a render that writes nothing fails the comparison.
    float& output = run.e.get<float>("output", -99);
    testing::internal::CaptureStdout();
    ASSERT_EQ(run.e.init(), 1) << c.what;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.e.render(c.time), 1) << c.what;
    EXPECT_FLOAT_EQ(output, c.value) << c.what;
  }
}

// The default keys end at 2, which timescale 2 stretches to 4. A loop end of 1.5 is not 0 and
// stays, and a text without keys gives -1.
TEST(SplineEffect, InitWritesTheLargestKeyTimeIntoAZeroLoopEnd) {
  const struct {
    SplineSetup setup;
    float loopEnd;
  } cases[] = {
      {{}, 2},
      {{.timescale = 2}, 4},
      {{.loopEnd = 1.5f}, 1.5f},
      {{.data = ""}, -1},
  };
  for (const auto& c : cases) {
    SplineRun run(c.setup);
    testing::internal::CaptureStdout();
    ASSERT_EQ(run.e.init(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(*run.loopEnd, c.loopEnd) << c.setup.data << " timescale " << c.setup.timescale;
  }
}

// The progress lines are for a developer: the debug channel, never standard output.
TEST(SplineEffect, WritesItsProgressLinesOnTheDebugChannel) {
  for (const bool debug : {false, true}) {
    SplineRun run({});
    const fxtest::CapturedOutput said = fxtest::CaptureOutput(debug, [&] { run.e.init(); });
    EXPECT_EQ(said.out, "");
    // Compares from the first progress line on, so other messages ahead of it on standard error do
    // not matter. The default data has two keys, hence two "got key" lines.
    const size_t first = said.err.find("QSpline");
    EXPECT_EQ(first == std::string::npos ? "" : said.err.substr(first),
              debug ? "QSpline init\nQSpline got key\nQSpline got key\n" : "");
  }
}

TEST(SplineEffect, Message264WritesTypeLoopAndKeysBack) {
  SplineRun run({.data = "", .type = kLinear, .loop = kPingPong});
  // Sets both inputs again to get references to their values, which the test changes after init
  // and reads after the message.
  int32_t& type = run.e.set<int32_t>("type", kLinear);
  int32_t& loop = run.e.set<int32_t>("loop", kPingPong);
  // Binds a record made here in place of the setup's text, so that the write-back can be checked
  // to name this very record. The later key comes first on purpose: the text expected below is in
  // time order.
  FxPropertyRecord* data = run.e.records.make<const char*>("KEY 2 4 0.5 0.25 0 KEY 0 0 0 0 0");
  run.e.bind(FX_BIND_INPUT, run.e.inputNumber("data"), data);
  testing::internal::CaptureStdout();
  ASSERT_EQ(run.e.init(), 1);
  testing::internal::GetCapturedStdout();
  // Both inputs now differ from what init read, so the values expected after message 264 can come
  // from the curve and its loop mode, not from the inputs.
  type = 2;
  loop = 0;
  run.e.message(265, 0);  // other codes do nothing
  EXPECT_EQ(type, 2);
  EXPECT_TRUE(run.e.host.textWrites.empty());
  run.e.message(FX_MESSAGE_SPLINE_WRITE_BACK, 0);
  EXPECT_EQ(type, kLinear);
  EXPECT_EQ(loop, kPingPong);
  // Exactly one write, so code 265 added none and 264 writes the text once.
  ASSERT_EQ(run.e.host.textWrites.size(), 1u);
  EXPECT_EQ(run.e.host.textWrites[0].record, data);
  EXPECT_EQ(run.e.host.textWrites[0].text,
            "KEY 0.000000 0.000000 0.000000 0.000000 0.000000\n"
            "KEY 2.000000 4.000000 0.500000 0.250000 0.000000\n");
}

// The key at 0.7 sits at 1.05 in the curve and must be written as 0.7 again. Written as 1.05, it
// would be stretched a second time, to 1.575, and the two curves would drift apart.
TEST(SplineEffect, WrittenKeysReadBackIntoTheSameCurve) {
  SplineSetup setup{
      .data = "KEY 0 1 0 0 0 KEY 0.7 -2 0.3 0.1 -0.4 KEY 1.9 3 -0.5 0 0.5 KEY 3 0 0 0 0",
      .type = kHermite,
      .timescale = 1.5f};
  SplineRun first(setup);
  float& a = first.e.get<float>("output");
  testing::internal::CaptureStdout();
  first.e.init();
  first.e.message(FX_MESSAGE_SPLINE_WRITE_BACK, 0);
  ASSERT_EQ(first.e.host.textWrites.size(), 1u);
  // The written times are the author's, before the timescale: the same element, with its
  // timescale, reads them back into the same curve.
  SplineRun second({.data = first.e.host.textWrites[0].text, .type = kHermite, .timescale = 1.5f});
  float& b = second.e.get<float>("output");
  second.e.init();
  testing::internal::GetCapturedStdout();
  // The stretched keys span 0 to 4.5, so these times also compare the curves before the first key
  // and after the last one.
  for (float t = -0.5f; t < 5; t += 0.25f) {
    first.e.render(t);
    second.e.render(t);
    EXPECT_NEAR(a, b, 1e-5) << t;
  }
}

// Each key holds its time, then one number per component, then three more. Both renders fall
// halfway between two keys, so the expected values are averages of the two, times the scale.
TEST(SplineEffect, VectorAndRgbaSplinesFillEveryComponent) {
  {
    SplineRun run({.data = "KEY 0 0 10 -2 0 0 0 KEY 1 2 20 -4 0 0 0"}, "vectorspline");
    FxVector& v = run.e.get<FxVector>("output");
    testing::internal::CaptureStdout();
    run.e.init();
    testing::internal::GetCapturedStdout();
    run.e.render(0.5f);
    // The averages of 0 and 2, of 10 and 20, and of -2 and -4.
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.y, 15);
    EXPECT_FLOAT_EQ(v.z, -3);
  }
  {
    SplineRun run({.data = "KEY 0 0 0 0 1 0 0 0 KEY 4 1 0.5 0.25 0 0 0 0", .scale = 2},
                  "rgbaspline");
    FxRGBA& c = run.e.get<FxRGBA>("output");
    testing::internal::CaptureStdout();
    run.e.init();
    testing::internal::GetCapturedStdout();
    run.e.render(2);
    // Halfway the colour is 0.5, 0.25, 0.125, 0.5, and scale 2 doubles it. Alpha is scaled like
    // the other components.
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_FLOAT_EQ(c.b, 0.25f);
    EXPECT_FLOAT_EQ(c.a, 1);
  }
}

// Checks that an element with nothing set still initialises and publishes zeros.
TEST(SplineEffect, DeclaredDefaultsGiveAFlatCurve) {
  const struct {
    const char* type;
    size_t floats;
  } cases[] = {{"spline", 1}, {"vectorspline", 3}, {"rgbaspline", 4}};
  for (const auto& c : cases) {
    EffectHarness e(fxtest::Mainfx(), c.type);
    e.bindDefaults();
    e.bindContexts();
    // The output is filled with 9s first, so the zeros expected at the end must have been written
    // by render.
    std::vector<float> sentinel(c.floats, 9.0f);
    // A raw record of the right size stands for float, vector and rgba alike, so one loop covers
    // the three types.
    FxPropertyRecord* output = e.records.allocate(c.floats * sizeof(float));
    std::memcpy(&fx::Value<float>(output), sentinel.data(), c.floats * sizeof(float));
    e.bind(FX_BIND_OUTPUT, e.outputNumber("output"), output);
    ASSERT_EQ(e.init(), 1) << c.type;
    e.render(1.5f);
    const float* v = &fx::Value<float>(output);
    EXPECT_EQ(std::vector<float>(v, v + c.floats), std::vector<float>(c.floats, 0.0f)) << c.type;
  }
}

// A step of -0.5 from time 2 gives 2, 1.5, 1 and 0.5, so entries may run backward. Counts of 0 and
// -3 both publish an array with no entries, not a null pointer.
TEST(VectorSplineHistory, PublishesTheValuesAtLaterSteps) {
  const struct {
    int32_t values;
    float step, time;
    std::vector<float> xs;  // x of each entry; the curve's x is its time
  } cases[] = {
      {3, 2, 1, {1, 3, 5}}, {4, -0.5f, 2, {2, 1.5f, 1, 0.5f}}, {1, 2, 7, {7}}, {0, 2, 1, {}},
      {-3, 2, 1, {}},
  };
  for (const auto& c : cases) {
    EffectHarness e(fxtest::Mainfx(), "vectorsplinehistory");
    e.bindDefaults();
    e.set<int32_t>("type", kLinear);
    e.setText("data", "KEY 0 0 10 0 0 0 0 KEY 100 100 10 0 0 0 0");
    e.set<int32_t>("values", c.values);
    e.set<float>("step", c.step);
    e.bindContexts();
    // Starts at -1 because a history without entries must leave "output" as it was.
    FxVector& now = e.get<FxVector>("output", FxVector{-1, -1, -1});
    FxArray*& history = e.get<FxArray*>("history");
    testing::internal::CaptureStdout();
    ASSERT_EQ(e.init(), 1);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(history, nullptr);
    // The count is already right before the first render, as init sizes the array.
    ASSERT_EQ(history->count, int32_t(c.xs.size())) << c.values;
    EXPECT_EQ(e.render(c.time), 1);
    for (size_t i = 0; i < c.xs.size(); ++i) {
      // Entries lie three floats apart: x of entry i is at 3 * i, and y follows it.
      EXPECT_FLOAT_EQ(history->elements[3 * i], c.xs[i]) << c.values << " entry " << i;
      EXPECT_FLOAT_EQ(history->elements[3 * i + 1], 10);
    }
    EXPECT_FLOAT_EQ(now.x, c.xs.empty() ? -1 : c.xs[0]) << c.values;
  }
}

// The keys are no rotation, a quarter turn about z and a half turn about x. Render must hit each
// of them exactly and keep unit length in between.
TEST(QuaternionSpline, PassesTheRenderTimeAndGivesUnitRotations) {
  const float h = std::sqrt(0.5f);
  EffectHarness e(fxtest::Mainfx(), "quaternionspline");
  e.bindDefaults();
  e.setText("data", "KEY 0 0 0 0 1 0 0 0 KEY 1 0 0 0.7071068 0.7071068 0 0 0 KEY 3 1 0 0 0 0 0 0");
  float& loopEnd = e.set<float>("loopend", 0);
  e.bindContexts();
  FxQuaternion& q = e.get<FxQuaternion>("output");
  testing::internal::CaptureStdout();
  ASSERT_EQ(e.init(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no progress lines
  // The last key time replaces the 0 that was bound.
  EXPECT_FLOAT_EQ(loopEnd, 3);
  const struct {
    float time;
    // The time -2 lies before the first key and holds that key's rotation.
    FxQuaternion q;
  } keys[] = {{0, {{0, 0, 0, 1}}}, {1, {{0, 0, h, h}}}, {3, {{1, 0, 0, 0}}}, {-2, {{0, 0, 0, 1}}}};
  for (const auto& k : keys) {
    e.render(k.time);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(q.q[c], k.q.q[c], 1e-5) << k.time << " component " << c;
  }
  // Steps of 0.125 are exact in binary, so the last sample falls exactly on the key at 3.
  for (float t = 0; t <= 3; t += 0.125f) {
    e.render(t);
    EXPECT_NEAR(q.q[0] * q.q[0] + q.q[1] * q.q[1] + q.q[2] * q.q[2] + q.q[3] * q.q[3], 1, 1e-5)
        << t;
  }
}

// Restart over 0 to 2 takes time 2.5 to 0.5. If the timescale of 10 reached the loop end, the loop
// would run to 20, 2.5 would not wrap and the comparison would fail.
TEST(QuaternionSpline, LoopsWithUnscaledPointsAndScalesTheResult) {
  EffectHarness e(fxtest::Mainfx(), "quaternionspline");
  e.bindDefaults();
  e.set<int32_t>("loop", kRestart);
  e.setText("data", "KEY 0 0 0 0 1 0 0 0 KEY 2 0 0 1 0 0 0 0");
  e.set<float>("loopend", 2);
  e.set<float>("scale", 2);
  e.set<float>("timescale", 10);  // declared, not used
  e.bindContexts();
  FxQuaternion& q = e.get<FxQuaternion>("output");
  ASSERT_EQ(e.init(), 1);
  e.render(2.5f);  // restart: the rotation at 0.5
  // A copy, because q refers to the output record that the next render overwrites.
  FxQuaternion atHalf = q;
  e.render(0.5f);
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(q.q[c], atHalf.q[c]);
  // A unit quaternion times 2 has length 2, so its squares add up to 4.
  EXPECT_NEAR(q.q[0] * q.q[0] + q.q[1] * q.q[1] + q.q[2] * q.q[2] + q.q[3] * q.q[3], 4, 1e-4);
}

// A shape over a linear curve whose value is its time (scaled by `factor` per component).
struct ShapeRun {
  ShapeRun(const char* type, const std::string& data, int32_t values) : e(fxtest::Mainfx(), type) {
    e.bindDefaults();
    e.setText("data", data);
    // Kept so that a test can change "values" after init.
    valuesInput = &e.set<int32_t>("values", values);
    e.bindContexts();
    // The address of the published pointer, not the pointer itself, as init has yet to fill it in.
    output = &e.get<FxArray*>("output");
  }
  EffectHarness e;
  int32_t* valuesInput;
  FxArray** output;
};

// In this text a key starts with its own number, followed by its time and then its value: key 1
// has the value 100 at time 100.
const char* kTimeCurve = "type linear key 0 0 0 0 0 0 key 1 100 100 0 0 0";

// The window runs from centre - backward to centre + forward, with samples on both ends. Five
// samples around 10 with 2 each way are 1 apart, from 8 to 12; three samples with 4 back and 0
// forward are 6, 8 and 10. With "realtime" 0 the centre is the "time" input, 3, and not the render
// time. In the looped case the times are 3, 4 and 5: the loop end 4 stays 4, while 5 wraps to 1.
TEST(SplineShape, SamplesEvenlyAroundTheCentre) {
  const struct {
    const char* what;
    const char* data;
    int32_t n;
    float backward, forward, time;
    int32_t realtime;
    float centre;
    std::vector<float> samples;
  } cases[] = {
      {"realtime", kTimeCurve, 5, 2, 2, 10, 1, 0, {8, 9, 10, 11, 12}},
      {"time input", kTimeCurve, 3, 1, 1, 10, 0, 3, {2, 3, 4}},
      {"uneven window", kTimeCurve, 3, 4, 0, 10, 1, 0, {6, 8, 10}},
      {"one sample: the centre", kTimeCurve, 1, 2, 2, 10, 1, 0, {10}},
      {"each sample looped",
       "type linear loop restart loopstart 0 loopend 4 key 0 0 0 0 0 0 key 1 100 100 0 0 0",
       3,
       1,
       1,
       4,
       1,
       0,
       {3, 4, 1}},
  };
  for (const auto& c : cases) {
    ShapeRun run("splineshape", c.data, c.n);
    run.e.set<float>("backward", c.backward);
    run.e.set<float>("forward", c.forward);
    run.e.set<float>("time", c.centre);
    run.e.set<int32_t>("realtime", c.realtime);
    ASSERT_EQ(run.e.init(), 1) << c.what;
    ASSERT_NE(*run.output, nullptr);
    ASSERT_EQ((*run.output)->count, c.n) << c.what;
    EXPECT_EQ(run.e.render(c.time), 1);
    EXPECT_EQ(std::vector<float>((*run.output)->elements, (*run.output)->elements + c.n), c.samples)
        << c.what;
  }
}

// The window from 0 to 4 puts three vector samples at 0, 2 and 4, and two rgba samples on the keys
// themselves. The elements are compared as one run of floats, 3 and 4 per element, which also
// checks their order.
TEST(SplineShape, VectorAndRgbaShapesFillWholeElements) {
  ShapeRun vec("vectorsplineshape", "type linear key 0 0 0 1 2 0 0 0 key 1 4 4 5 6 0 0 0", 3);
  ShapeRun rgba("rgbasplineshape", "type linear key 0 0 0 0 0 1 0 0 0 key 1 4 1 0.5 0 1 0 0 0", 2);
  for (ShapeRun* run : {&vec, &rgba}) {
    run->e.set<float>("backward", 0);
    run->e.set<float>("forward", 4);
    ASSERT_EQ(run->e.init(), 1);
    run->e.render(0);
  }
  const float* v = (*vec.output)->elements;
  EXPECT_EQ(std::vector<float>(v, v + 9), (std::vector<float>{0, 1, 2, 2, 3, 4, 4, 5, 6}));
  const float* c = (*rgba.output)->elements;
  EXPECT_EQ(std::vector<float>(c, c + 8), (std::vector<float>{0, 0, 0, 1, 1, 0.5f, 0, 1}));
}

// The array gets its size in init, so a larger "values" later must change neither the count nor
// the number of floats written.
TEST(SplineShape, MoreValuesAfterInitNeverWriteBeyondTheArray) {
  ShapeRun run("splineshape", kTimeCurve, 3);
  ASSERT_EQ(run.e.init(), 1);
  *run.valuesInput = 1000;
  EXPECT_EQ(run.e.render(10), 1);
  EXPECT_EQ((*run.output)->count, 3);
  const float* s = (*run.output)->elements;
  // Only the three elements of init, spread over the whole window.
  EXPECT_EQ(std::vector<float>(s, s + 3), (std::vector<float>{8, 10, 12}));
  *run.valuesInput = -4;  // nothing written
  EXPECT_EQ(run.e.render(50), 1);
  // Still the sample from the render at 10, although the render time has moved to 50.
  EXPECT_FLOAT_EQ(s[0], 8);
}

}  // namespace
