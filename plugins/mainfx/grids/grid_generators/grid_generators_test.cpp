// The four grid generators through mainfx's exports: node tables at chosen
// inputs and times (expected values worked out apart from the plug-in),
// sizes, resizing, and the formula grid's failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "plugins/mainfx/grids/grid_test_checks.h"
#include "tests/support/effect_harness.h"

namespace {

using fxtest::EffectHarness;
using gridtest::Near;
using gridtest::Node;

struct TableCase {
  const char* name;
  const char* type;
  int rows, columns;
  std::function<void(EffectHarness&)> inputs;
  float time;
  std::vector<Node> nodes;
};

void CheckNodes(const FxFloatGrid& g, const std::vector<Node>& nodes) {
  for (const Node& n : nodes) {
    EXPECT_TRUE(Near(gridtest::U(g, n.i, n.j), n.u)) << "u of node " << n.i << "," << n.j;
    EXPECT_TRUE(Near(gridtest::V(g, n.i, n.j), n.v)) << "v of node " << n.i << "," << n.j;
  }
}

TEST(GridGenerators, NodeTables) {
  const TableCase cases[] = {
      {"classic undistorted: u = j/C, v = i/R",
       "gridclassic",
       3,
       5,
       [](EffectHarness& e) {
         e.set<float>("xdist", 0);
         e.set<float>("ydist", 0);
         e.set<float>("time", 2.5f);
       },
       0,
       {{0, 0, 0, 0}, {1, 2, 0.4f, 1 / 3.0f}, {2, 4, 0.8f, 2 / 3.0f}, {2, 0, 0, 2 / 3.0f}}},
      {"classic defaults",
       "gridclassic",
       3,
       5,
       [](EffectHarness&) {},
       0,
       {{0, 0, 0.2014312f, 0.2803641f},
        {1, 2, 0.5634510f, 0.6125723f},
        {2, 4, 0.9143244f, 0.9419271f}}},
      // Four different divisors, so a factor used in the wrong phase shows.
      {"classic with every input its own",
       "gridclassic",
       3,
       5,
       [](EffectHarness& e) {
         e.set<float>("xfactor1", 2);
         e.set<float>("xfactor2", 3);
         e.set<float>("yfactor1", 0.5f);
         e.set<float>("yfactor2", 4);
         e.set<float>("xdist", 0.4f);
         e.set<float>("ydist", 1.5f);
         e.set<float>("time", -0.7f);
       },
       0,
       {{0, 0, -0.0918687f, -0.3863228f},
        {1, 2, 0.5506304f, 0.7953502f},
        {2, 4, 0.7477136f, 0.3308573f},
        {2, 1, 0.0903158f, 0.3705138f}}},
      {"twirl without twist or phase moves nodes toward the centre",
       "gridtwirl",
       4,
       6,
       [](EffectHarness& e) {
         e.set<float>("radfactor", 0);
         e.set<float>("angfactor", 0);
         e.set<float>("timefactor", 0);
       },
       0,
       {{0, 0, 0.4160251f, 0.2773501f},
        {2, 3, 0, 0.5f},  // the centre: atan2(0, 0) is 0
        {3, 5, 0.3861197f, 0.5263932f},
        {1, 4, 0.3131133f, 0.6035534f}}},
      {"twirl with every input its own",
       "gridtwirl",
       4,
       6,
       [](EffectHarness& e) {
         e.set<float>("radfactor", 0.5f);
         e.set<float>("angfactor", 0.3f);
         e.set<float>("xdist", 0.8f);
         e.set<float>("ydist", 0.6f);
         e.set<float>("timefactor", 1.1f);
       },
       0,
       {{0, 0, -0.3656898f, -0.1215624f},
        {2, 3, 0.4320131f, 0.2043651f},
        {3, 5, 1.2150186f, 0.6602616f},
        {1, 4, 0.5332426f, -0.0328186f}}},
      {"custom defaults put every node at (1, 1)",
       "gridcustom",
       3,
       4,
       [](EffectHarness&) {},
       0,
       {{0, 0, 1, 1}, {1, 2, 1, 1}, {2, 3, 1, 1}}},
      // col/numcol + 0.5 is j/C; row*t + numrow uses the render's time.
      {"custom formulas see col, row, numcol, numrow and t",
       "gridcustom",
       3,
       4,
       [](EffectHarness& e) {
         e.setText("xdist", "col/numcol+0.5");
         e.setText("ydist", "row*t+numrow");
       },
       2,
       {{0, 0, 0, 0}, {0, 3, 0.75f, 0}, {1, 1, 0.25f, 2}, {2, 2, 0.5f, 4}}},
      {"custom values are stored as they come; not a number becomes 0",
       "gridcustom",
       2,
       2,
       [](EffectHarness& e) {
         e.setText("xdist", "sqrt(-1-col)");
         e.setText("ydist", "1/(col+1)");
       },
       0,
       {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 1, 0, 1}}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHarness e(fxtest::Mainfx(), c.type);
    ASSERT_TRUE(e.created());
    e.bindDefaults();
    e.set<int32_t>("segment", c.rows);
    e.set<int32_t>("column", c.columns);
    c.inputs(e);
    FxFloatGrid*& grid = e.get<FxFloatGrid*>("grid");
    ASSERT_EQ(e.init(), 1);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(e.render(c.time), 1);
    EXPECT_EQ(grid->flags, FX_GRID_TEXCOORDS);
    CheckNodes(*grid, c.nodes);
  }
}

struct RaycastNode {
  int i, j;
  float u, v, shade;
};

TEST(GridGenerators, RaycastTable) {
  struct Case {
    const char* name;
    std::function<void(EffectHarness&)> inputs;
    std::vector<RaycastNode> nodes;
  };
  const Case cases[] = {
      // Row 2 looks along the plane y = -10: no hit, origin coordinates, dark.
      {"defaults: the plane y = -10 seen from the origin",
       [](EffectHarness&) {},
       {{0, 0, -1, 2, 1},
        {1, 3, 1, 4, 0.4124828f},
        {2, 1, 0, 0, 0},
        {2, 3, 0, 0, 0},
        {3, 2, 0, 4, 0.4348180f}}},
      {"tilted normal, moved origin, turned rays, lightfactor 1",
       [](EffectHarness& e) {
         e.set<FxVector>("normal", {0.2f, 1, -0.3f});
         e.set<float>("dfactor", 6);
         e.set<FxVector>("position", {0.5f, 1, -2});
         e.set<FxVector>("rotation", {0.3f, -0.2f, 0.5f});
         e.set<float>("lightfactor", 1);
       },
       {{0, 0, -0.0572766f, 0.0238056f, 0.0405487f},
        {1, 3, 1.3795336f, 0.0005186f, 0.0365459f},
        {2, 1, 8.7759465f, 85.5329125f, 0.0000215f},
        {3, 2, 2.0188122f, 1.2012590f, 0.0123118f}}},
      // Distance 0 with dfactor 0: the shade's 0 / 0 counts as 0.
      {"origin on the plane: shade 0, no NaN",
       [](EffectHarness& e) { e.set<float>("dfactor", 0); },
       {{0, 0, 0, 0, 0}, {2, 2, 0, 0, 0}, {3, 1, 0, 0, 0}}},
      {"zero normal: every ray parallel",
       [](EffectHarness& e) {
         e.set<FxVector>("normal", {0, 0, 0});
         e.set<FxVector>("position", {3, 1, -2});
       },
       {{0, 0, 3, -2, 0}, {3, 3, 3, -2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHarness e(fxtest::Mainfx(), "gridraycast");
    e.bindDefaults();
    e.set<int32_t>("segment", 4);
    e.set<int32_t>("column", 4);
    c.inputs(e);
    FxFloatGrid*& grid = e.get<FxFloatGrid*>("grid");
    ASSERT_EQ(e.init(), 1);
    ASSERT_EQ(e.render(0), 1);
    EXPECT_EQ(grid->flags, FX_GRID_TEXCOORDS | FX_GRID_COLOURS);
    for (const RaycastNode& n : c.nodes) {
      SCOPED_TRACE(testing::Message() << "node " << n.i << "," << n.j);
      EXPECT_TRUE(Near(gridtest::U(*grid, n.i, n.j), n.u));
      EXPECT_TRUE(Near(gridtest::V(*grid, n.i, n.j), n.v));
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_TRUE(Near(gridtest::Shade(*grid, n.i, n.j, ch), n.shade));
    }
  }
}

const char* const kGenerators[] = {"gridclassic", "gridtwirl", "gridcustom", "gridraycast"};

// Sizes at init: the grid every generator publishes, and what a size with
// no nodes or more than the bound gives. Rendering an empty grid is harmless.
TEST(GridGenerators, SizesAtInit) {
  struct Case {
    int32_t segment, column;
    int32_t rows, columns;
    bool arrays;
    const char* message;  // expected on standard error, or null
  };
  const Case cases[] = {
      {16, 16, 16, 16, true, nullptr},
      {1, 7, 1, 7, true, nullptr},
      {0, 16, 0, 16, false, nullptr},
      {-3, -5, 0, 0, false, nullptr},
      // Above the declared bound of 512 a side: the bound's grid.
      {100000, 100000, 512, 512, true, nullptr},
      {std::numeric_limits<int32_t>::max(), 2, 512, 2, true, nullptr},
  };
  for (const char* type : kGenerators) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << type << " " << c.segment << " x " << c.column);
      EffectHarness e(fxtest::Mainfx(), type);
      e.bindDefaults();
      e.set<int32_t>("segment", c.segment);
      e.set<int32_t>("column", c.column);
      FxFloatGrid*& grid = e.get<FxFloatGrid*>("grid");
      testing::internal::CaptureStderr();
      ASSERT_EQ(e.init(), 1);
      const std::string err = testing::internal::GetCapturedStderr();
      ASSERT_NE(grid, nullptr);
      EXPECT_EQ(grid->rows, c.rows);
      EXPECT_EQ(grid->columns, c.columns);
      EXPECT_EQ(grid->texcoords != nullptr, c.arrays);
      EXPECT_EQ(grid->colours != nullptr, c.arrays);
      if (c.message) {
        EXPECT_NE(err.find(std::string(type) + ": a grid of "), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
      } else {
        EXPECT_EQ(err.find("a grid of"), std::string::npos) << err;
      }
      EXPECT_EQ(e.render(1), 1);
    }
  }
}

// Re-binding a size input resizes the grid in place: the published address
// stays, the arrays follow the new size, and every node is filled; the same
// size again keeps the arrays.
TEST(GridGenerators, ResizeThroughChanged) {
  for (const char* type : kGenerators) {
    SCOPED_TRACE(type);
    EffectHarness e(fxtest::Mainfx(), type);
    e.bindDefaults();
    e.set<int32_t>("segment", 2);
    e.set<int32_t>("column", 3);
    if (std::string(type) == "gridcustom") e.setText("xdist", "col+numcol/2");  // j
    FxFloatGrid*& grid = e.get<FxFloatGrid*>("grid");
    ASSERT_EQ(e.init(), 1);
    FxFloatGrid* const published = grid;

    e.set<int32_t>("column", 40);
    e.set<int32_t>("segment", 30);
    EXPECT_EQ(grid, published);
    ASSERT_EQ(grid->rows, 30);
    ASSERT_EQ(grid->columns, 40);
    const float* arrays = grid->texcoords;
    ASSERT_EQ(e.render(0.5f), 1);
    if (std::string(type) == "gridcustom") {
      EXPECT_EQ(gridtest::U(*grid, 29, 39), 39);
    }

    e.set<int32_t>("segment", 30);
    EXPECT_EQ(grid->texcoords, arrays);
    e.set<int32_t>("segment", -1);
    EXPECT_EQ(grid->rows, 0);
    EXPECT_EQ(grid->texcoords, nullptr);
    EXPECT_EQ(e.render(0.5f), 1);
  }
}

// Each frame sees its own time, each row its own row, in the parts of a
// formula that are computed once per frame or row, and a text changed
// between frames is seen at once.
TEST(GridGenerators, CustomFormulasFollowTimeRowsAndTextChanges) {
  EffectHarness e(fxtest::Mainfx(), "gridcustom");
  e.bindDefaults();
  e.set<int32_t>("segment", 3);
  e.set<int32_t>("column", 2);
  char u[32] = "sin(t)*10 + col";
  e.set<const char*>("xdist", u);
  e.setText("ydist", "sqrt(row+2)*t");
  FxFloatGrid*& grid = e.get<FxFloatGrid*>("grid");
  ASSERT_EQ(e.init(), 1);
  for (float t : {0.5f, 2.0f}) {
    ASSERT_EQ(e.render(t), 1);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 2; ++j) {
        const float col = static_cast<float>(j - 1), row = static_cast<float>(i) - 1.5f;
        EXPECT_EQ(gridtest::U(*grid, i, j), static_cast<float>(std::sin(double{t})) * 10 + col);
        EXPECT_EQ(gridtest::V(*grid, i, j), static_cast<float>(std::sqrt(double{row + 2})) * t);
      }
    }
  }
  std::strcpy(u, "t*col");  // changed in place
  ASSERT_EQ(e.render(3.0f), 1);
  EXPECT_EQ(gridtest::U(*grid, 2, 0), -3.0f);
}

TEST(GridGeneratorsDeathTest, CustomFormulaThatDoesNotParse) {
  EXPECT_EXIT(
      {
        EffectHarness e(fxtest::Mainfx(), "gridcustom");
        e.bindDefaults();
        e.setText("ydist", "row+");
        e.init();
        e.render(0);
      },
      testing::ExitedWithCode(1), "");
  // The first node's u is evaluated, and writes what it skips, before its v
  // fails, as evaluating both texts node by node would have it.
  EXPECT_EXIT(
      {
        EffectHarness e(fxtest::Mainfx(), "gridcustom");
        e.bindDefaults();
        e.setText("xdist", "#col");
        e.setText("ydist", "$row+");
        e.init();
        fflush(stdout);
        dup2(2, 1);
        e.render(0);
        std::_Exit(0);
      },
      testing::ExitedWithCode(1), "(^|\n)#\\$parse error\n$");
  // A grid without nodes evaluates nothing, so nothing fails.
  EXPECT_EXIT(
      {
        EffectHarness e(fxtest::Mainfx(), "gridcustom");
        e.bindDefaults();
        e.set<int32_t>("segment", 0);
        e.setText("xdist", "row+");
        e.init();
        e.render(0);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
