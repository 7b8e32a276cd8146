// Keys in the studio's window under Xvfb, driven by GDK events: the inspector's key button keys
// a colour at the play head (making its curve before the reader), typing at another time keys
// it there and then changes that key, the pictures at the two times differ, and undo takes the
// change back. The Graph page: a late link (its source after the reader) is found, and "Move
// source before", pressed after a click on the reader's box, fixes the order and the first frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/studio/studio_window.h"
#include "tests/support/test_files.h"
#include "tests/support/xvfb_session.h"

namespace studio {
namespace {

namespace fs = std::filesystem;

const char kDocument[] = R"(<demo>
  <context type="openglrender" name="screen">
    <set property="clear" value="all"/>
    <effect type="rectangle" name="square">
      <set property="width" value="0.5"/>
      <set property="height" value="0.5"/>
      <set property="softness" value="0"/>
      <set property="centercol" value="1 0 0 1"/>
    </effect>
  </context>
</demo>
)";

class StudioKeysWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!fxtest::GtkOnXvfb()) GTEST_SKIP() << fxtest::XvfbProblem();
    char pattern[] = "/tmp/studio-keys-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ + "/doc.qap", std::ios::binary) << kDocument;
    StudioOptions o;
    o.document = dir_ + "/doc.qap";
    o.startDirectory = o.dataDirectory = dir_;
    o.pluginDirectory = FX_PLUGIN_DIR;
    o.width = 160;
    o.height = 120;
    testing::internal::CaptureStdout();
    window_ = std::make_unique<StudioWindow>(o);
    EXPECT_TRUE(fxtest::PumpUntil(
        [&] { return window_->documentLoaded() || !window_->errorText().empty(); }));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(window_->errorText(), "");
  }
  void TearDown() override {
    window_.reset();
    fxtest::PumpEvents();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  GtkWidget* top() { return GTK_WIDGET(window_->gobj()); }

  std::array<int, 3> centreAt(double seconds) {
    window_->scrubTo(seconds);
    fxtest::PumpEvents();
    int w = 0, h = 0;
    std::vector<uint8_t> p = window_->readPicture(w, h);
    if (p.empty()) return {-1, -1, -1};
    const size_t i = (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4;
    return {p[i], p[i + 1], p[i + 2]};
  }

  // Types `text` into component `component` of an input's fields and presses Enter.
  void type(const std::string& property, int component, const std::string& text) {
    auto* field = dynamic_cast<Gtk::Entry*>(window_->inspector().field(property, component));
    ASSERT_NE(field, nullptr) << property;
    field->grab_focus();
    field->select_region(0, -1);
    fxtest::TypeText(top(), text);
    fxtest::SendKey(top(), GDK_KEY_Return);
    fxtest::PumpEvents();
  }

  std::string dir_;
  std::unique_ptr<StudioWindow> window_;
};

TEST_F(StudioKeysWindow, TheKeyButtonAndTypingKeyAColourAtThePlayHead) {
  StudioWindow& w = *window_;
  ASSERT_TRUE(w.selectElement("square"));
  w.scrubTo(0);
  fxtest::PumpEvents();
  Gtk::Button* key = w.inspector().keyButton("centercol");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->get_label(), "◇");
  EXPECT_EQ(w.inspector().keyButton("blendmode"), nullptr);  // an enum has no keys
  key->grab_focus();
  fxtest::SendKey(top(), GDK_KEY_Return);
  fxtest::PumpEvents();

  // The curve comes right before the square, which reads it.
  const auto& elements = w.project().text().elements();
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[1].type, "rgbaspline");
  EXPECT_EQ(elements[1].name, "square_centercol");
  EXPECT_EQ(elements[2].set("centercol")->source.value_or(""), "square_centercol.output");
  EXPECT_EQ(w.inspector().keyButton("centercol")->get_label(), "◆");

  // At 2 s typing keys the colour there; typing again changes that key.
  w.scrubTo(2);
  fxtest::PumpEvents();
  type("centercol", 2, "1");  // 1 0 1 1: a new key
  type("centercol", 0, "0");  // 0 0 1 1: the same key changed
  EXPECT_EQ(w.project().valueText(1, "data"), "KEY 0 1 0 0 1 0 0 0\nKEY 2 0 0 1 1 0 0 0");
  EXPECT_EQ(w.selectedElement(), 2);
  EXPECT_EQ(centreAt(0), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(centreAt(2), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(w.inspector().keyButton("centercol")->get_label(), "◆");

  // Undo takes the last change back: the key at 2 s is magenta again.
  fxtest::SendKey(top(), GDK_KEY_z, GDK_CONTROL_MASK);
  fxtest::PumpEvents();
  EXPECT_EQ(centreAt(2), (std::array<int, 3>{255, 0, 255}));
}

// The square reads its colour from a curve that comes after it (the previous frame's value: at
// the player's first frame, none). Moving the source before it from the Graph page fixes the
// order.
TEST_F(StudioKeysWindow, TheGraphPageMovesALateSourceBeforeItsReader) {
  const char late[] = R"(<demo>
  <context type="openglrender" name="screen">
    <set property="clear" value="all"/>
    <effect type="rectangle" name="square">
      <set property="width" value="0.5"/>
      <set property="height" value="0.5"/>
      <set property="softness" value="0"/>
      <set property="centercol" source="tint.output"/>
    </effect>
    <effect type="rgbaspline" name="tint">
      <set property="data" value="KEY 0 1 0 0 1 0 0 0"/>
    </effect>
  </context>
</demo>
)";
  StudioWindow& w = *window_;
  std::string error;
  std::ofstream(dir_ + "/late.qap", std::ios::binary) << late;
  ASSERT_TRUE(w.openDocument(dir_ + "/late.qap", error)) << error;
  w.showPage(StudioWindow::kGraphPage);
  GraphPage& page = w.graphPage();
  fxtest::PumpUntil([&] { return page.area().get_realized(); });
  ASSERT_EQ(page.layout().links().size(), 1u);
  EXPECT_TRUE(page.layout().links()[0].late);

  // A click on the square's box selects it; the action is offered for it.
  const GraphBox& box = page.layout().boxes()[1];
  EXPECT_FALSE(page.moveButton().get_sensitive());
  fxtest::SendMouse(GTK_WIDGET(page.area().gobj()), GDK_BUTTON_PRESS, box.x + 10, box.y + 10);
  fxtest::PumpEvents();
  EXPECT_EQ(w.selectedElement(), 1);
  EXPECT_EQ(w.shownPage(), StudioWindow::kGraphPage);
  ASSERT_TRUE(page.moveButton().get_sensitive());
  page.moveButton().grab_focus();
  fxtest::SendKey(top(), GDK_KEY_Return);
  fxtest::PumpEvents();

  const auto& elements = w.project().text().elements();
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[1].name, "tint");
  EXPECT_EQ(elements[2].name, "square");
  EXPECT_FALSE(page.layout().links()[0].late);
  EXPECT_FALSE(page.moveButton().get_sensitive());
  EXPECT_EQ(w.selectedElement(), 2);  // the square stays selected
  EXPECT_EQ(centreAt(0), (std::array<int, 3>{255, 0, 0}));
}

// The square's width is keyed (0 s and 2 s); on the time line its row has one key row. A key
// mark dragged by the pointer lands on the nearest beat, keeping where the pointer took it; the
// drag is one undo step; Ctrl+C and Ctrl+V copy a key to the play head; Delete removes the
// selected key.
TEST_F(StudioKeysWindow, KeyMarksOnTheTimeLineDragToBeatsCopyAndDelete) {
  const char keyed[] = R"(<demo>
  <context type="openglrender" name="screen">
    <set property="clear" value="all"/>
    <effect type="spline" name="size">
      <set property="data" value="KEY 0 0.5 0 0 0 KEY 2 0.25 0 0 0"/>
    </effect>
    <effect type="rectangle" name="square">
      <set property="width" source="size.output"/>
      <set property="height" value="0.5"/>
    </effect>
  </context>
</demo>
)";
  StudioWindow& w = *window_;
  std::string error;
  std::ofstream(dir_ + "/keyed.qap", std::ios::binary) << keyed;
  ASSERT_TRUE(w.openDocument(dir_ + "/keyed.qap", error)) << error;
  w.showPage(StudioWindow::kTimelinePage);
  TimelineView& view = w.timelineView();
  fxtest::PumpUntil([&] { return view.get_allocated_width() > 300; });
  view.layout().setView(0, 40);  // 40 pixels a second; beats every 0.5 s (120 a minute)
  const TimelineLayout& l = view.layout();
  ASSERT_EQ(view.keyRows().rows().size(), 1u);
  EXPECT_EQ(view.keyRows().rows()[0].input, "width");
  EXPECT_EQ(l.keyRowsOf(2), 1);
  ASSERT_GE(l.visibleRowOf(2), 0);
  // The middle of the key row (edits may scroll the rows).
  double y = 0;
  auto findRow = [&] {
    y = l.keyRowTop(l.visibleRowOf(2), 0) + TimelineLayout::kKeyRowHeight / 2.0;
  };
  findRow();
  GtkWidget* area = GTK_WIDGET(view.gobj());
  auto data = [&] { return w.project().valueText(1, "data"); };

  // Grabbed 3 px right of the mark at 2 s and let go 0.85 s later: 2.85 s, on the beat at 3 s
  // (the mark does not jump to the pointer, which is at 2.925 s).
  fxtest::SendMouse(area, GDK_BUTTON_PRESS, l.xOf(2) + 3, y);
  fxtest::SendMouse(area, GDK_MOTION_NOTIFY, l.xOf(2.5) + 3, y);
  fxtest::SendMouse(area, GDK_MOTION_NOTIFY, l.xOf(2.85) + 3, y);
  fxtest::SendMouse(area, GDK_BUTTON_RELEASE, l.xOf(2.85) + 3, y);
  fxtest::PumpEvents();
  EXPECT_EQ(data(), "KEY 0 0.5 0 0 0\nKEY 3 0.25 0 0 0");
  ASSERT_EQ(view.keyRows().selection().size(), 1u);  // the moved mark stays selected
  EXPECT_EQ(view.keyRows().selection()[0].key, 1);
  fxtest::SendKey(top(), GDK_KEY_z, GDK_CONTROL_MASK);
  fxtest::PumpEvents();
  EXPECT_EQ(data(), "KEY 0 0.5 0 0 0 KEY 2 0.25 0 0 0");  // one undo step: the text as it was
  fxtest::SendKey(top(), GDK_KEY_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  fxtest::PumpEvents();
  ASSERT_EQ(data(), "KEY 0 0.5 0 0 0\nKEY 3 0.25 0 0 0");

  // The key at 0 s copied to the play head at 1.5 s (undo selected the curve, which shows the
  // curve page).
  w.showPage(StudioWindow::kTimelinePage);
  fxtest::PumpEvents();
  findRow();
  fxtest::SendMouse(area, GDK_BUTTON_PRESS, l.xOf(0) + 1, y);
  fxtest::SendMouse(area, GDK_BUTTON_RELEASE, l.xOf(0) + 1, y);
  fxtest::PumpEvents();
  ASSERT_EQ(view.keyRows().selection().size(), 1u);
  fxtest::SendKey(top(), GDK_KEY_c, GDK_CONTROL_MASK);
  w.scrubTo(1.5);
  fxtest::SendKey(top(), GDK_KEY_v, GDK_CONTROL_MASK);
  fxtest::PumpEvents();
  EXPECT_EQ(data(), "KEY 0 0.5 0 0 0\nKEY 1.5 0.5 0 0 0\nKEY 3 0.25 0 0 0");
  EXPECT_EQ(w.project().text().elements().size(), 3u);  // no element was pasted

  // Delete removes the selected (pasted) key and nothing else; the element stays.
  fxtest::SendKey(top(), GDK_KEY_Delete);
  fxtest::PumpEvents();
  EXPECT_EQ(data(), "KEY 0 0.5 0 0 0\nKEY 3 0.25 0 0 0");
  EXPECT_EQ(w.project().text().elements().size(), 3u);

  // Shift drags freely: the key at 3 s to 3.3 s.
  findRow();
  fxtest::SendMouse(area, GDK_BUTTON_PRESS, l.xOf(3), y);
  fxtest::SendMouse(area, GDK_MOTION_NOTIFY, l.xOf(3.3), y, GDK_SHIFT_MASK);
  fxtest::SendMouse(area, GDK_BUTTON_RELEASE, l.xOf(3.3), y, GDK_SHIFT_MASK);
  fxtest::PumpEvents();
  EXPECT_EQ(data(), "KEY 0 0.5 0 0 0\nKEY 3.3 0.25 0 0 0");

  // Both marks selected (Ctrl-click adds the one at 0 s): Delete is refused, since a curve keeps
  // one key, and the element is not removed either.
  findRow();
  fxtest::SendMouse(area, GDK_BUTTON_PRESS, l.xOf(0) + 1, y, GDK_CONTROL_MASK);
  fxtest::SendMouse(area, GDK_BUTTON_RELEASE, l.xOf(0) + 1, y, GDK_CONTROL_MASK);
  ASSERT_EQ(view.keyRows().selection().size(), 2u);
  fxtest::SendKey(top(), GDK_KEY_Delete);
  fxtest::PumpEvents();
  EXPECT_EQ(data(), "KEY 0 0.5 0 0 0\nKEY 3.3 0.25 0 0 0");
  EXPECT_EQ(w.project().text().elements().size(), 3u);
  EXPECT_EQ(view.keyRows().selection().size(), 2u);
}

}  // namespace
}  // namespace studio
