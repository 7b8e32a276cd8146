// drawContent on a Cairo image surface: handles in the component colours at the described
// positions, the selected key framed, the loop markers by loop mode.
#include "editor_test_fixture.h"

namespace editortest {
namespace {

using mainfx::editor::kComponentColours;
using mainfx::editor::kLoopMarkerColour;

const char* kKeys = "KEY 0 -6 1.3 6 0 0 0  KEY 3.3 -4 1.3 5 0 0 0  KEY 6.7 -7 3.5 7.5 0 0 0";

TEST(EditorDrawing, HandlesInComponentColoursAtTheirPositions) {
  SplineEffect s("vectorspline", kKeys, 0);
  s.effect()->editorTimeRange = 10;
  OpenModel m(s.effect());
  const float M = m.model.margin(), sx = m.model.timeScale();
  for (const auto& k : m.model.keys()) {
    const int X = static_cast<int>(static_cast<float>(static_cast<int>(sx * k.time)) + M);
    ASSERT_EQ(m.model.handleX(k), X);
    for (int c = 0; c < 3; ++c) {
      const int Y = static_cast<int>(-20.0f * k.values[c] + 200 + 24);
      ASSERT_EQ(m.model.handleY(k.values[c], kPlot), Y);
      // The 6 x 6 square from (X - 3, Y - 3), right and bottom exclusive.
      for (auto [dx, dy] : {std::pair{-3, -3}, {2, -3}, {-3, 2}, {2, 2}, {0, 0}})
        EXPECT_EQ(m.pixel(X + dx, Y + dy), PackedRgb(kComponentColours[c]))
            << "key at " << k.time << " component " << c << " at " << dx << "," << dy;
      EXPECT_NE(m.pixel(X + 4, Y + 4), PackedRgb(kComponentColours[c]));
      EXPECT_NE(m.pixel(X - 4, Y + 4), 0u);  // no frame around keys that are not selected
    }
  }
  // Select the middle key: a black frame one pixel outside each of its handles.
  const auto k = m.model.keys()[1];
  ASSERT_TRUE(m.model.press(m.model.handleX(k), m.model.handleY(k.values[2], kPlot), kPlot));
  m.redraw();
  for (int c = 0; c < 3; ++c) {
    const int X = m.model.handleX(k), Y = m.model.handleY(k.values[c], kPlot);
    // The frame's corners (the curve, drawn after the handles, may cross its sides).
    for (auto [dx, dy] : {std::pair{-4, -4}, {3, -4}, {-4, 3}, {3, 3}})
      EXPECT_EQ(m.pixel(X + dx, Y + dy), 0u) << "component " << c << " at " << dx << "," << dy;
    EXPECT_EQ(m.pixel(X, Y), PackedRgb(kComponentColours[c]));
  }
}

TEST(EditorDrawing, LoopMarkersByLoopMode) {
  struct Case {
    int32_t loop;
    bool markers, arrowAtStart;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
    SCOPED_TRACE(c.loop);
    SplineEffect s("spline", "KEY 0 0 0 0 0  KEY 9 1 0 0 0", 0, c.loop);
    s.effect()->editorTimeRange = 10;
    OpenModel m(s.effect());
    m.model.setLoopStart(2);
    m.model.setLoopEnd(8);
    m.redraw();
    const int xs = static_cast<int>(2 * m.model.timeScale() + m.model.margin());
    const int xe = static_cast<int>(8 * m.model.timeScale() + m.model.margin());
    const int y = static_cast<int>(400 * 0.15f + 24);
    const uint32_t marker = PackedRgb(kLoopMarkerColour);
    EXPECT_EQ(m.pixel(xe - 2, y - 2) == marker, c.markers);  // the arrow at the loop end
    EXPECT_EQ(m.pixel(xe - 2, y + 2) == marker, c.markers);
    EXPECT_EQ(m.pixel(xs + 2, y - 2) == marker, c.arrowAtStart);
    EXPECT_EQ(m.pixel(xs + 2, y + 2) == marker, c.arrowAtStart);
    int dashes = 0;  // the dashed vertical line at the loop start
    for (int row = kPlot.top; row < kPlot.bottom; ++row) dashes += m.pixel(xs, row) == marker;
    if (c.markers)
      EXPECT_GT(dashes, 100);
    else
      EXPECT_EQ(dashes, 0);
  }
}

TEST(EditorDrawing, ControlPolygonOnlyForBSplines) {
  // Just right of key 1 the straight line to key 2 (the control polygon) lies far from both the
  // hermite and the B-spline curve: the pixel on it is coloured only when the polygon is drawn.
  for (int32_t type : {1, 2}) {  // hermite: through the keys, off the straight line; bspline
    SplineEffect s("spline", "KEY 0 0 0 0 0  KEY 3 8 0 0 0  KEY 6 -8 0 0 0  KEY 9 0 0 0 0", type);
    s.effect()->editorTimeRange = 10;
    OpenModel m(s.effect());
    const auto& k1 = m.model.keys()[1];
    const int x = m.model.handleX(k1) + 10;
    const float t =
        static_cast<float>(x - static_cast<int>(m.model.margin())) / m.model.timeScale();
    const int y = m.model.handleY(8.0f - 16.0f * (t - 3.0f) / 3.0f, kPlot);
    bool onPolygon = false;
    for (int dy = -3; dy <= 3; ++dy)
      onPolygon |= m.pixel(x, y + dy) == PackedRgb(kComponentColours[0]);
    EXPECT_EQ(onPolygon, type == 2) << "type " << type;
  }
}

}  // namespace
}  // namespace editortest
