// Frames, active ranges and local times, clocks and tempo, commands and
// message delivery.
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

using ::testing::HasSubstr;

class Timing : public enginetest::EngineTest {
 protected:
  // Draws a frame at each main clock time, stepping there with fxe_advance,
  // and returns the trace of the calls the frames made.
  std::string frames(FxeDocument* doc, std::initializer_list<float> times,
                     std::initializer_list<int> what = {RECORDER_RENDER, RECORDER_POST_RENDER,
                                                        RECORDER_START, RECORDER_STOP,
                                                        RECORDER_MESSAGE}) {
    log.reset();
    for (float t : times) {
      fxe_advance(doc, t - fxe_clock_time(doc, "main"));
      fxe_draw(doc);
    }
    return log.trace(what);
  }
};

TEST_F(Timing, ContextsRenderBeforeAndPostRenderAfterTheirChildren) {
  FxeDocument* doc = load(R"(<demo>
  <context type="scope">
    <effect type="anywhere"/>
    <context type="lens">
      <effect type="lensonly"/>
    </context>
    <effect type="anywhere"/>
  </context>
  <context type="bare"/>
  <effect type="anywhere"/>
  <effect type="toplevel"/>
</demo>)");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(frames(doc, {0}, {RECORDER_RENDER, RECORDER_POST_RENDER}),
            "render 0 0, render 1 0, render 2 0, render 3 0, post 2, render 4 0, post 0, "
            "render 5 0, post 5, render 6 0, render 7 0");
}

TEST_F(Timing, ElementsRunInTheirActiveRangeWithLocalTimes) {
  FxeDocument* doc = load(R"(<demo>
  <effect type="probe" start="2" end="4"/>
  <effect type="probe" start="1"/>
</demo>)");
  ASSERT_NE(doc, nullptr);
  // start <= t < end; the time an element sees is the clock's less its start.
  EXPECT_EQ(frames(doc, {0, 1, 2, 3.5, 4, 5}),
            "start 1, render 1 0, "
            "start 0, render 0 0, render 1 1, "
            "render 0 1.5, render 1 2.5, "
            "stop 0, render 1 3, "
            "render 1 4");
  // Moving back into a range starts the element again.
  EXPECT_EQ(frames(doc, {3, 0.5}), "start 0, render 0 1, render 1 2, stop 0, stop 1");
}

TEST_F(Timing, AnInactiveContextSkipsItsSubtreeAndStopsWhatWasActive) {
  FxeDocument* doc = load(R"(<demo>
  <context type="scope" start="1" end="3">
    <effect type="probe"/>
    <effect type="probe" start="2"/>
  </context>
  <effect type="probe"/>
</demo>)");
  ASSERT_NE(doc, nullptr);
  // Nested elements keep the document clock's time less their own start.
  EXPECT_EQ(frames(doc, {0, 2, 3}),
            "start 3, render 3 0, "
            "start 0, render 0 1, start 1, render 1 2, start 2, render 2 0, post 0, render 3 2, "
            "stop 2, stop 1, stop 0, render 3 3");
}

TEST_F(Timing, NamedClocksMoveByTheStepTimesTheirTempo) {
  FxeDocument* doc = load(R"(<demo>
  <effect type="probe" clock="beat" start="1"/>
  <clock name="beat" tempo="2"/>
  <clock name="still" tempo="0"/>
  <effect type="probe" clock="still"/>
</demo>)");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(frames(doc, {0, 0.25, 1}, {RECORDER_RENDER}),
            "render 1 0, render 1 0, render 0 1, render 1 0");
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "beat"), 2.0f);
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "still"), 0.0f);
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "main"), 1.0f);
  EXPECT_EQ(fxe_clock_time(doc, "nosuchclock"), 0.0f);
  EXPECT_EQ(fxe_clock_time(nullptr, "main"), 0.0f);
  fxe_advance(doc, -0.5f);  // backwards too
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "beat"), 1.0f);
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "main"), 0.5f);
}

TEST_F(Timing, DeclaringMainSetsItsTempo) {
  FxeDocument* doc =
      load("<demo><clock name=\"main\" tempo=\"0.5\"/><effect type=\"probe\"/></demo>");
  ASSERT_NE(doc, nullptr);
  fxe_advance(doc, 1.0f);
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "main"), 0.5f);
}

TEST_F(Timing, HostServicesGetAndSetClocksByName) {
  FxeDocument* doc = load(R"(<demo>
  <clock name="beat" tempo="2"/>
  <effect type="listener"/>
</demo>)");
  ASSERT_NE(doc, nullptr);
  FxHostServices* host = log.host(0);
  ASSERT_NE(host, nullptr);
  fxe_advance(doc, 1.0f);
  EXPECT_FLOAT_EQ(host->getTime(host, "main"), 1.0f);
  EXPECT_FLOAT_EQ(host->getTime(host, "beat"), 2.0f);
  EXPECT_EQ(host->getTime(host, "nosuchclock"), 0.0f);

  host->setTempo(host, "beat", 0.5f);
  fxe_advance(doc, 2.0f);
  EXPECT_FLOAT_EQ(host->getTime(host, "beat"), 3.0f);

  host->setTime(host, "beat", 10.0f);  // a named clock moves alone
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "beat"), 10.0f);
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "main"), 3.0f);

  // Setting main moves the named clocks along (times their tempo) and, going
  // back, stops the streams.
  log.reset();
  host->setTime(host, "main", 1.0f);
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "main"), 1.0f);
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "beat"), 9.0f);
  EXPECT_EQ(log.trace(), "message 0 265");

  EXPECT_EQ(host->setTime(host, "nosuchclock", 4.0f), 0.0f);
  EXPECT_EQ(host->setTempo(host, "nosuchclock", 4.0f), 0.0f);
  host->setTempo(host, "main", 0.0f);  // main's tempo pauses the demo
  fxe_advance(doc, 1.0f);
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "main"), 1.0f);
}

TEST_F(Timing, CommandThreeSetsTheMainClock) {
  FxeDocument* doc = load(R"(<demo>
  <clock name="beat" tempo="2"/>
  <effect type="probe" start="1"/>
</demo>)");
  ASSERT_NE(doc, nullptr);
  fxe_advance(doc, 5.0f);
  EXPECT_EQ(fxe_command(doc, FXE_COMMAND_SET_TIME, "0"), 1);  // the player's restart
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "main"), 0.0f);
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "beat"), 0.0f);
  EXPECT_EQ(fxe_command(doc, 3, " 2.5 "), 1);
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "main"), 2.5f);
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "beat"), 5.0f);

  struct Bad {
    int command;
    const char* text;
    const char* message;
  } bad[] = {
      {3, "soon", "command 3 (set time): 'soon' is not a number of seconds"},
      {3, "", "command 3 (set time): '' is not a number of seconds"},
      {3, nullptr, "command 3 (set time): '' is not a number of seconds"},
      {7, "0", "unknown command 7"},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(fxe_command(doc, b.command, b.text), 0);
    EXPECT_THAT(fxe_last_error(), HasSubstr(b.message));
    EXPECT_FLOAT_EQ(fxe_clock_time(doc, "main"), 2.5f);
  }
  EXPECT_EQ(fxe_command(nullptr, 3, "0"), 0);
}

TEST_F(Timing, MessageTwoSixtyFiveStopsStreamsAtTheirEndAndWhenMainGoesBack) {
  FxeDocument* doc = load(R"(<demo>
  <effect type="listener" end="2"/>
  <effect type="listener" start="1"/>
  <effect type="probe"/>
</demo>)");
  ASSERT_NE(doc, nullptr);
  // Only "recvmsg" types get messages; an element that ends gets stop and 265.
  EXPECT_EQ(frames(doc, {0, 1, 2}, {RECORDER_START, RECORDER_STOP, RECORDER_MESSAGE}),
            "start 0, start 2, start 1, stop 0, message 0 265");
  // Forwards: nothing. Backwards, by a step or a command: every "recvmsg" effect.
  log.reset();
  fxe_advance(doc, 1.0f);
  EXPECT_EQ(fxe_command(doc, 3, "4"), 1);
  EXPECT_EQ(log.trace(), "");
  fxe_advance(doc, -1.0f);
  EXPECT_EQ(log.trace(), "message 0 265, message 1 265");
  log.reset();
  EXPECT_EQ(fxe_command(doc, 3, "0"), 1);
  EXPECT_EQ(log.trace(), "message 0 265, message 1 265");
  // Unloading stops what is active (a stream falls silent), then disposes.
  // Element 1 stayed active through the jumps (no frame was drawn before 1).
  EXPECT_EQ(frames(doc, {1.5}, {RECORDER_START}), "start 0");
  log.reset();
  unload(doc);
  EXPECT_EQ(
      log.trace(),
      "stop 2, stop 1, message 1 265, stop 0, message 0 265, dispose 2, dispose 1, dispose 0");
}

TEST_F(Timing, AbsoluteClockTimesKeepDoublePrecision) {
  FxeDocument* doc = load(R"(<demo>
  <clock name="beat" tempo="2"/>
  <effect type="probe" start="100000"/>
</demo>)");
  ASSERT_NE(doc, nullptr);
  // Far into a demo, a float clock would show this frame at 0.03125 s into the element.
  const double frame = 100000.0 + 1.0 / 30;
  log.reset();
  ASSERT_EQ(fxe_set_clock_time(doc, "main", frame), 1);
  fxe_draw(doc);
  EXPECT_EQ(log.trace({RECORDER_RENDER}), "render 0 0.0333333");
  EXPECT_EQ(fxe_clock_seconds(doc, "main"), frame);
  EXPECT_EQ(fxe_clock_seconds(doc, "beat"), 2 * frame);  // named clocks move along with main

  ASSERT_EQ(fxe_set_clock_time(doc, "beat", 0.5), 1);  // a named clock moves alone
  EXPECT_EQ(fxe_clock_seconds(doc, "beat"), 0.5);
  EXPECT_EQ(fxe_clock_seconds(doc, "main"), frame);

  EXPECT_EQ(fxe_set_clock_time(doc, "nosuchclock", 1.0), 0);
  EXPECT_EQ(fxe_set_clock_time(doc, "main", std::nan("")), 0);
  EXPECT_EQ(fxe_set_clock_time(nullptr, "main", 1.0), 0);
  EXPECT_EQ(fxe_clock_seconds(doc, "nosuchclock"), 0.0);
  EXPECT_EQ(fxe_clock_seconds(nullptr, "main"), 0.0);
  EXPECT_EQ(fxe_clock_seconds(doc, "main"), frame);
}

}  // namespace
