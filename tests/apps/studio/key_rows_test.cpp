// The time line's key rows without a window: what drags, deletes and pastes of selected marks
// make of the curves' keys, and the drag's snapping.
#include "apps/studio/key_rows.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

CurveKey Key(double time, double value) { return CurveKey{time, {value}, 0, 0, 0}; }

std::vector<double> Times(const std::vector<CurveKey>& keys) {
  std::vector<double> t;
  for (const CurveKey& k : keys) t.push_back(k.time);
  return t;
}

// Element 3 reads curve 1 by two inputs (width and height); element 4 reads curve 2, which
// starts at 1 s with timescale 2 (seconds = time * 2 + 1).
KeyRows Fixture() {
  KeyRows rows;
  rows.add({3, "width", 1, 1, 0, {Key(0, 1), Key(1, 2), Key(2, 3)}});
  rows.add({3, "height", 1, 1, 0, {Key(0, 1), Key(1, 2), Key(2, 3)}});
  rows.add({4, "alpha", 2, 2, 1, {Key(0, 0), Key(1, 1)}});
  return rows;
}

TEST(KeyRows, RowsByElementAndSelection) {
  KeyRows rows = Fixture();
  EXPECT_EQ(rows.counts(6), (std::vector<int>{0, 0, 0, 2, 1, 0}));
  EXPECT_EQ(rows.firstOf(4), 2);
  EXPECT_EQ(rows.firstOf(5), -1);
  rows.click({0, 1}, false);
  rows.click({2, 0}, true);
  rows.click({0, 1}, true);  // Ctrl-click on a selected mark takes it out
  ASSERT_EQ(rows.selection().size(), 1u);
  EXPECT_EQ(rows.selection()[0], (KeyMark{2, 0}));
  rows.click({2, 7}, false);  // no such key: nothing changes
  EXPECT_EQ(rows.selection().size(), 1u);
  // Ids survive a new set of rows; ids of marks that are gone are left out.
  rows.click({0, 2}, true);
  const std::vector<KeyMarkId> ids = rows.selectionIds();
  KeyRows again = Fixture();
  again.select(ids);
  EXPECT_EQ(again.selection(), rows.selection());
  again.select({{4, "alpha", 5}, {9, "width", 0}});
  EXPECT_TRUE(again.selection().empty());
}

TEST(KeyRows, MovesDeletesAndPastes) {
  KeyRows rows = Fixture();
  // The key at 1 s of curve 1, selected on both rows that read it, moves once; the key of the
  // timescaled curve moves by half as much of its own time.
  rows.click({0, 1}, false);
  rows.click({1, 1}, true);
  rows.click({2, 0}, true);
  std::vector<KeyMarkId> ids;
  std::vector<CurveEdit> edits = rows.moved(0.5, ids);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0].curve, 1);
  EXPECT_EQ(Times(edits[0].keys), (std::vector<double>{0, 1.5, 2}));
  EXPECT_EQ(edits[1].curve, 2);
  EXPECT_EQ(Times(edits[1].keys), (std::vector<double>{0.25, 1}));
  EXPECT_EQ(ids.size(), 3u);
  // A moved key that lands on another replaces it (its value wins).
  edits = rows.moved(1, ids);
  EXPECT_EQ(Times(edits[0].keys), (std::vector<double>{0, 2}));
  EXPECT_EQ(edits[0].keys[1].values[0], 2);

  // Delete: the selected keys go; a curve that would keep no key refuses the whole delete.
  std::string error;
  ASSERT_TRUE(rows.removed(edits, error)) << error;
  EXPECT_EQ(Times(edits[0].keys), (std::vector<double>{0, 2}));
  EXPECT_EQ(Times(edits[1].keys), (std::vector<double>{1}));
  rows.click({2, 1}, true);
  EXPECT_FALSE(rows.removed(edits, error));
  EXPECT_NE(error.find("alpha"), std::string::npos) << error;
  EXPECT_TRUE(edits.empty());

  // Copy two keys (1 s and 2 s of curve 1) and paste them at 4 s: 4 s and 5 s, in time order.
  rows.click({0, 1}, false);
  rows.click({0, 2}, true);
  const std::vector<CopiedKey> copied = rows.copy();
  edits = rows.pasted(copied, 4, ids);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(Times(edits[0].keys), (std::vector<double>{0, 1, 2, 4, 5}));
  EXPECT_EQ(edits[0].keys[4].values[0], 3);
  // Pasted onto the keys they came from: replaced, nothing added.
  edits = rows.pasted(copied, 1, ids);
  EXPECT_EQ(Times(edits[0].keys), (std::vector<double>{0, 1, 2}));
  // Into rows that are gone: nothing.
  KeyRows none;
  EXPECT_TRUE(none.pasted(copied, 1, ids).empty());
}

TEST(KeyDrag, SnapsTheGrabbedMarkKeepingTheGrabOffset) {
  KeyRows rows = Fixture();
  BeatGrid grid;  // 120 a minute: a beat every 0.5 s
  grid.offset = 0.1;
  rows.click({0, 1}, false);  // at 1 s
  rows.click({0, 0}, true);   // at 0 s
  struct Case {
    double pointer;  // grabbed at 1.2 s, 0.2 s right of the mark
    bool free;
    double shift;
  } cases[] = {
      {1.2, false, 0.1},   // the nearest beat to 1 s is 1.1 s
      {1.75, false, 0.6},  // the mark at 1.55 s: the beat at 1.6 s
      {1.75, true, 0.55},  // free: exactly the pointer's way
      {0.3, false, 0},     // the mark at 0.1 s... 0.1 s is a beat, but 0 s may not go below 0
      {-3, false, 0},      // never before 0 s: the earliest selected key stays at 0
      {-3, true, 0},
  };
  for (const Case& c : cases) {
    KeyDrag drag(rows, {0, 1}, 1.2);
    EXPECT_NEAR(drag.update(c.pointer, c.free, grid), c.shift, 1e-12)
        << c.pointer << (c.free ? " free" : "");
  }
}

}  // namespace
}  // namespace studio
