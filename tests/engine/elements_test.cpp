// Listing a document's elements for tools, and stopping its streams while a tool pauses.
#include <cmath>

#include "engine_fixture.h"

namespace enginetest {
namespace {

class Elements : public EngineTest {};

TEST_F(Elements, ListsTypeNameNestingLineTimesAndClock) {
  FxeDocument* doc = load(R"(<demo>
  <clock name="beat" tempo="2"/>
  <context type="scope" name="outer" start="1" end="9">
    <context type="lens">
      <effect type="probe" name="it's deep" clock="beat"/>
    </context>
    <effect type="listener" name="ear" start="2.5"/>
  </context>
  <effect type="toplevel"/>
</demo>)");
  ASSERT_NE(doc, nullptr);
  struct Expected {
    const char* type;
    const char* name;
    int depth, line, context;
    float start, end;
    const char* clock;
  };
  // Times are expected as written, neither shifted nor clipped by the parent: "ear" keeps start
  // 2.5 and an infinite end although "outer" runs from 1 to 9. Without attributes the name is "",
  // the start 0, the end INFINITY and the clock "main".
  const Expected expected[] = {
      {"scope", "outer", 0, 3, 1, 1, 9, "main"},
      {"lens", "", 1, 4, 1, 0, INFINITY, "main"},
      {"probe", "it's deep", 2, 5, 0, 0, INFINITY, "beat"},
      {"listener", "ear", 1, 7, 0, 2.5f, INFINITY, "main"},
      {"toplevel", "", 0, 9, 0, 0, INFINITY, "main"},
  };
  ASSERT_EQ(fxe_element_count(doc), 5);
  for (int i = 0; i < 5; ++i) {
    FxeElement e;
    ASSERT_EQ(fxe_element(doc, i, &e), 1);
    const Expected& x = expected[i];
    EXPECT_STREQ(e.type, x.type) << i;
    EXPECT_STREQ(e.name, x.name) << i;
    EXPECT_EQ(e.depth, x.depth) << i;
    EXPECT_EQ(e.line, x.line) << i;
    EXPECT_EQ(e.context, x.context) << i;
    EXPECT_EQ(e.start, x.start) << i;
    EXPECT_EQ(e.end, x.end) << i;
    EXPECT_STREQ(e.clock, x.clock) << i;
    EXPECT_NE(e.effect, nullptr) << i;
    EXPECT_EQ(e.editorCreate, nullptr) << i;  // the recorder has no editor exports
  }
  FxeElement e;
  // Valid indices run from 0 to 4, so 5 is the first one past the end.
  EXPECT_EQ(fxe_element(doc, 5, &e), 0);
  EXPECT_EQ(fxe_element(doc, -1, &e), 0);
  EXPECT_EQ(fxe_element(nullptr, 0, &e), 0);
  EXPECT_EQ(fxe_element(doc, 0, nullptr), 0);
  EXPECT_EQ(fxe_element_count(nullptr), 0);
}

TEST_F(Elements, TheDocumentsLengthOrTheDefault) {
  // The spaces inside the attribute must not stop the number from being read. 30.5 is exact in
  // binary, so plain equality is enough.
  FxeDocument* given = load("<demo length=\" 30.5 \"><effect type=\"toplevel\"/></demo>");
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(fxe_document_length(given), 30.5);
  FxeDocument* none = load("<demo><effect type=\"toplevel\"/></demo>");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(fxe_document_length(none), FXE_DEFAULT_LENGTH);
  EXPECT_EQ(FXE_DEFAULT_LENGTH, 180.0);
  EXPECT_EQ(fxe_document_length(nullptr), 0.0);
}

TEST_F(Elements, StopStreamsMessagesEveryStreamWithoutMovingTheClock) {
  FxeDocument* doc = load(R"(<demo>
  <effect type="listener"/>
  <effect type="probe"/>
  <effect type="listener" start="1"/>
</demo>)");
  ASSERT_NE(doc, nullptr);
  fxe_advance(doc, 3.0f);
  fxe_draw(doc);
  // Clears what loading, advancing and drawing logged, so the trace below holds only messages sent
  // by the stop call.
  log.reset();
  fxe_stop_streams(doc);
  // The listeners have serials 0 and 2. The probe between them takes serial 1 and logs no message.
  EXPECT_EQ(log.trace({RECORDER_MESSAGE}), "message 0 265, message 2 265");
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "main"), 3.0f);
  fxe_stop_streams(nullptr);
}

}  // namespace
}  // namespace enginetest
