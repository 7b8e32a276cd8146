// The curve editor's mouse and bar actions on spline effects of the real plug-in: after each edit
// the effect's curve holds exactly the editor's keys, in time order.
#include <cmath>

#include "editor_test_fixture.h"

namespace editortest {
namespace {

// Three keys of three values each, far apart in value so that handles never overlap.
const char* kThreeKeys =
    "KEY 0 -6 0 6 0 0 0  KEY 3.3 -4 1.3 5 0 0 0  KEY 6.7 -7 2.5 7.5 0 0 0  KEY 9.1 -5 0 5 0 0 0";

void ExpectCurveMatchesModel(const mainfx::QSpline* effect, const SplineEditModel& model) {
  const std::vector<KeyValues> keys = CurveKeys(effect);
  ASSERT_EQ(keys.size(), model.keys().size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].time, model.keys()[i].time) << "key " << i;
    for (size_t c = 0; c < keys[i].values.size(); ++c)
      EXPECT_EQ(keys[i].values[c], model.keys()[i].values[c]);
    EXPECT_EQ(keys[i].tension, model.keys()[i].tension) << "key " << i;
    EXPECT_EQ(keys[i].bias, model.keys()[i].bias) << "key " << i;
    EXPECT_EQ(keys[i].continuity, model.keys()[i].continuity) << "key " << i;
  }
}

// Drags key `k`, component `c` to the window point (x, y) and releases.
void Drag(OpenModel& m, int k, int c, int x, int y) {
  const auto& key = m.model.keys()[static_cast<size_t>(k)];
  ASSERT_TRUE(m.model.press(m.model.handleX(key), m.model.handleY(key.values[c], kPlot), kPlot));
  ASSERT_EQ(m.model.selectedKey(), k);
  ASSERT_EQ(m.model.selectedComponent(), c);
  EXPECT_TRUE(m.model.motion(x, y, kPlot));
  m.model.release();
  m.redraw();
}

TEST(EditorModel, OpensOnTheEffectsCurveAndViewSettings) {
  SplineEffect s("vectorspline", kThreeKeys, 0, 2);
  s.effect()->editorTimeRange = 10;
  s.effect()->editorDragAll = 1;
  OpenModel m(s.effect());
  EXPECT_EQ(m.model.dimension(), 3);
  EXPECT_EQ(m.model.interpolation(), VIO_SPLINE_LINEAR);
  EXPECT_EQ(m.model.loopMode(), 2);
  EXPECT_FLOAT_EQ(m.model.loopEnd(), 9.1f);  // the effect wrote its largest key time into loopend
  EXPECT_TRUE(m.model.dragAll());
  EXPECT_FLOAT_EQ(m.model.timeRange(), 10);
  // 400 pixels for a value range of 20: -20 pixels per unit.
  EXPECT_FLOAT_EQ(m.model.valueScale(), -20.0f);
  EXPECT_GT(m.model.margin(), 10.0f);
  EXPECT_FLOAT_EQ(m.model.timeScale(), (424.0f - m.model.margin()) / 10.0f);
  ExpectCurveMatchesModel(s.effect(), m.model);
}

TEST(EditorModel, DraggingKeepsTheKeysInOrder) {
  struct Case {
    const char* what;
    int key;
    int component;
    double toTime, toValue;
    bool dragAll;
  };
  const Case cases[] = {
      {"first key to the right stays at time 0", 0, 0, 2.0, -5.0, false},
      {"middle key past its right neighbour stops before it", 1, 1, 8.5, 1.0, false},
      {"middle key before its left neighbour stops after it", 2, 2, 1.0, 8.0, false},
      {"last key to the left stops after its neighbour", 3, 0, 2.0, -3.0, false},
      {"last key to the right moves", 3, 0, 9.8, -3.0, false},
      {"drag all moves every value, not the time", 1, 1, 9.0, 4.3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplineEffect s("vectorspline", kThreeKeys, 0);
    s.effect()->editorTimeRange = 10;
    OpenModel m(s.effect());
    if (c.dragAll) m.model.toggleDragAll();
    const std::vector<mainfx::editor::EditKey> before = m.model.keys();
    const float sx = m.model.timeScale();
    const int x = static_cast<int>(c.toTime * sx + m.model.margin());
    const int y = m.model.handleY(static_cast<float>(c.toValue), kPlot);
    Drag(m, c.key, c.component, x, y);
    const auto& keys = m.model.keys();
    const auto& moved = keys[static_cast<size_t>(c.key)];
    for (size_t i = 1; i < keys.size(); ++i)
      EXPECT_LT(keys[i - 1].time, keys[i].time) << "keys " << i - 1 << ", " << i;
    if (c.dragAll) {
      EXPECT_EQ(moved.time, before[static_cast<size_t>(c.key)].time);
      const int shift = m.model.handleY(moved.values[0], kPlot) -
                        m.model.handleY(before[static_cast<size_t>(c.key)].values[0], kPlot);
      EXPECT_NEAR(shift, y - m.model.handleY(before[static_cast<size_t>(c.key)].values[1], kPlot),
                  1);
      for (int comp = 1; comp < 3; ++comp) {
        EXPECT_NEAR(m.model.handleY(moved.values[comp], kPlot) -
                        m.model.handleY(before[static_cast<size_t>(c.key)].values[comp], kPlot),
                    shift, 1)
            << "component " << comp;
      }
    } else {
      EXPECT_NEAR(moved.values[c.component], c.toValue, 0.05);
      const double expectedTime[] = {0.0, 6.7, 3.3,
                                     std::max(c.toTime, 6.7)};  // clamped at the neighbour
      EXPECT_NEAR(moved.time, expectedTime[c.key], 0.2);
      EXPECT_NE(moved.time, c.key == 1   ? 6.7f
                            : c.key == 2 ? 3.3f
                                         : -1.0f);  // never on the neighbour
      for (int comp = 0; comp < 3; ++comp) {
        if (comp != c.component) {
          EXPECT_EQ(moved.values[comp], before[static_cast<size_t>(c.key)].values[comp]);
        }
      }
    }
    ExpectCurveMatchesModel(s.effect(), m.model);
    // The effect now plays the edited curve: at the moved key's time it gives the moved values.
    const float* v = vio_spline_evaluate(s.effect()->curve, moved.time);
    EXPECT_NEAR(v[c.component], moved.values[c.component], 1e-4);
  }
}

TEST(EditorModel, ClickOnTheCurveAddsAKeyWithTheCurvesValues) {
  SplineEffect s("spline", "KEY 0 0 0 0 0  KEY 4 4 0 0 0  KEY 8 0 0 0 0", 0);
  s.effect()->editorTimeRange = 10;
  OpenModel m(s.effect());
  const float t = 2.0f;
  const int x = static_cast<int>(t * m.model.timeScale() + m.model.margin()) + 1;
  const float curveValue = vio_spline_evaluate(
      s.effect()->curve,
      static_cast<float>(x - static_cast<int>(m.model.margin())) / m.model.timeScale())[0];

  // 0.4 value units (8 pixels) off the curve: close enough to add a key; not on a handle.
  EXPECT_FALSE(m.model.press(x, m.model.handleY(curveValue + 0.4f, kPlot), kPlot));
  EXPECT_TRUE(m.model.addPending());
  EXPECT_TRUE(m.model.release());
  ASSERT_EQ(m.model.keys().size(), 4u);
  const auto& added = m.model.keys()[1];
  EXPECT_NEAR(added.time,
              static_cast<float>(static_cast<int>(x - m.model.margin())) / m.model.timeScale(),
              1e-5);
  EXPECT_NEAR(added.values[0], curveValue, 1e-5);
  EXPECT_EQ(added.tension, 0.0f);
  ExpectCurveMatchesModel(s.effect(), m.model);

  // 2 value units away: no key.
  EXPECT_FALSE(m.model.press(x + 40, m.model.handleY(curveValue + 2.0f, kPlot), kPlot));
  EXPECT_FALSE(m.model.addPending());
  EXPECT_FALSE(m.model.release());
  EXPECT_EQ(m.model.keys().size(), 4u);
}

TEST(EditorModel, DeleteKeepsTheLastKeyAndGoesLinearBelowThreeKeys) {
  struct Case {
    const char* what;
    int select;  // -1: none
    size_t keysAfter;
    int32_t typeAfter;
  };
  const Case cases[] = {
      {"no selection deletes the first key", -1, 3, VIO_SPLINE_HERMITE},
      {"the selected key goes", 2, 3, VIO_SPLINE_HERMITE},
      {"the last key stays", 3, 4, VIO_SPLINE_HERMITE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplineEffect s("vectorspline", kThreeKeys, 1);
    s.effect()->editorTimeRange = 10;
    OpenModel m(s.effect());
    const std::vector<mainfx::editor::EditKey> before = m.model.keys();
    if (c.select >= 0) {
      const auto& k = before[static_cast<size_t>(c.select)];
      ASSERT_TRUE(m.model.press(m.model.handleX(k), m.model.handleY(k.values[0], kPlot), kPlot));
      m.model.release();
    }
    EXPECT_EQ(m.model.deleteKey(), c.keysAfter < before.size());
    EXPECT_EQ(m.model.keys().size(), c.keysAfter);
    EXPECT_EQ(s.effect()->curve->type, c.typeAfter);
    ExpectCurveMatchesModel(s.effect(), m.model);
    if (c.keysAfter < before.size()) {
      const size_t gone = c.select < 0 ? 0 : static_cast<size_t>(c.select);
      for (const auto& k : m.model.keys()) EXPECT_NE(k.time, before[gone].time);
      EXPECT_EQ(m.model.barKey(), nullptr);  // the knot fields act on no key now
    }
  }
  // Down to two keys: linear.
  SplineEffect s("spline", "KEY 0 0 0 0 0  KEY 1 1 0 0 0  KEY 2 0 0 0 0", 1);
  OpenModel m(s.effect());
  EXPECT_TRUE(m.model.deleteKey());
  EXPECT_EQ(s.effect()->curve->type, VIO_SPLINE_LINEAR);
  EXPECT_TRUE(m.model.deleteKey());
  EXPECT_FALSE(m.model.deleteKey());
  EXPECT_EQ(CurveKeys(s.effect()).size(), 1u);
}

TEST(EditorModel, FitsAndTypedValues) {
  // Values between -3 and 2 (at times the 50 samples hit): the value range becomes 2.1 x 3.
  SplineEffect s("spline", "KEY 0 0 0 0 0  KEY 2 -3 0 0 0  KEY 4 2 0 0 0  KEY 4.9 1 0 0 0", 0);
  OpenModel m(s.effect());
  EXPECT_TRUE(m.model.fitValueRange());
  EXPECT_NEAR(m.model.valueRange(), 6.3f, 1e-4);
  EXPECT_TRUE(m.model.fitTimeRange());
  EXPECT_FLOAT_EQ(m.model.timeRange(), 4.9f);
  // Ranges of 0 or below would divide by zero: refused, nothing changes.
  for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
    EXPECT_FALSE(m.model.setTimeRange(bad));
    EXPECT_FALSE(m.model.setValueRange(bad));
  }
  EXPECT_FLOAT_EQ(m.model.timeRange(), 4.9f);

  // No key selected: the knot fields change nothing.
  EXPECT_FALSE(m.model.setKnotTime(1.0f));
  // A typed time past the neighbours: the keys (and the curve's list) stay in time order and the
  // knot fields keep acting on the moved key.
  m.redraw();
  const auto k1 = m.model.keys()[1];
  ASSERT_TRUE(m.model.press(m.model.handleX(k1), m.model.handleY(k1.values[0], kPlot), kPlot));
  m.model.release();
  EXPECT_TRUE(m.model.setKnotTime(4.5f));
  m.model.applyEdits();
  ASSERT_NE(m.model.barKey(), nullptr);
  EXPECT_EQ(m.model.barKey()->time, 4.5f);
  EXPECT_EQ(m.model.barKey()->values[0], -3.0f);
  EXPECT_EQ(m.model.selectedKey(), 2);
  ExpectCurveMatchesModel(s.effect(), m.model);
  EXPECT_TRUE(m.model.setKnotValue(0.5f));
  m.model.applyEdits();
  EXPECT_EQ(vio_spline_evaluate(s.effect()->curve, 4.5f)[0], 0.5f);
  EXPECT_FLOAT_EQ(s.effect()->largestKeyTime, 4.9f);
}

// A typed time past a neighbour re-sorts the keys: every key keeps its own tension, bias and
// continuity (text order: tension, bias, continuity), whichever place it moves to.
TEST(EditorModel, KeysMoveWithTheirShape) {
  SplineEffect s("spline",
                 "KEY 0 0 0.1 0.2 0.3  KEY 1 1 0.4 0.5 0.6  KEY 2 2 0.7 0.8 0.9  KEY 3 3 -1 -0.5 1",
                 1);
  OpenModel m(s.effect());
  const auto k1 = m.model.keys()[1];
  ASSERT_TRUE(m.model.press(m.model.handleX(k1), m.model.handleY(k1.values[0], kPlot), kPlot));
  m.model.release();
  ASSERT_TRUE(m.model.setKnotTime(2.5f));  // the key of value 1 moves past the key at 2
  m.model.applyEdits();
  const std::vector<KeyValues> keys = CurveKeys(s.effect());
  struct Expected {
    float time, value, tension, bias, continuity;
  } expected[] = {{0, 0, 0.1f, 0.2f, 0.3f},
                  {2, 2, 0.7f, 0.8f, 0.9f},
                  {2.5f, 1, 0.4f, 0.5f, 0.6f},
                  {3, 3, -1, -0.5f, 1}};
  ASSERT_EQ(keys.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(keys[i].time, expected[i].time) << "key " << i;
    EXPECT_EQ(keys[i].values[0], expected[i].value) << "key " << i;
    EXPECT_EQ(keys[i].tension, expected[i].tension) << "key " << i;
    EXPECT_EQ(keys[i].bias, expected[i].bias) << "key " << i;
    EXPECT_EQ(keys[i].continuity, expected[i].continuity) << "key " << i;
  }
  ExpectCurveMatchesModel(s.effect(), m.model);
}

TEST(EditorModel, LoopAndTypeSwitchesGoIntoTheEffect) {
  SplineEffect s("rgbaspline", "KEY 0 0 0 0 0 0 0 0  KEY 2 1 1 1 1 0 0 0", 1);
  OpenModel m(s.effect());
  struct Case {
    const char* loop;
    int32_t mode;
    const char* type;
    int32_t interpolation;
  };
  const Case cases[] = {
      {"Restart", 1, "Linear", 1}, {"PingPong", 2, "BSpline", 3}, {"None", 0, "Hermite", 2}};
  for (const Case& c : cases) {
    EXPECT_TRUE(m.model.setLoopModeText(c.loop));
    EXPECT_TRUE(m.model.setTypeText(c.type));
    m.model.setLoopStart(0.5f);
    m.model.applyEdits();
    EXPECT_EQ(s.effect()->loopMode, c.mode);
    EXPECT_EQ(s.effect()->curve->type, c.interpolation);
    EXPECT_EQ(s.loopStart(), 0.5f);
  }
  EXPECT_FALSE(m.model.setLoopModeText("pingpong"));  // exact texts only
  EXPECT_FALSE(m.model.setTypeText("Cubic"));
  m.model.toggleDragAll();
  m.model.storeViewSettings();
  EXPECT_EQ(s.effect()->editorDragAll, 1);
}

}  // namespace
}  // namespace editortest
