// The studio's play head.
#include <gtest/gtest.h>

#include <cmath>

#include "apps/studio/timeline.h"

namespace studio {
namespace {

TEST(Timeline, PlayingLoopsAndStops) {
  struct Case {
    const char* what;
    double start;
    bool loop;
    double loopStart, loopEnd;
    double step;
    double time;
    bool playingAfter;
  };
  const Case cases[] = {
      {"plays on", 1.0, false, 0, 0, 0.5, 1.5, true},
      {"stops at the end", 9.8, false, 0, 0, 0.5, 10.0, false},
      {"passing the loop end goes on from the loop start", 3.9, true, 2, 4, 0.3, 2.2, true},
      {"a step longer than the loop wraps inside it", 3.9, true, 2, 4, 4.3, 2.2, true},
      {"before the loop plays into it", 0.5, true, 2, 4, 1.0, 1.5, true},
      {"an empty loop range does not loop", 3.9, true, 4, 4, 0.3, 4.2, true},
      {"loop points given in reverse are ordered", 3.9, true, 4, 2, 0.3, 2.2, true},
  };
  for (const Case& c : cases) {
    Timeline t(10.0);
    t.setTime(c.start);
    t.setLoop(c.loopStart, c.loopEnd, c.loop);
    t.play();
    // The step that runs into the end still counts as a change: 9.8 + 0.5 is cut to the length 10
    // and returns true, though playing() is false afterwards.
    EXPECT_TRUE(t.advance(c.step)) << c.what;
    EXPECT_NEAR(t.time(), c.time, 1e-9) << c.what;
    EXPECT_EQ(t.playing(), c.playingAfter) << c.what;
  }
}

TEST(Timeline, PausedOrBadInputChangesNothing) {
  Timeline t(10.0);
  t.setTime(3);
  EXPECT_FALSE(t.advance(1.0));  // paused
  t.play();
  // play() comes first, so this refusal is due to the NaN and not to the pause.
  EXPECT_FALSE(t.advance(NAN));
  t.setTime(-5);
  EXPECT_EQ(t.time(), 0.0);
  t.setTime(50);
  EXPECT_EQ(t.time(), 10.0);
  t.setTime(INFINITY);
  EXPECT_EQ(t.time(), 10.0);
  // Shortening pulls the play head along from 10 to 4.
  t.setLength(4);
  EXPECT_EQ(t.time(), 4.0);
  t.setLength(-1);
  EXPECT_EQ(t.length(), 4.0);
}

}  // namespace
}  // namespace studio
