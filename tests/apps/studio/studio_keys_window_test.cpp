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

}  // namespace
}  // namespace studio
