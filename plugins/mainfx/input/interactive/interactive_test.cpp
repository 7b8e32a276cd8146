// The interactive effect: its event script run against a host that records
// every call, the outline it draws, and mouse events delivered by the engine.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "vintra/fxengine.h"
#include "plugins/mainfx/input/interactive/interactive.h"
#include "tests/support/effect_harness.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/output_capture.h"
#include "vintra/qfx.h"

namespace {

using fxtest::EffectHarness;

// A HostServices record that writes every call down as "setTime(main, 0)".
struct RecordingHost {
  FxHostServices services{};
  std::vector<std::string> calls;
  int render = 0;  // which render the calls come from, from 1

  // The callbacks capture nothing and find their recorder through the engine field. That field
  // holds this object's address, so a copied or moved recorder would still log into the original.
  RecordingHost() {
    services.engine = this;
    services.getTime = [](FxHostServices* h, const char* name) {
      self(h)->note("getTime(" + std::string(name) + ")");
      // The script handler drops the answer, so the value has no influence on a test.
      return 7.0f;
    };
    services.setTime = [](FxHostServices* h, const char* name, float v) {
      self(h)->note("setTime(" + std::string(name) + ", " + number(v) + ")");
      return v;
    };
    services.setTempo = [](FxHostServices* h, const char* name, float v) {
      self(h)->note("setTempo(" + std::string(name) + ", " + number(v) + ")");
      return v;
    };
  }
  static RecordingHost* self(FxHostServices* h) { return static_cast<RecordingHost*>(h->engine); }
  static std::string number(float v) {
    char text[32];
    // %g drops trailing zeros, which is why expected calls read 0 and 2.25 rather than 0.000000
    // and 2.250000.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
  // The prefix ties a call to the render that made it: a call during the second render is stored
  // as "r2 setTime(main, 0)".
  void note(const std::string& call) { calls.push_back("r" + std::to_string(render) + " " + call); }
};

// An interactive effect with `script`, initialised with a recording host;
// the parse messages are captured.
struct Scripted {
  EffectHarness e{fxtest::Mainfx(), "interactive"};
  RecordingHost host;
  std::string parseOutput;

  // The script must be in place before init, because init parses it once and later changes to the
  // input are not read. A null script sets the property to a null pointer, which is a different
  // case from an empty text.
  explicit Scripted(const char* script) {
    e.bindDefaults();
    if (script)
      e.setText("script", script);
    else
      e.set<const char*>("script", nullptr);
    const fxtest::CapturedOutput said =
        fxtest::CaptureOutput(false, [&] { e.library().init(e.effect(), &host.services); });
    EXPECT_EQ(said.out, "");
    parseOutput = said.err;
  }
  // Renders at each time; returns what they wrote on standard error (standard output stays
  // empty: the script's complaints are errors, not results).
  std::string renderAt(const std::vector<float>& times) {
    const fxtest::CapturedOutput said = fxtest::CaptureOutput(false, [&] {
      for (float t : times) {
        // Counted up before the render, so the first render's calls carry r1.
        ++host.render;
        EXPECT_EQ(e.render(t), 1);
      }
    });
    EXPECT_EQ(said.out, "");
    return said.err;
  }
  // The cast relies on the harness's effect handle pointing at the Interactive object itself.
  const mainfx::Interactive& effect() const {
    return *reinterpret_cast<const mainfx::Interactive*>(e.effect());
  }
};

// Rendering needs a GL context (the effect reads the matrices for its mouse
// test), so every test runs with one.
class Interactive : public fxtest::GLTest {};

// Each case checks the parse messages, the run messages and the recorded calls. For "at 5" with
// renders at 4, 6 and 7, the first render leaves lastTime at 4; the second runs the entry since 5
// < 6 and 5 >= 4; the third does not, since lastTime is now 6.
TEST_F(Interactive, ScriptsRunTheirTimedEntriesOnce) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<float> times;
    std::vector<std::string> calls;
    // The defaults let a case that expects no messages leave out its last fields.
    std::string parseOutput = "";
    std::string runOutput = "";
  };
  // Parsing resumes at the very next word after an unknown one, so a bad event name makes the rest
  // of its line come out as unknown tokens. In the too-few-arguments case, going back to 0 makes
  // both entries due a second time, and the single message each proves that the repeat is silent.
  const Case cases[] = {
      {"passes 5 between 4 and 6", "at 5 settime main 0", {4, 6, 7}, {"r2 setTime(main, 0)"}},
      {"5 is not past 5, and a render at 5 does not lose it",
       "at 5 settime main 0",
       {4, 5, 6},
       {"r3 setTime(main, 0)"}},
      {"back exactly to the time re-arms",
       "at 5 settime main 0",
       {6, 5, 6},
       {"r1 setTime(main, 0)", "r3 setTime(main, 0)"}},
      {"a first render at 0 does not run an entry at 0", "at 0 settime main 0", {0, 1}, {}},
      {"first render past the time", "at 5 settime main 0", {6, 7}, {"r1 setTime(main, 0)"}},
      {"a jump back re-arms",
       "at 5 settime main 0",
       {6, 3, 6, 8},
       {"r1 setTime(main, 0)", "r3 setTime(main, 0)"}},
      {"at 0 never runs", "at 0 settime main 0", {1, 2, 3}, {}},
      {"negative time never runs", "at -1 settime main 0", {1}, {}},
      {"unknown word before an entry",
       "hello at 1 settime a 2",
       {2},
       {"r1 setTime(a, 2)"},
       "unknown token: hello\n"},
      {"unknown event and its words",
       "event onwheel settime a 2",
       {5},
       {},
       "Unknown event: onwheel\nunknown token: settime\nunknown token: a\nunknown token: 2\n"},
      {"mouse entries never run on render", "event onmousein settempo a 2", {1, 2}, {}},
      {"the four commands",
       "at 1 gettime c\nat 1 settempo c 0.5\nat 1 gettempo c\nat 1 settime c 2.25",
       {2},
       {"r1 getTime(c)", "r1 setTempo(c, 0.5)", "r1 getTime(c)", "r1 setTime(c, 2.25)"}},
      {"entries in script order, each at its time",
       "at 2 settime b 2\nat 1 settime a 1",
       {1.5f, 3},
       {"r1 setTime(a, 1)", "r2 setTime(b, 2)"}},
      {"words compare without case", "AT 1 SetTempo Main 3", {2}, {"r1 setTempo(Main, 3)"}},
      {"decimal firing time", "at 1.25 settime a 1", {1.25f, 1.5f}, {"r2 setTime(a, 1)"}},
      {"unknown command does nothing", "at 1 frobnicate a 1", {2}, {}},
      {"too few arguments: said once",
       "at 1 settime main\nat 1 gettime",
       {2, 0, 2},
       {},
       "",
       "interactive: 'settime' needs 2 arguments, got 1; nothing done\n"
       "interactive: 'gettime' needs 1 argument, got 0; nothing done\n"},
      {"no command after at", "at 5", {6}, {}},
      {"at alone", "at", {6}, {}},
      {"the command is the rest of the line",
       "at 5\nsettime main 0",
       {6},
       {},
       "unknown token: settime\nunknown token: main\nunknown token: 0\n"},
      {"empty script", "", {1}, {}},
      {"no script text", nullptr, {1}, {}},
  };
  for (const Case& c : cases) {
    // A fresh effect and host per case, so lastTime, the warned flag and the render count do not
    // carry over.
    Scripted s(c.script);
    EXPECT_EQ(s.parseOutput, c.parseOutput) << c.name;
    EXPECT_EQ(s.renderAt(c.times), c.runOutput) << c.name;
    EXPECT_EQ(s.host.calls, c.calls) << c.name;
  }
}

// Covers what parsing stores for each kind of entry, including upper-case event names and surplus
// arguments, which are kept. Mouse-in and mouse-out share code 256, so only the kind tells them
// apart.
TEST_F(Interactive, HandlersKeepTheirKindsCodesAndWords) {
  Scripted s(
      "event onmousein settempo a 2\nat 3.5 settime main 0 extra\nevent ONMOUSERBDOWN gettime b\n"
      "event onmouseout settime x 1\nevent onmouselbdown gettempo y");
  using Kind = mainfx::ScriptHandler::Kind;
  struct Expected {
    Kind kind;
    int32_t code;
    std::vector<std::string> firingTime;
    std::string command;
    std::vector<std::string> arguments;
  };
  const Expected expected[] = {{Kind::kMouseIn, 256, {}, "settempo", {"a", "2"}},
                               {Kind::kTimed, 0, {"3.5"}, "settime", {"main", "0", "extra"}},
                               {Kind::kMouseRightDown, 258, {}, "gettime", {"b"}},
                               {Kind::kMouseOut, 256, {}, "settime", {"x", "1"}},
                               {Kind::kMouseLeftDown, 257, {}, "gettempo", {"y"}}};
  const auto& handlers = s.effect().script().handlers();
  // Fatal on a mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(handlers.size(), std::size(expected));
  for (size_t i = 0; i < handlers.size(); ++i) {
    EXPECT_EQ(handlers[i]->kind, expected[i].kind) << i;
    EXPECT_EQ(handlers[i]->eventCode, expected[i].code) << i;
    EXPECT_EQ(handlers[i]->firingTime, expected[i].firingTime) << i;
    EXPECT_EQ(handlers[i]->command, expected[i].command) << i;
    EXPECT_EQ(handlers[i]->arguments, expected[i].arguments) << i;
    EXPECT_EQ(handlers[i]->host, &s.host.services) << i;
  }
  // 2.5 lies before the timed entry's 3.5, so this render runs nothing and only moves lastTime.
  s.renderAt({2.5f});
  for (const auto& h : handlers)
    EXPECT_EQ(h->lastTime, 2.5f);  // every kind follows the render time
}

TEST_F(Interactive, OutlineOfTheRectangle) {
  for (bool visible : {false, true}) {
    Scripted s("");
    s.e.set<int32_t>("visible", visible ? 1 : 0);
    s.e.set<float>("width", 2.0f);
    s.e.set<float>("height", 1.0f);
    glLoadIdentity();
    glScalef(0.5f, 0.5f, 1);  // the outline from (-1, -0.5) to (1, 0.5) shows at half size
    // Red beforehand, so the white found later must have been set by the effect.
    glColor3f(1, 0, 0);
    const auto prims = fxtest::CaptureFeedback([&] { s.e.render(1); });
    if (!visible) {
      EXPECT_TRUE(prims.empty());
      continue;
    }
    // Four lines, in window coordinates of the 64 x 64 window.
    struct Line {
      float x0, y0, x1, y1;
    };
    // In the order render emits them: bottom, right, left, top. The left edge is at -1 * 0.5 =
    // -0.5 after scaling, and (-0.5 + 1) * 32 = 16; the bottom is at -0.25, which gives 24.
    const Line expected[] = {
        {16, 24, 48, 24}, {48, 24, 48, 40}, {16, 24, 16, 40}, {16, 40, 48, 40}};
    ASSERT_EQ(prims.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      const auto& v = prims[i].vertices;
      ASSERT_EQ(v.size(), 2u);
      EXPECT_NEAR(v[0].x, expected[i].x0, 1e-3) << i;
      EXPECT_NEAR(v[0].y, expected[i].y0, 1e-3) << i;
      EXPECT_NEAR(v[1].x, expected[i].x1, 1e-3) << i;
      EXPECT_NEAR(v[1].y, expected[i].y1, 1e-3) << i;
      // Each channel is at most 1, so a sum of 6 over six channels means every one is 1.
      EXPECT_EQ(v[0].r + v[0].g + v[0].b + v[1].r + v[1].g + v[1].b, 6.0f) << "white";
    }
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // Green was 0 in the red set above, so 1 here can only come from the outline's colour.
    EXPECT_EQ(colour[1], 1.0f) << "the colour stays white";
  }
}

// Mouse messages straight to the effect: the rectangle (0.5, 0) 1 x 1 under a
// model-view that halves everything, so on the 64 x 64 window it covers
// x 32..48 and y 24..40.
TEST_F(Interactive, MouseMessagesRunTheirHandlers) {
  // Each entry sets a clock named after its event, so the recorded name shows which handler ran.
  Scripted s(
      "event onmousein settime in 1\nevent onmouseout settime out 1\n"
      "event onmouselbdown settime left 1\nevent onmouserbdown settime right 1");
  s.e.set<FxVector>("pos", {0.5f, 0, 0});
  // Here the host's render number counts messages instead of renders.
  const auto send = [&](int32_t code, int32_t parameter) {
    ++s.host.render;
    s.e.message(code, parameter);
  };
  const int32_t inside = FX_MOUSE_POSITION(40, 30), outside = FX_MOUSE_POSITION(20, 30);
  // hit() is false until a render has stored the matrices, so this move also leaves the pointer
  // counted as outside.
  send(FX_MESSAGE_MOUSE_MOVE, inside);  // before any render the rectangle is nowhere
  send(FX_MESSAGE_MOUSE_LEFT_DOWN, inside);
  EXPECT_TRUE(s.host.calls.empty());

  glLoadIdentity();
  glScalef(0.5f, 0.5f, 1);
  s.e.render(1);
  // Under the identity matrix the rectangle would cover x 32..64 and y 16..48, and the steps at
  // (49, 30) and (40, 41) would wrongly hit. They miss only if the stored matrices are used.
  glLoadIdentity();  // what counts is the matrix the render saw
  // Restarts the numbering so that the first step is r1.
  s.host.render = 0;
  // The order matters, because in and out run only when the pointer's state changes: the first
  // move outside and the last one run nothing. Hits are tested at pixel centres, so x = 47 is
  // tested as 47.5 and falls within 48, while 49 becomes 49.5 and falls out.
  const struct {
    int32_t code, parameter;
    const char* call;  // null: nothing runs
  } steps[] = {
      {FX_MESSAGE_MOUSE_MOVE, outside, nullptr},
      {FX_MESSAGE_MOUSE_MOVE, inside, "setTime(in, 1)"},
      {FX_MESSAGE_MOUSE_MOVE, FX_MOUSE_POSITION(47, 39), nullptr},  // still inside
      {FX_MESSAGE_MOUSE_LEFT_DOWN, inside, "setTime(left, 1)"},
      {FX_MESSAGE_MOUSE_RIGHT_DOWN, inside, "setTime(right, 1)"},
      {FX_MESSAGE_MOUSE_MOVE, FX_MOUSE_POSITION(49, 30), "setTime(out, 1)"},
      {FX_MESSAGE_MOUSE_LEFT_DOWN, outside, nullptr},
      {FX_MESSAGE_MOUSE_RIGHT_DOWN, FX_MOUSE_POSITION(40, 41), nullptr},
      {FX_MESSAGE_MOUSE_MOVE, FX_MOUSE_POSITION(32, 24), "setTime(in, 1)"},  // the corner counts
      {FX_MESSAGE_MOUSE_MOVE, FX_MOUSE_OUTSIDE, "setTime(out, 1)"},          // left the window
      {FX_MESSAGE_STOP_STREAM, 0, nullptr},
      {FX_MESSAGE_MOUSE_MOVE, FX_MOUSE_OUTSIDE, nullptr},
  };
  std::vector<std::string> expected;
  for (const auto& step : steps) {
    send(step.code, step.parameter);
    if (step.call) expected.push_back("r" + std::to_string(s.host.render) + " " + step.call);
  }
  // Comparing the numbered calls also catches a handler that ran at the wrong step.
  EXPECT_EQ(s.host.calls, expected);
}

// The whole path: the engine hands fxe_mouse events to the effect in a
// document, whose handlers change the engine's clocks.
TEST_F(Interactive, EngineDeliversMouseEventsToTheScript) {
  // A writable array, since mkstemp replaces the X characters in place.
  char path[] = "/tmp/interactive-test-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // document is loaded. The line break inside the script property is needed: it ends the first
  // entry and lets the second begin.
  std::ofstream(path) << R"(<demo>
  <clock name="slow"/>
  <context type="openglrender">
    <effect type="interactive" start="1">
      <set property="width" value="1"/>
      <set property="height" value="1"/>
      <set property="script">event onmouselbdown settempo slow 0.25
event onmouseout settime slow 100</set>
    </effect>
  </context>
</demo>
)";
  FxePluginSet* set = fxe_load_plugins(fxtest::PluginDirectory().c_str());
  ASSERT_NE(set, nullptr) << fxe_last_error();
  FxeDocument* doc = fxe_load_document(path, set);
  // Removed before the result is checked, so a failed load leaves no file behind.
  std::remove(path);
  ASSERT_NE(doc, nullptr) << fxe_last_error();

  // The default 2D camera shows 2.667 x 2 units: the unit square in the
  // middle covers x 20..44 and y 16..48 of the 64 x 64 window.
  fxe_draw(doc);  // at 0 the effect is not active yet: no event reaches it
  // The event is accepted with 1 even though no active effect receives it.
  EXPECT_EQ(fxe_mouse(doc, FXE_MOUSE_LEFT_DOWN, 32, 32), 1);
  fxe_advance(doc, 2);
  // At normal tempo two seconds give 2; had the click reached the script, the slow clock would
  // show 0.5.
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "slow"), 2);

  // Now at time 2, past the effect's start, this draw stores the matrices that the following
  // clicks are tested against.
  fxe_draw(doc);
  fxe_mouse(doc, FXE_MOUSE_LEFT_DOWN, 10, 32);  // outside
  fxe_advance(doc, 1);
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "slow"), 3);
  // Entering first is what makes the later leave count as a mouse-out.
  fxe_mouse(doc, FXE_MOUSE_MOVE, 30, 40);
  fxe_mouse(doc, FXE_MOUSE_LEFT_DOWN, 30, 40);
  fxe_advance(doc, 1);
  // The click set the tempo to 0.25, so one more second adds 0.25 to 3.
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "slow"), 3.25f);
  fxe_mouse(doc, FXE_MOUSE_LEAVE, 0, 0);
  // settime takes effect at once, with no advance in between.
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "slow"), 100);

  // An unknown event code and a null document are both refused with 0; the former also names the
  // code in the last error.
  EXPECT_EQ(fxe_mouse(doc, 9, 0, 0), 0);
  EXPECT_NE(std::string(fxe_last_error()).find("unknown mouse event 9"), std::string::npos);
  EXPECT_EQ(fxe_mouse(nullptr, FXE_MOUSE_MOVE, 0, 0), 0);
  // The document goes before the plugin set it was loaded with.
  fxe_unload_document(doc);
  fxe_unload_plugins(set);
}

}  // namespace
