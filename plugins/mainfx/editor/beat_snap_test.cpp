// The curve editor on the music's beats: the host's beat text read, times and values snapped, and
// a dragged key landing on a beat (Shift free, Ctrl on the value grid) without jumping to the
// pointer. YA fits the drawn curve, overshoot included.
#include "plugins/mainfx/editor/beat_snap.h"

#include <cmath>

#include "editor_test_fixture.h"

namespace editortest {
namespace {

using mainfx::editor::EditorBeats;
using mainfx::editor::ReadEditorBeats;
using mainfx::editor::SnapToBeat;
using mainfx::editor::SnapToStep;

TEST(EditorBeats, ReadsTheHostsText) {
  struct Case {
    const char* text;
    bool on;
    double length, offset;
  } cases[] = {
      {"0.5 0.1", true, 0.5, 0.1}, {"  0.25\t-3 \n", true, 0.25, -3},
      {nullptr, false, 0, 0},      {"", false, 0, 0},
      {"0.5", false, 0, 0},        // the offset missing
      {"0.5 0.1 7", false, 0, 0},  // a third word
      {"0 0.1", false, 0, 0},      // a beat of no length
      {"-0.5 0", false, 0, 0},     {"nan 0", false, 0, 0},
      {"0.5 inf", false, 0, 0},    {"0.5x 0", false, 0, 0},
  };
  for (const Case& c : cases) {
    const EditorBeats b = ReadEditorBeats(c.text);
    EXPECT_EQ(b.on(), c.on) << (c.text ? c.text : "null");
    if (c.on) {
      EXPECT_EQ(b.length, c.length);
      EXPECT_EQ(b.offset, c.offset);
    }
  }
}

TEST(EditorBeats, SnapsTimesAndValues) {
  const EditorBeats beats{0.5, 0.1};
  struct Case {
    double t, snapped;
  } times[] = {{0.1, 0.1}, {0.34, 0.1}, {0.36, 0.6}, {-0.3, -0.4}, {10.0, 10.1}, {1e9, 1e9 + 0.1}};
  for (const Case& c : times) EXPECT_NEAR(SnapToBeat(c.t, beats), c.snapped, 1e-6) << c.t;
  EXPECT_EQ(SnapToBeat(0.37, EditorBeats{}), 0.37);  // no beats: unchanged
  EXPECT_TRUE(std::isnan(SnapToBeat(NAN, beats)));
  EXPECT_FLOAT_EQ(SnapToStep(1.26f, 0.5f), 1.5f);
  EXPECT_FLOAT_EQ(SnapToStep(-0.74f, 0.5f), -0.5f);
  EXPECT_FLOAT_EQ(SnapToStep(0.3f, 0.0f), 0.3f);
}

// Keys at 0, 3.3 and 9.1 s on a 10-second view; beats every 0.5 s from 0.25 s.
TEST(EditorBeats, ADraggedKeyLandsOnABeatKeepingTheGrabOffset) {
  struct Case {
    const char* what;
    double pointerTime;  // where the pointer goes (it grabbed the handle 2 pixels right of centre)
    int flags;
    double time;  // where the key lands
    bool onBeat;
  } cases[] = {
      {"the nearest beat", 4.2, 0, 4.25, true},
      {"Shift: free (the pointer's column, less the grab offset)", 4.2, 1, 4.2, false},
      {"a beat past the neighbour is not taken", 9.2, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplineEffect s("spline", "KEY 0 0 0 0 0  KEY 3.3 2 0 0 0  KEY 9.1 -1 0 0 0", 0);
    s.effect()->editorTimeRange = 10;
    OpenModel m(s.effect());
    m.model.setBeats({0.5, 0.25});
    m.redraw();
    const auto& key = m.model.keys()[1];
    const int y = m.model.handleY(key.values[0], kPlot);
    ASSERT_TRUE(m.model.press(m.model.handleX(key) + 2, y, kPlot));
    const float sx = m.model.timeScale();
    const int x = static_cast<int>(std::lround(c.pointerTime * sx + m.model.margin())) + 2;
    ASSERT_TRUE(m.model.motion(x, y, kPlot, c.flags));
    const float t = m.model.keys()[1].time;
    if (c.onBeat) {
      EXPECT_FLOAT_EQ(t, static_cast<float>(c.time));
    } else if (c.time > 0) {
      EXPECT_NEAR(t, c.time, 1.0 / sx);  // within a pixel: no jump by the grab offset
    } else {
      EXPECT_LT(t, 9.1f);  // a pixel before the last key, not on the beat at 9.25 s
      EXPECT_GT(t, 9.0f);
    }
    // The value did not move: the pointer kept its height.
    EXPECT_FLOAT_EQ(m.model.keys()[1].values[0], 2.0f);
  }
}

TEST(EditorBeats, CtrlPutsTheValueOnTheValueGrid) {
  SplineEffect s("spline", "KEY 0 0 0 0 0  KEY 3.3 2 0 0 0  KEY 9.1 -1 0 0 0", 0);
  s.effect()->editorTimeRange = 10;
  OpenModel m(s.effect());
  ASSERT_TRUE(m.model.setValueRange(10));  // lines every 1 value unit
  m.redraw();
  const auto& key = m.model.keys()[1];
  const int x = m.model.handleX(key);
  ASSERT_TRUE(m.model.press(x, m.model.handleY(2.0f, kPlot), kPlot));
  ASSERT_TRUE(m.model.motion(x, m.model.handleY(3.3f, kPlot), kPlot,
                             mainfx::editor::SplineEditModel::kSnapValue));
  EXPECT_FLOAT_EQ(m.model.keys()[1].values[0], 3.0f);
  // No beats: the time stays where it was, to the pixel.
  EXPECT_NEAR(m.model.keys()[1].time, 3.3f, 1.0f / m.model.timeScale());
}

// YA takes the keys and the curve between them, densely: the cases reach their largest magnitude
// at a key that the 50 drawn samples miss, or between samples.
TEST(EditorBeats, FitValuesTakesTheCurvesOvershoot) {
  struct Case {
    const char* keys;
    int32_t type;
  } cases[] = {
      {"KEY 0 0 0 0 0  KEY 1 1 0 0 0  KEY 2 1 0 0 0  KEY 3 0 0 0 0", VIO_SPLINE_HERMITE},
      {"KEY 0 0 0 0 0  KEY 0.2 3 0 0 0  KEY 0.4 -3 0 0 0  KEY 3 0 0 0 0", VIO_SPLINE_HERMITE},
      {"KEY 0 0 0 0 0  KEY 1.03 -2 0 0 0  KEY 3 1 0 0 0", VIO_SPLINE_LINEAR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SplineEffect s("spline", c.keys, c.type);
    float most = 0;  // the curve's largest magnitude, densely sampled, and the keys'
    for (int i = 0; i <= 30000; ++i) {
      const float* v = vio_spline_evaluate(s.effect()->curve, 3.0f * static_cast<float>(i) / 30000);
      if (v) most = std::max(most, std::fabs(v[0]));
    }
    OpenModel m(s.effect());
    for (const auto& k : m.model.keys()) most = std::max(most, std::fabs(k.values[0]));
    m.model.fitValueRange();
    EXPECT_GE(m.model.valueRange(), 2.1f * most * 0.995f);
    EXPECT_LE(m.model.valueRange(), 2.1f * most * 1.0001f);
  }
}

}  // namespace
}  // namespace editortest
