// The studio's pure parts: the undo history, the beat grid and its settings file, the time line's
// geometry and drags, and the script reader of --run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "apps/studio/beat_grid.h"
#include "apps/studio/document_text.h"
#include "apps/studio/edit_history.h"
#include "apps/studio/plugin_copies.h"
#include "apps/studio/script_runner.h"
#include "apps/studio/timeline_layout.h"
#include "apps/studio/timeline_painter.h"
#include "apps/studio/value_checks.h"
#include "tests/support/plugin_library.h"

namespace studio {
namespace {

// The history holds only differences and a position. The caller keeps the text and applies each
// returned entry itself, backward after an undo and forward after a redo, so the two must move in
// step.
TEST(EditHistory, UndoesAndRedoesTextChangesAndKnowsTheSavedState) {
  const std::vector<std::string> states = {"<demo>a</demo>", "<demo>abc</demo>", "<demo>xbc</demo>",
                                           "<demo></demo>"};
  EditHistory h;
  EXPECT_TRUE(h.atSaved());
  // Entry i turns state i-1 into state i, so the loop starts at 1 and four states make three
  // entries.
  for (size_t i = 1; i < states.size(); ++i)
    h.push({"step " + std::to_string(i), Difference(states[i - 1], states[i]), {}, ""});
  EXPECT_FALSE(h.atSaved());
  // Labels come newest first and stop at the count asked for, so "step 1" is left out.
  EXPECT_EQ(h.undoLabels(2), (std::vector<std::string>{"step 3", "step 2"}));
  std::string text = states.back();
  for (size_t i = states.size() - 1; i > 0; --i) {
    const HistoryEntry* e = h.undo();
    ASSERT_NE(e, nullptr);
    // The last argument picks the direction: false takes the change back, true makes it. Each
    // entry fits only the text its neighbour left, so the undo order matters.
    ASSERT_TRUE(ApplyChange(text, e->change, false));
    EXPECT_EQ(text, states[i - 1]);
  }
  // With nothing left to undo the result is null and the position stays put, which is why the
  // history still counts as saved afterwards.
  EXPECT_EQ(h.undo(), nullptr);
  EXPECT_TRUE(h.atSaved());
  const HistoryEntry* e = h.redo();
  ASSERT_TRUE(ApplyChange(text, e->change, true));
  EXPECT_EQ(text, states[1]);
  // The saved position moves from the start to just after "step 1", while "step 2" and "step 3"
  // still wait to be redone.
  h.markSaved();
  // A new edit drops what was undone; the saved state stays reachable by undo.
  h.push({"other", Difference(text, "<demo>q</demo>"), {}, ""});
  EXPECT_EQ(h.nextRedo(), nullptr);
  EXPECT_FALSE(h.atSaved());
  // The returned entry is ignored because only the position is tested here; the local text is no
  // longer followed.
  h.undo();
  EXPECT_TRUE(h.atSaved());
  // A change that does not fit the text is refused and changes nothing.
  std::string other = "something else";
  EXPECT_FALSE(ApplyChange(other, Difference("<demo>a</demo>", "<demo>b</demo>"), true));
  EXPECT_EQ(other, "something else");
}

TEST(EditHistory, StaysWithinItsBounds) {
  EditHistory h;
  std::string text;
  // Ten pushes more than the limit make the history drop its ten oldest entries, and with them the
  // way back to the empty text.
  for (size_t i = 0; i < EditHistory::kMaxEntries + 10; ++i) {
    const std::string next = text + "x";
    h.push({"x", Difference(text, next), {}, ""});
    text = next;
  }
  EXPECT_EQ(h.size(), EditHistory::kMaxEntries);
  EXPECT_FALSE(h.atSaved());  // the saved state (the empty text) is gone for good
  int undone = 0;
  while (h.undo()) ++undone;
  EXPECT_EQ(undone, int(EditHistory::kMaxEntries));
  // The oldest state still within reach is the text of ten x's. Being at the bottom of the history
  // must not be mistaken for being at the saved state.
  EXPECT_FALSE(h.atSaved());
}

TEST(BeatGrid, CountsBarsAndBeatsAndSnaps) {
  BeatGrid g;  // 120 beats a minute: half a second a beat
  g.offset = 0.25;
  struct Case {
    double seconds;
    const char* barBeat;
    double snapped, next, previous;
  };
  // Beats lie at 0.25 + n * 0.5. For 2.3, (2.3 - 0.25) / 0.5 = 4.1, so four whole beats have
  // passed: bar 2, beat 1, snapped to 2.25. The time 0.5 is halfway between beats and snaps up to
  // 0.75. On a beat, as at 2.25, next and previous skip that beat and give 2.75 and 1.75. Before
  // the offset, counting goes on backward, so 0.1 is the fourth beat of bar 0.
  const Case cases[] = {
      {0.25, "1.1", 0.25, 0.75, -0.25}, {0.5, "1.1", 0.75, 0.75, 0.25},
      {2.3, "2.1", 2.25, 2.75, 2.25},   {2.25, "2.1", 2.25, 2.75, 1.75},
      {0.1, "0.4", 0.25, 0.25, -0.25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g.barsAndBeats(c.seconds), c.barBeat) << c.seconds;
    EXPECT_DOUBLE_EQ(g.snap(c.seconds), c.snapped) << c.seconds;
    EXPECT_DOUBLE_EQ(g.nextBeat(c.seconds), c.next) << c.seconds;
    EXPECT_DOUBLE_EQ(g.previousBeat(c.seconds), c.previous) << c.seconds;
  }
}

TEST(BeatGrid, SettingsFileReadsWhatItWritesAndRefusesNonsense) {
  BeatGrid g;
  // All three values differ from the defaults, so a setting lost on the way would show. The
  // fractions are exact in binary, which lets the checks below compare without a tolerance.
  g.tempo = 93.5;
  g.offset = -0.125;
  g.beatsPerBar = 3;
  BeatGrid back;
  std::string error;
  ASSERT_TRUE(ReadBeatGrid(WriteBeatGrid(g, "demo.qap"), back, error)) << error;
  EXPECT_EQ(back.tempo, 93.5);
  EXPECT_EQ(back.offset, -0.125);
  EXPECT_EQ(back.beatsPerBar, 3);
  const std::pair<const char*, const char*> bad[] = {
      {"tempo 0", "line 1: tempo 0 is not between 1 and 1000 beats a minute"},
      {"# fine\ntempo fast", "line 2: tempo: 'fast' is not a number"},
      {"beats-per-bar 2.5", "line 1: beats-per-bar 2.5 is not a whole number from 1 to 64"},
      {"swing 3", "line 1: unknown setting 'swing'"},
      {"offset", "line 1: 'offset' takes one value"},
  };
  for (const auto& [text, message] : bad) {
    EXPECT_FALSE(ReadBeatGrid(text, back, error)) << text;
    EXPECT_EQ(error, message);
  }
  EXPECT_EQ(SettingsPath("/x/demo.qap"), "/x/demo.qap.studio");
}

// The rows the tests below refer to by index are a = 0, b = 1, c = 2, d = 3 and e = 4, in document
// order with parents before their children. The clock element gets no row.
DocumentText Tree() {
  DocumentText d;
  std::string error;
  // EXPECT is used because gtest's ASSERT macros return without a value, which does not compile in
  // a function that returns one.
  EXPECT_TRUE(d.read(R"(<demo>
  <clock name="slow" tempo="0.5"/>
  <context type="openglrender" name="a" start="2" end="12">
    <effect type="oval" name="b" start="4" end="6"/>
    <context type="opengltexture" name="c">
      <effect type="oval" name="d" clock="slow" start="1" end="3"/>
    </context>
  </context>
  <effect type="mp3player" name="e"/>
</demo>)",
                     error))
      << error;
  return d;
}

TEST(TimelineLayout, RowsFollowTheTreeAndCollapse) {
  TimelineLayout l;
  l.setRows(Tree());
  ASSERT_EQ(l.rows().size(), 5u);
  // Row 2 (c) has no times of its own and stays open ended, even though the context around it ends
  // at 12.
  EXPECT_EQ(l.rows()[0].end, 12);
  EXPECT_TRUE(l.rows()[0].hasChildren);
  EXPECT_TRUE(std::isinf(l.rows()[2].end));
  // On the slow clock, 1 to 3 of its seconds are 2 to 6 main seconds.
  EXPECT_EQ(l.rows()[3].start, 2);
  EXPECT_EQ(l.rows()[3].end, 6);
  EXPECT_TRUE(l.rows()[3].otherClock);
  // The length is the larger of the argument and the latest finite end: 180 wins over 12, but 12
  // wins over 5. Open ends do not count, or the result would be infinite.
  EXPECT_EQ(l.length(180), 180);
  EXPECT_EQ(l.length(5), 12);
  EXPECT_EQ(l.visibleRows().size(), 5u);
  // Collapsing c hides d alone; collapsing a then hides b, c and d. The visible list holds row
  // indexes, so the numbers of the remaining rows do not shift.
  l.setCollapsed(2, true);
  EXPECT_EQ(l.visibleRows(), (std::vector<int>{0, 1, 2, 4}));
  l.setCollapsed(0, true);
  EXPECT_EQ(l.visibleRows(), (std::vector<int>{0, 4}));
  // A hidden row has no place on the screen, which is reported as -1.
  EXPECT_EQ(l.visibleRowOf(3), -1);
  l.setCollapsed(1, true);  // an effect does not collapse
  EXPECT_FALSE(l.collapsed(1));
}

TEST(TimelineLayout, HitsAndZoom) {
  TimelineLayout l;
  l.setRows(Tree());
  // The label column comes on top of the 1000 pixels, so the time area alone gives 1000 / 50 = 20
  // seconds.
  l.setSize(TimelineLayout::kLabelWidth + 1000, 400);
  l.setView(0, 50);  // 50 pixels a second: the view shows 0..20 s
  EXPECT_DOUBLE_EQ(l.viewEnd(), 20);
  const double row1 = l.rowTop(1) + TimelineLayout::kRowHeight / 2.0;  // oval 'b', 4 to 6 s
  struct Case {
    double x, y;
    TimelineHit::Kind kind;
    int row;
  };
  // Bar b covers 200 to 300 pixels of the time area. Two pixels inside either end hit a handle,
  // the middle hits the bar, and 8 s falls in the empty part of the same row. Row 9 lies below the
  // five rows and hits nothing.
  const Case cases[] = {
      {l.xOf(5), 4, TimelineHit::kLoopBand, -1},
      {l.xOf(5), 20, TimelineHit::kRuler, -1},
      {l.xOf(5), TimelineLayout::kRulerHeight + 5, TimelineHit::kWaveform, -1},
      {l.xOf(5), row1, TimelineHit::kBar, 1},
      {l.xOf(4) + 2, row1, TimelineHit::kBarStart, 1},
      {l.xOf(6) - 2, row1, TimelineHit::kBarEnd, 1},
      {l.xOf(8), row1, TimelineHit::kRowSpace, 1},
      {30, row1, TimelineHit::kLabel, 1},
      {10, l.rowTop(0) + 5, TimelineHit::kExpander, 0},
      {l.xOf(5), l.rowTop(9), TimelineHit::kNothing, -1},
  };
  for (const Case& c : cases) {
    const TimelineHit h = l.hit(c.x, c.y);
    EXPECT_EQ(h.kind, c.kind) << c.x << "," << c.y;
    EXPECT_EQ(h.row, c.row) << c.x << "," << c.y;
  }
  // Zooming keeps the anchor where it is on the screen.
  const double x = l.xOf(10);
  // The first argument is a factor, the second the anchor in seconds. 10 s sits 500 pixels into
  // the time area, so at 100 pixels a second the view has to start at 5 s.
  l.zoom(2, 10);
  EXPECT_DOUBLE_EQ(l.pixelsPerSecond(), 100);
  EXPECT_DOUBLE_EQ(l.xOf(10), x);
  // A factor far too large is held at the maximum zoom.
  l.zoom(1e9, 10);
  EXPECT_EQ(l.pixelsPerSecond(), TimelineLayout::kMaxZoom);
}

TEST(BarDrag, SnapsToBeatsUnlessFreeAndKeepsBarsSound) {
  BeatGrid g;  // beats every 0.5 s
  TimelineRow row;
  row.element = 3;
  row.start = 4;
  row.end = 6;
  struct Case {
    BarDrag::Part part;
    double from, to;
    bool free;
    double start, end;
  };
  const double open = std::numeric_limits<double>::infinity();
  // Moving from 5 to 5.7 puts the start at 4.7, which snaps to 4.5, and the end follows to keep
  // the length of 2. A move stops at 0 with its length intact. Dragging one edge past the other
  // stops 0.01 s short of it, at 5.99 or 4.01, even though that is off the beat.
  const Case cases[] = {
      {BarDrag::kMove, 5, 5.7, false, 4.5, 6.5}, {BarDrag::kMove, 5, 5.7, true, 4.7, 6.7},
      {BarDrag::kMove, 5, -9, false, 0, 2},      {BarDrag::kStart, 4, 4.8, false, 5, 6},
      {BarDrag::kStart, 4, 7, false, 5.99, 6},   {BarDrag::kEnd, 6, 7.2, false, 4, 7},
      {BarDrag::kEnd, 6, 1, false, 4, 4.01},
  };
  for (const Case& c : cases) {
    BarDrag d(c.part, row, c.from);
    d.update(c.to, c.free, g);
    EXPECT_NEAR(d.start(), c.start, 1e-9) << c.part << " to " << c.to;
    EXPECT_NEAR(d.end(), c.end, 1e-9) << c.part << " to " << c.to;
    EXPECT_TRUE(d.changed());
  }
  row.end = open;
  // Moving an open bar shifts its start by the pointer's 1 s and leaves the end infinite.
  BarDrag d(BarDrag::kMove, row, 5);
  d.update(6, false, g);
  EXPECT_EQ(d.start(), 5);
  EXPECT_TRUE(std::isinf(d.end()));
  // The open end's handle: the end becomes the pointer's time, on the beat.
  BarDrag handle(BarDrag::kEnd, row, 30);
  // An infinite end cannot be shifted by a distance, so the grab point 30 plays no part: 7.2 snaps
  // to 7.
  handle.update(7.2, false, g);
  EXPECT_EQ(handle.start(), 4);
  EXPECT_EQ(handle.end(), 7);
  // A start that a context cuts (its context starts at 8) moves from where it is drawn.
  row.limitStart = 8;
  BarDrag cut(BarDrag::kStart, row, 8);
  // The pointer's 0.6 is added to the drawn start, 8, and 8.6 snaps to 8.5. Counting from the
  // row's own start, 4, would make the bar jump to the left.
  cut.update(8.6, false, g);
  EXPECT_EQ(cut.start(), 8.5);
  // A click without a move changes nothing.
  BarDrag click(BarDrag::kStart, row, 8);
  // The drawn start, 8, differs from the row's 4, yet a drag of zero length must not write 8 into
  // the document.
  click.update(8, false, g);
  EXPECT_FALSE(click.changed());
}

TEST(TimelinePainter, RulerStepsAndLabels) {
  // The step is a round number of seconds covering at least the 60 pixels asked for. At 8 pixels a
  // second that takes 7.5 s, rounded up to 10.
  EXPECT_EQ(RulerStep(100, 60), 1);
  EXPECT_EQ(RulerStep(8, 60), 10);
  EXPECT_EQ(RulerStep(1000, 60), 0.1);
  // From a minute on the label reads minutes and seconds; below that, plain seconds, with a
  // decimal when the step is a fraction.
  EXPECT_EQ(RulerLabel(75, 15), "1:15");
  EXPECT_EQ(RulerLabel(12, 1), "12");
  EXPECT_EQ(RulerLabel(2.5, 0.5), "2.5");
}

TEST(Script, ReadsActionsAndRefusesWhatIsNotOne) {
  std::vector<ScriptLine> lines;
  std::string error;
  ASSERT_TRUE(ParseScript(
      "s.run",
      "# a comment\n\nset ball expression sin(t) * 2\\nnext\nadd oval b into screen after a\nquit\n",
      lines, error))
      << error;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].line, 3);
  // The value of set runs to the end of the line as one word, spaces included, and a backslash
  // followed by n in the script becomes a line break.
  EXPECT_EQ(lines[0].words,
            (std::vector<std::string>{"set", "ball", "expression", "sin(t) * 2\nnext"}));
  EXPECT_EQ(lines[1].words.size(), 7u);
  // Parsing again into the same list replaces the earlier actions, so the new one is at index 0.
  ASSERT_TRUE(ParseScript("s.run", "set ball text\n", lines, error)) << error;
  EXPECT_EQ(lines[0].words.back(), "");  // an empty value
  const std::pair<const char*, const char*> bad[] = {
      {"sav\n", "s.run:1: unknown action 'sav'"},
      {"quit\nseek\n", "s.run:2: 'seek': write seek SECONDS"},
      {"timing a 1\n", "s.run:1: 'timing a 1': write timing NAME START END"},
      {"undo now\n", "s.run:1: 'undo now': write undo"},
  };
  for (const auto& [text, message] : bad) {
    EXPECT_FALSE(ParseScript("s.run", text, lines, error)) << text;
    EXPECT_EQ(error, message);
  }
}

// A plug-in directory holding a cut file makes no copy: the studio says which file and both
// lengths instead of faulting when the copy is loaded. A whole directory copies.
TEST(PluginCopies, ATruncatedPluginIsNotCopied) {
  namespace fs = std::filesystem;
  // mkdtemp writes the name it made over the X's, so this has to be a writable array and not a
  // string literal.
  char pattern[] = "/tmp/studio-copies-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string source = pattern;
  const std::string whole = fxtest::PluginDirectory() + "/morefx.so";
  const uintmax_t size = fs::file_size(whole);
  fs::copy_file(whole, source + "/morefx.so");
  fs::resize_file(source + "/morefx.so", size / 2);
  PluginCopies copies;
  std::string error;
  EXPECT_EQ(copies.copy(source, error), "");
  EXPECT_EQ(error, "can't copy the plug-in " + source + "/morefx.so: the file is truncated (" +
                       std::to_string(size / 2) + " of " + std::to_string(size) + " bytes)");
  // Nothing half made is left behind.
  EXPECT_TRUE(fs::is_empty(copies.root()));
  // The message of the failed copy is cleared so that the next check prints only its own.
  error.clear();
  const std::string copy = copies.copy(fxtest::PluginDirectory(), error);
  EXPECT_NE(copy, "") << error;
  EXPECT_EQ(fs::file_size(copy + "/morefx.so"), size);
  fs::remove_all(source);
}

// Times are taken only when the text the studio writes for them reads back, as the engine reads
// it, as a finite number, and a range only when its end still comes after its start so read.
TEST(ValueChecks, TimesTheDocumentCanHold) {
  // The bound is that of a float, about 3.4e38: 1e30 passes and 1e39 does not, though both fit a
  // double.
  struct Case {
    const char* typed;
    bool negative;
    const char* error;  // "" when taken
  } cases[] = {
      {"2.5", false, ""},
      {"-1", true, ""},
      {"-1", false, "'-1' is not a number of seconds"},
      {"1e30", false, ""},  // 31 digits, still a float
      {"1e39", false, "'1e39' seconds is more than a document can hold"},
      {"1e300", false, "'1e300' seconds is more than a document can hold"},
      {"inf", false, "'inf' is not a number of seconds"},
      {"nan", false, "'nan' is not a number of seconds"},
      {"2s", false, "'2s' is not a number of seconds"},
  };
  for (const Case& c : cases) {
    double seconds = -7;
    std::string error;
    EXPECT_EQ(ReadSeconds(c.typed, c.negative, seconds, error), *c.error == '\0') << c.typed;
    EXPECT_EQ(error, c.error);
  }
  const double open = std::numeric_limits<double>::infinity();
  // An infinite end means open and is taken, while a finite 1e300 is refused. 1.00001 is written
  // as 1, so the range would read back as empty.
  struct Range {
    double start, end;
    const char* error;
  } ranges[] = {
      {1, 2, ""},
      {1, open, ""},
      {0, 1e30, ""},
      {0, 1e300, "e: the end 1e+300 s is more than a document can hold"},
      {1e300, open, "e: the start 1e+300 s is more than a document can hold"},
      {1, 1.00001, "e: the end must come after the start (1 and 1 s as written)"},
  };
  for (const Range& r : ranges) {
    std::string error;
    EXPECT_EQ(CheckWritableTiming("e: ", r.start, r.end, error), *r.error == '\0') << r.end;
    EXPECT_EQ(error, r.error);
  }
  int fps = 0;
  std::string error;
  EXPECT_TRUE(ReadWhole("30", "FPS", 1, 1000, fps, error));
  EXPECT_EQ(fps, 30);
  // The value is far outside an int, so it has to be refused with the typed text, not converted
  // first.
  EXPECT_FALSE(ReadWhole("1e300", "FPS", 1, 1000, fps, error));
  EXPECT_EQ(error, "FPS '1e300' is not a whole number from 1 to 1000");
}

}  // namespace
}  // namespace studio
