// The extruder's command reader and turtle without OpenGL: how texts become
// commands, the rings each draw step makes, brackets and variables, and the
// bounds that keep any text from running away.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "libs/turtle/turtle.h"
#include "libs/turtle/turtle_commands.h"

namespace {

using turtle::Command;

// ---------------------------------------------------------------------------
// Reading command texts
// ---------------------------------------------------------------------------

TEST(ParseCommands, KeywordsArgumentsAndCarriedFields) {
  using C = Command;
  const struct {
    const char* text;
    std::vector<Command> expected;
  } cases[] = {
      {"", {}},
      {" \t\r\n ", {}},
      {"draw", {C{3}}},
      {"tex 7", {C{1, 7}}},
      {"rot 2 1 0.5 -1", {C{2, 2, 0, 1, 0.5f, -1}}},
      {"[ draw ]", {C{4}, C{3}, C{5}}},
      {"width 1\nlen\t2", {C{6, 1}, C{7, 2}}},
      {"call 3", {C{8, 3}}},
      {"add 0 1 mul 2 3", {C{9, 0, 1}, C{10, 2, 3}}},
      // Fields a command does not set keep those of the command before.
      {"rot 4 1 2 3 draw add 5 6 draw",
       {C{2, 4, 0, 1, 2, 3}, C{3, 4, 0, 1, 2, 3}, C{9, 5, 6, 1, 2, 3}, C{3, 5, 6, 1, 2, 3}}},
      // A token that is no keyword repeats the command before it...
      {"draw x draw", {C{3}, C{3}, C{3}}},
      {"len 3 Draw", {C{7, 3}, C{7, 3}}},
      // ... and does nothing as the list's first token.
      {"hello draw", {C{0}, C{3}}},
      // Missing arguments read as 0; arguments are whatever tokens follow.
      {"rot 1", {C{2, 1}}},
      {"call draw", {C{8, 0}}},
      {"add 3", {C{9, 3, 0}}},
      {"width 99999999999 len -99999999999", {C{6, INT32_MAX}, C{7, INT32_MIN}}},
      {"width 2.9 len abc", {C{6, 2}, C{7, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Command> list;
    turtle::ParseCommands(c.text, list);
    EXPECT_EQ(list, c.expected);
  }
}

TEST(ParseCommands, AppendsToTheListAndCarriesItsLastFields) {
  std::vector<Command> list;
  turtle::ParseCommands(nullptr, list);
  EXPECT_TRUE(list.empty());
  turtle::ParseCommands("rot 1 0 0 1", list);
  turtle::ParseCommands("unknown", list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], list[0]);
}

// ---------------------------------------------------------------------------
// Running
// ---------------------------------------------------------------------------

struct Segment {
  turtle::Ring from, to;
};

class Recorder final : public turtle::SegmentSink {
 public:
  void segment(const turtle::Ring& from, const turtle::Ring& to) override {
    if (keep) segments.push_back({from, to});
    ++count;
  }
  bool keep = true;
  size_t count = 0;
  std::vector<Segment> segments;
};

std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Outcome {
  std::vector<Segment> segments;
  size_t count;  // segments drawn, kept or not
  turtle::RunReport report;
};

Outcome RunTurtle(const std::vector<std::string>& texts, int32_t rec,
                  std::array<float, 8> variables = {},
                  const turtle::Limits& limits = turtle::Limits{}, bool keep = true) {
  turtle::CommandLists lists;
  for (size_t i = 0; i < texts.size(); ++i) turtle::ParseCommands(texts[i].c_str(), lists[i]);
  turtle::Turtle t;
  Recorder r;
  r.keep = keep;
  const turtle::RunReport report = t.run(lists, variables, rec, r, limits);
  return {r.segments, r.count, report};
}

// The 16 ring points of radius `w` about `centre` in the plane spanned by
// `u` (point 0's direction) and `v` (point 4's direction).
void ExpectRing(const turtle::Ring& ring, turtle::Point centre, turtle::Point u, turtle::Point v,
                float w) {
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const double c = std::cos(i * M_PI / 8), s = std::sin(i * M_PI / 8);
    const turtle::Point n = {float(c * u.x + s * v.x), float(c * u.y + s * v.y),
                             float(c * u.z + s * v.z)};
    const turtle::Point& p = ring.points[size_t(i)];
    const turtle::Point& m = ring.normals[size_t(i)];
    EXPECT_NEAR(p.x, centre.x + w * n.x, 1e-5);
    EXPECT_NEAR(p.y, centre.y + w * n.y, 1e-5);
    EXPECT_NEAR(p.z, centre.z + w * n.z, 1e-5);
    EXPECT_NEAR(m.x, n.x, 1e-5);
    EXPECT_NEAR(m.y, n.y, 1e-5);
    EXPECT_NEAR(m.z, n.z, 1e-5);
  }
}

constexpr turtle::Point kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1}, kO{0, 0, 0};

TEST(Turtle, OneDrawIsATubeOfRadiusOneTenthAlongZ) {
  const Outcome r = RunTurtle({"draw"}, 4);
  ASSERT_EQ(r.segments.size(), 1u);
  ExpectRing(r.segments[0].from, kO, kX, kY, 0.1f);
  ExpectRing(r.segments[0].to, kZ, kX, kY, 0.1f);
}

TEST(Turtle, NothingToRun) {
  const struct {
    const char* name;
    std::vector<std::string> texts;
    int32_t rec;
  } cases[] = {
      {"rec 0", {"draw"}, 0},
      {"negative rec", {"draw"}, -3},
      {"empty axiom", {"", "draw"}, 4},
      {"rec 1: calls do nothing", {"call 1 call 1", "draw"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(RunTurtle(c.texts, c.rec).segments.empty());
  }
}

TEST(Turtle, BracketBranchesAndComesBack) {
  // The branch is turned 90 degrees about local x: its forward axis becomes +y.
  const Outcome r = RunTurtle({"[ rot 0 1 0 0 draw ] draw"}, 4, {90});
  ASSERT_EQ(r.segments.size(), 2u);
  // The first ring of a step is the last one made: a turn alone makes none.
  ExpectRing(r.segments[0].from, kO, kX, kY, 0.1f);
  ExpectRing(r.segments[0].to, kY, kX, {0, 0, -1}, 0.1f);
  // After "]" the turtle is back at the origin with the ring it had there.
  ExpectRing(r.segments[1].from, kO, kX, kY, 0.1f);
  ExpectRing(r.segments[1].to, kZ, kX, kY, 0.1f);
}

TEST(Turtle, VariablesBelongToTheTurtle) {
  const struct {
    const char* name;
    std::vector<std::string> texts;
    std::array<float, 8> v;
    float length;  // of the last draw step
    float width;
  } cases[] = {
      {"add leaves v0 = 5 for the rest of the list", {"add 0 1 len 0 draw"}, {2, 3}, 5, 0.1f},
      {"and for a called list", {"add 0 1 call 1", "len 0 draw"}, {2, 3}, 5, 0.1f},
      {"mul", {"mul 0 1 width 0 len 1 draw"}, {2, 3}, 3, 6},
      {"a called list works on the caller's state", {"call 1 draw", "len 0"}, {4}, 4, 0.1f},
      {"] restores variables", {"[ add 0 0 ] len 0 draw"}, {2}, 2, 0.1f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = RunTurtle(c.texts, 3, c.v);
    ASSERT_FALSE(r.segments.empty());
    const Segment& s = r.segments.back();
    EXPECT_NEAR(s.to.points[0].z - s.from.points[0].z, c.length, 1e-5);
    EXPECT_NEAR(s.to.points[0].x - s.to.points[8].x, 2 * c.width, 1e-5);
  }
}

TEST(Turtle, CallsNestDownToRec) {
  // Each level draws once and calls itself: rec levels in all.
  for (int32_t rec : {1, 2, 5, 40}) {
    EXPECT_EQ(RunTurtle({"draw call 0"}, rec).segments.size(), size_t(rec)) << rec;
  }
  // Two calls per level: 2^rec - 1 draws.
  EXPECT_EQ(RunTurtle({"draw call 0 call 0"}, 10).segments.size(), 1023u);
}

TEST(Turtle, BadIndicesAndZeroAxesDoNothing) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"variable past 7", "width 8 len 9 draw"},
      {"negative variable", "width -1 add -1 0 mul 0 12 draw"},
      {"list past 4", "call 5 call -1 draw"},
      {"zero axis", "rot 0 0 0 0 draw"},
      {"rotation about an axis of no number", "rot 0 nan 0 1 draw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = RunTurtle({c.text}, 2, {45});
    ASSERT_EQ(r.segments.size(), 1u);
    ExpectRing(r.segments[0].to, kZ, kX, kY, 0.1f);
  }
  EXPECT_TRUE(RunTurtle({"call 5"}, 2).report.badIndex);
  EXPECT_FALSE(RunTurtle({"rot 0 0 0 0"}, 2).report.badIndex);
}

TEST(Turtle, StackHoldsThirtyTwoStates) {
  // 33 nested branches: the 33rd "[" saves nothing and its "]" restores the
  // 32nd state. After all the closing brackets the turtle is back at the
  // origin and draws from there.
  std::string text;
  for (int i = 0; i < 33; ++i) text += "[ draw ";
  for (int i = 0; i < 33; ++i) text += "] ";
  text += "draw";
  Outcome r = RunTurtle({text}, 2);
  EXPECT_TRUE(r.report.stackOverflow);
  ASSERT_EQ(r.segments.size(), 34u);
  ExpectRing(r.segments.back().from, kO, kX, kY, 0.1f);

  // A "]" with nothing saved restores nothing.
  r = RunTurtle({"draw ] ] draw"}, 2);
  EXPECT_TRUE(r.report.stackUnderflow);
  ASSERT_EQ(r.segments.size(), 2u);
  ExpectRing(r.segments[1].to, {0, 0, 2}, kX, kY, 0.1f);
}

TEST(Turtle, RunawayGrammarsStopAtTheLimits) {
  const turtle::Limits small{1000, 100, 50};
  const struct {
    const char* name;
    std::vector<std::string> texts;
    int32_t rec;
    size_t segments;
  } cases[] = {
      {"endless self call that draws", {"draw call 0"}, INT32_MAX, 50},  // nesting ends it first
      {"endless self call that does not draw", {"call 0"}, INT32_MAX, 0},
      {"doubling grammar", {"draw call 0 call 0"}, 40, 100},
      {"long flat list", {"draw" + Repeated(" x", 1000)}, 1, 100},
      {"many commands, no draws",
       {"call 1 call 1 call 1 call 1", "add 0 0 add 0 0 add 0 0 call 1 call 1"},
       30,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = RunTurtle(c.texts, c.rec, {1}, small);
    EXPECT_TRUE(r.report.limitReached);
    EXPECT_EQ(r.segments.size(), c.segments);
    EXPECT_LE(r.report.commands, small.commands);
  }
  // The default limits let the benchmark's 100,000 segments through.
  const Outcome big = RunTurtle({"draw call 0 call 0"}, 17, {}, turtle::Limits{}, false);
  EXPECT_FALSE(big.report.limitReached);
  EXPECT_EQ(big.count, 131071u);
  EXPECT_EQ(big.report.segments, 131071);
}

TEST(Turtle, AxisAngleFollowsTheCommandsConvention) {
  // A quarter turn about x takes local z to +y and local y to -z.
  const turtle::Matrix m = turtle::AxisAngle(2, 0, 0, M_PI / 2);
  const float expected[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[size_t(i)], expected[i], 1e-7) << i;
  const turtle::Matrix t = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  const turtle::Matrix p = turtle::Multiply(t, m);
  EXPECT_FLOAT_EQ(p[9], 1);   // the product keeps m's rotation ...
  EXPECT_FLOAT_EQ(p[12], 5);  // ... and t's translation
}

}  // namespace
