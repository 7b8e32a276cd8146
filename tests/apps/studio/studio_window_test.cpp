// The studio's window with the real engine and plug-ins under Xvfb: the picture at a scrubbed time,
// reloading a changed document (keeping the time), keeping the last good picture when the document
// breaks, reloading rebuilt plug-ins, and saving curves edited in the editor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/studio/studio_window.h"
#include "engine/fxengine.h"
#include "plugins/mainfx/animation/spline_effects.h"
#include "tests/support/xvfb_session.h"

namespace studio {
namespace {

namespace fs = std::filesystem;

// A square in the middle whose colour runs linearly from red at 0 s to `to` at 10 s.
std::string Document(const char* to = "0 0 1 1") {
  return std::string(R"(<demo>
  <context type="openglrender" name="screen">
    <set property="clear" value="all"/>
    <effect type="rgbaspline" name="tint">
      <set property="type" value="linear"/>
      <set property="data">KEY 0 1 0 0 1 0 0 0 KEY 10 )") +
         to + R"( 0 0 0</set>
    </effect>
    <effect type="rectangle" name="square">
      <set property="width" value="0.5"/>
      <set property="height" value="0.5"/>
      <set property="softness" value="0"/>
      <set property="centercol" source="tint.output"/>
    </effect>
  </context>
</demo>
)";
}

class StudioWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fxtest::GtkOnXvfb()) GTEST_SKIP() << fxtest::XvfbProblem();
    char pattern[] = "/tmp/studio-window-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // A private plug-in directory, so that "rebuilding" a plug-in touches nothing else.
    fs::create_directories(dir_ + "/effects");
    for (const auto& entry : fs::directory_iterator(FX_PLUGIN_DIR)) {
      if (entry.path().extension() == ".so") fs::copy_file(entry.path(), dir_ + "/effects/" + entry.path().filename().string());
    }
    path_ = dir_ + "/doc.qap";
    write(Document());
  }
  void TearDown() override {
    window_.reset();
    fxtest::PumpEvents();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void write(const std::string& text) {
    const std::string temporary = path_ + ".new";
    std::ofstream(temporary, std::ios::binary) << text;
    fs::rename(temporary, path_);
  }

  StudioWindow& open() {
    StudioOptions o;
    o.document = path_;
    o.pluginDirectory = dir_ + "/effects";
    o.width = 160;
    o.height = 120;
    testing::internal::CaptureStdout();
    window_ = std::make_unique<StudioWindow>(o);
    EXPECT_TRUE(fxtest::PumpUntil([&] { return window_->session().document() || !window_->errorText().empty(); }));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(window_->errorText(), "");
    return *window_;
  }

  // Two polls: a change is taken once it has stayed the same over two polls.
  void poll() {
    testing::internal::CaptureStdout();
    window_->checkFiles();
    window_->checkFiles();
    testing::internal::GetCapturedStdout();
  }

  // The colour at the middle of the picture.
  std::array<int, 3> centre() {
    int w = 0, h = 0;
    std::vector<uint8_t> p = window_->readPicture(w, h);
    if (p.empty()) return {-1, -1, -1};
    const size_t i = (static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 4;
    return {p[i], p[i + 1], p[i + 2]};
  }

  std::string dir_, path_;
  std::unique_ptr<StudioWindow> window_;
};

MATCHER_P3(Colour, r, g, b, "") { return std::abs(arg[0] - r) <= 3 && std::abs(arg[1] - g) <= 3 && std::abs(arg[2] - b) <= 3; }

TEST_F(StudioWindowTest, ScrubbingShowsThePictureAtThatTime) {
  StudioWindow& w = open();
  struct Case {
    double time;
    int r, g, b;
  };
  for (const Case& c : {Case{0, 255, 0, 0}, Case{10, 0, 0, 255}, Case{5, 128, 0, 128}, Case{2.5, 191, 0, 64}}) {
    w.scrubTo(c.time);
    EXPECT_EQ(w.currentTime(), c.time);
    EXPECT_THAT(centre(), Colour(c.r, c.g, c.b)) << "at " << c.time << " s";
  }
  // The tree lists the elements, nested in their context.
  const std::vector<ElementRow> rows = w.session().elements();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].type, "openglrender");
  EXPECT_TRUE(rows[0].context);
  EXPECT_EQ(rows[1].name, "tint");
  EXPECT_EQ(rows[1].depth, 1);
  EXPECT_EQ(rows[1].line, 4);
  EXPECT_EQ(rows[2].type, "rectangle");
  EXPECT_EQ(w.tree().get_model()->children().size(), 1u);
}

TEST_F(StudioWindowTest, ReloadsAChangedDocumentAtTheSameTimeAndKeepsTheLastGoodOne) {
  StudioWindow& w = open();
  w.scrubTo(10);
  EXPECT_THAT(centre(), Colour(0, 0, 255));

  write(Document("0 1 0 1"));  // now green at 10 s
  poll();
  EXPECT_EQ(w.currentTime(), 10.0);
  EXPECT_THAT(centre(), Colour(0, 255, 0));
  EXPECT_EQ(w.errorText(), "");

  // A broken document: its message with the line, and the last good picture stays.
  std::string broken = Document("1 1 1 1");
  broken.replace(broken.find("rectangle"), 9, "rectangel");
  write(broken);
  poll();
  EXPECT_NE(w.errorText().find("doc.qap:8: "), std::string::npos) << w.errorText();
  EXPECT_NE(w.errorText().find("rectangel"), std::string::npos) << w.errorText();
  EXPECT_THAT(centre(), Colour(0, 255, 0));
  w.scrubTo(0);
  EXPECT_THAT(centre(), Colour(255, 0, 0));  // still a live document

  // Mended: loaded, the message gone.
  write(Document("1 1 1 1"));
  poll();
  EXPECT_EQ(w.errorText(), "");
  w.scrubTo(10);
  EXPECT_THAT(centre(), Colour(255, 255, 255));
}

TEST_F(StudioWindowTest, ReloadsRebuiltPluginsAndKeepsTheOldOnesWhenTheyFail) {
  StudioWindow& w = open();
  ASSERT_TRUE(w.selectElement("tint"));
  EXPECT_TRUE(w.editorOpen());
  w.scrubTo(10);

  // "Rebuilt": a new file in place of the old one.
  const std::string plugin = dir_ + "/effects/mainfx.so";
  fs::copy_file(std::string(FX_PLUGIN_DIR) + "/mainfx.so", plugin + ".new");
  fs::rename(plugin + ".new", plugin);
  poll();
  EXPECT_EQ(w.statusText(), "Reloaded the rebuilt plug-ins");
  EXPECT_EQ(w.errorText(), "");
  EXPECT_TRUE(w.editorOpen());  // the editor opened again on the new effect
  EXPECT_EQ(w.currentTime(), 10.0);
  EXPECT_THAT(centre(), Colour(0, 0, 255));

  // A broken build: reported, and the loaded plug-ins and document stay.
  std::ofstream(plugin + ".new", std::ios::binary) << "not a shared object";
  fs::rename(plugin + ".new", plugin);
  poll();
  EXPECT_NE(w.errorText().find("PLUGIN ERROR"), std::string::npos) << w.errorText();
  EXPECT_NE(w.errorText().find(dir_ + "/effects/mainfx.so"), std::string::npos) << w.errorText();
  EXPECT_THAT(centre(), Colour(0, 0, 255));
}

TEST_F(StudioWindowTest, SavesTheCurveEditedInTheEditor) {
  StudioWindow& w = open();
  ASSERT_TRUE(w.selectElement("tint"));
  ASSERT_TRUE(w.editorOpen());
  // Delete the first key (none selected) with the editor's Delete button: blue from 0 s on.
  GtkWidget* del = nullptr;
  std::function<void(GtkWidget*)> find = [&](GtkWidget* wd) {
    if (std::string(gtk_widget_get_name(wd)) == "control-1003") del = wd;
    if (GTK_IS_CONTAINER(wd)) gtk_container_foreach(GTK_CONTAINER(wd), [](GtkWidget* c, gpointer f) {
        (*static_cast<std::function<void(GtkWidget*)>*>(f))(c);
      }, &find);
  };
  find(GTK_WIDGET(w.editorHost().gobj()));
  ASSERT_NE(del, nullptr);
  gtk_button_clicked(GTK_BUTTON(del));
  w.scrubTo(0);
  EXPECT_THAT(centre(), Colour(0, 0, 255));

  ASSERT_TRUE(w.save()) << w.errorText();
  poll();  // our own write is not taken for an outside change
  EXPECT_EQ(w.statusText(), "Saved " + path_);

  // The saved key text reads in to the same curve.
  std::ifstream in(path_);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved.find("KEY 0.000000"), std::string::npos) << saved;
  EXPECT_NE(saved.find("KEY 10.000000 0.000000 0.000000 1.000000 1.000000"), std::string::npos) << saved;
  window_.reset();  // closes the editor and unloads
  fxtest::PumpEvents();
  write(saved);
  StudioWindow& again = open();
  const std::vector<ElementRow> rows = again.session().elements();
  ASSERT_EQ(rows.size(), 3u);
  const auto* tint = static_cast<mainfx::QSpline*>(reinterpret_cast<fx::EffectBase*>(rows[1].element.effect));
  ASSERT_NE(tint->curve->first, nullptr);
  EXPECT_EQ(tint->curve->first->time, 10.0f);
  EXPECT_EQ(tint->curve->first->next, nullptr);
  EXPECT_EQ(tint->curve->first->values[2], 1.0f);
  again.scrubTo(3);
  EXPECT_THAT(centre(), Colour(0, 0, 255));
}

}  // namespace
}  // namespace studio
