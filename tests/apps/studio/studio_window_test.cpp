// The studio's window with the real engine and plug-ins under Xvfb, driven by GDK events: the
// picture at a scrubbed time, reloading a changed document (keeping the time), typos in the
// document as load errors with nothing lost, rebuilt plug-ins, the curve editor and Save, and the
// authoring widgets: dragging a bar's end, typing into the inspector, picking from the
// catalogue, undo with Ctrl+Z, and the questions before losing edits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "apps/studio/studio_window.h"
#include "vintra/fxengine.h"
#include "libs/scene/writer.h"
#include "plugins/mainfx/splines/spline_effects/spline_effects.h"
#include "tests/support/xvfb_session.h"
#include "tests/support/test_files.h"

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
    <!-- the square's size -->
    <effect type="rectangle" name="square" start="0" end="20">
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
      if (entry.path().extension() == ".so")
        fs::copy_file(entry.path(), dir_ + "/effects/" + entry.path().filename().string());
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
    o.startDirectory = dir_;
    o.dataDirectory = dir_;
    o.pluginDirectory = dir_ + "/effects";
    o.width = 160;
    o.height = 120;
    testing::internal::CaptureStdout();
    window_ = std::make_unique<StudioWindow>(o);
    EXPECT_TRUE(fxtest::PumpUntil(
        [&] { return window_->documentLoaded() || !window_->errorText().empty(); }));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(window_->errorText(), "");
    return *window_;
  }

  // Two polls: a change is taken once it has stayed the same over two polls.
  void poll() {
    testing::internal::CaptureStdout();
    window_->checkFiles();
    window_->checkFiles();
    fxtest::PumpEvents();
    testing::internal::GetCapturedStdout();
  }

  // The colour at the middle of the picture.
  std::array<int, 3> centre() {
    int w = 0, h = 0;
    std::vector<uint8_t> p = window_->readPicture(w, h);
    if (p.empty()) return {-1, -1, -1};
    const size_t i =
        (static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 4;
    return {p[i], p[i + 1], p[i + 2]};
  }

  GtkWidget* top() { return GTK_WIDGET(window_->gobj()); }

  std::string dir_, path_;
  std::unique_ptr<StudioWindow> window_;
};

MATCHER_P3(Colour, r, g, b, "") {
  return std::abs(arg[0] - r) <= 3 && std::abs(arg[1] - g) <= 3 && std::abs(arg[2] - b) <= 3;
}

TEST_F(StudioWindowTest, ScrubbingShowsThePictureAtThatTime) {
  StudioWindow& w = open();
  struct Case {
    double time;
    int r, g, b;
  };
  for (const Case& c :
       {Case{0, 255, 0, 0}, Case{10, 0, 0, 255}, Case{5, 128, 0, 128}, Case{2.5, 191, 0, 64}}) {
    w.scrubTo(c.time);
    EXPECT_EQ(w.currentTime(), c.time);
    EXPECT_THAT(centre(), Colour(c.r, c.g, c.b)) << "at " << c.time << " s";
  }
  // The time line lists the elements, nested in their context.
  const auto& rows = w.timelineView().layout().rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].label, "openglrender 'screen'");
  EXPECT_TRUE(rows[0].context);
  EXPECT_EQ(rows[1].depth, 1);
  EXPECT_EQ(rows[2].end, 20);
  EXPECT_EQ(w.get_title(), "doc.qap - studio");
  // The window fits a 1024x768 screen.
  int width = 0, height = 0;
  w.get_size(width, height);
  EXPECT_LE(width, 1024);
  EXPECT_LE(height, 740);
  Gtk::Requisition least, natural;
  w.get_preferred_size(least, natural);
  EXPECT_LE(least.width, 1024);
  EXPECT_LE(least.height, 740);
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
  EXPECT_NE(w.errorText().find("doc.qap:9: "), std::string::npos) << w.errorText();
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

// A shader file the document names is watched as the document is: a change shows at once, a
// shader that does not compile shows its file and line, and the last good picture stays.
TEST_F(StudioWindowTest, ReloadsAChangedShaderFileAndKeepsTheLastGoodPicture) {
  const std::string shader = dir_ + "/tint.glsl";
  auto writeShader = [&](const char* colour) {
    std::ofstream(shader + ".new") << "void mainImage(out vec4 c, in vec2 f) {\n  c = " << colour
                                   << ";\n}\n";
    fs::rename(shader + ".new", shader);
  };
  writeShader("vec4(1.0, 0.0, 1.0, 1.0)");
  write(R"(<demo>
  <context type="openglrender" name="screen">
    <effect type="glslpaint" name="paint">
      <set property="file" value=")" + shader + R"("/>
    </effect>
  </context>
</demo>
)");
  StudioWindow& w = open();
  EXPECT_THAT(centre(), Colour(255, 0, 255));

  writeShader("vec4(0.0, 1.0, 0.0, 1.0)");
  poll();
  EXPECT_EQ(w.errorText(), "");
  EXPECT_THAT(centre(), Colour(0, 255, 0));

  writeShader("vec3(1.0)");  // a vec3 where a vec4 goes
  poll();
  EXPECT_NE(w.errorText().find("glslpaint 'paint': init failed: " + shader + ":2: "),
            std::string::npos)
      << w.errorText();
  EXPECT_THAT(centre(), Colour(0, 255, 0));

  writeShader("vec4(0.0, 0.0, 1.0, 1.0)");
  poll();
  EXPECT_EQ(w.errorText(), "");
  EXPECT_THAT(centre(), Colour(0, 0, 255));
}

// The two faults that end the player are load errors in the studio: the message with its line,
// the last good document on screen, and unsaved edits still there.
TEST_F(StudioWindowTest, ATypoIsALoadErrorAndLosesNothing) {
  StudioWindow& w = open();
  std::string error;
  ASSERT_TRUE(w.setValue("square", "width", "1.5", error)) << error;  // an edit not saved
  w.scrubTo(10);

  std::string formula = Document();
  formula.replace(
      formula.find("<!-- the square's size -->"), 26,
      "<effect type=\"expression\" name=\"wave\">\n      <set property=\"expression\">sin(t*2</set>\n    </effect>");
  write(formula);
  poll();
  // Unsaved edits: the window asks before it reloads.
  ASSERT_TRUE(w.changedOnDisk().get_visible());
  w.changedOnDisk().response(1);  // reload it
  fxtest::PumpEvents();
  EXPECT_THAT(w.errorText(),
              testing::HasSubstr("doc.qap:8: expression 'wave': formula 'sin(t*2' does not parse"));
  EXPECT_THAT(centre(), Colour(0, 0, 255));
  EXPECT_EQ(w.project().valueText(2, "width"), "1.5");  // the edit is still there
  EXPECT_EQ(w.get_title(), "*doc.qap - studio");

  // A scene file with a chunk of an unknown type.
  scenefile::ChunkWriter chunk;
  chunk.begin(0x5A5A5A5A);  // "ZZZZ"
  chunk.end();
  const std::vector<uint8_t> bytes = chunk.take();
  std::ofstream(dir_ + "/bad.q3d", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  std::string scene = Document();
  scene.replace(
      scene.find("</demo>"), 7,
      "  <context type=\"q3dscene\" name=\"stage\">\n    <set property=\"scene\" value=\"" + dir_ +
          "/bad.q3d\"/>\n  </context>\n</demo>");
  write(scene);
  poll();
  if (w.changedOnDisk().get_visible()) w.changedOnDisk().response(1);
  fxtest::PumpEvents();
  EXPECT_THAT(w.errorText(), testing::HasSubstr("doc.qap:16: q3dscene 'stage': scene file " + dir_ +
                                                "/bad.q3d: Unknown CHUNK 'ZZZZ' found, aborting"));
  EXPECT_THAT(centre(), Colour(0, 0, 255));
  EXPECT_EQ(w.project().valueText(2, "width"), "1.5");
  // One bad picture, which ends the player with a document error: a load error naming the file.
  std::ofstream(dir_ + "/bad.png", std::ios::binary) << "\x89PNG\r\n\x1a\n not a picture";
  std::string picture = Document();
  picture.replace(
      picture.find("  </context>"), 0,
      "    <effect type=\"image\" name=\"photo\">\n      <set property=\"image\" value=\"" + dir_ +
          "/bad.png\"/>\n    </effect>\n");
  write(picture);
  poll();
  if (w.changedOnDisk().get_visible()) w.changedOnDisk().response(1);
  fxtest::PumpEvents();
  EXPECT_THAT(w.errorText(), testing::HasSubstr("cannot read image '" + dir_ + "/bad.png': "));
  EXPECT_THAT(centre(), Colour(0, 0, 255));
  EXPECT_EQ(w.project().valueText(2, "width"), "1.5");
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

TEST_F(StudioWindowTest, CurveEditsAreUndoableAndSaved) {
  StudioWindow& w = open();
  ASSERT_TRUE(w.selectElement("tint"));
  ASSERT_TRUE(w.editorOpen());
  // Delete the first key (none selected) with the editor's Delete button: blue from 0 s on.
  GtkWidget* del = nullptr;
  std::function<void(GtkWidget*)> find = [&](GtkWidget* wd) {
    if (std::string(gtk_widget_get_name(wd)) == "control-1003") del = wd;
    if (GTK_IS_CONTAINER(wd))
      gtk_container_foreach(
          GTK_CONTAINER(wd),
          [](GtkWidget* c, gpointer f) { (*static_cast<std::function<void(GtkWidget*)>*>(f))(c); },
          &find);
  };
  find(GTK_WIDGET(w.editorHost().gobj()));
  ASSERT_NE(del, nullptr);
  gtk_button_clicked(GTK_BUTTON(del));
  w.syncCurve();
  w.scrubTo(0);
  EXPECT_THAT(centre(), Colour(0, 0, 255));
  ASSERT_NE(w.project().history().nextUndo(), nullptr);
  EXPECT_EQ(w.project().history().nextUndo()->label, "Edit the curve of rgbaspline 'tint'");

  // Undone: red again at 0 s; made again: blue.
  std::string error;
  ASSERT_TRUE(w.undo(error)) << error;
  EXPECT_THAT(centre(), Colour(255, 0, 0));
  EXPECT_TRUE(w.editorOpen());  // on the effect of the document loaded again
  ASSERT_TRUE(w.redo(error)) << error;
  EXPECT_THAT(centre(), Colour(0, 0, 255));

  ASSERT_TRUE(w.save("", error)) << error;
  poll();  // our own write is not taken for an outside change
  EXPECT_EQ(w.statusText(), "Saved " + path_);
  EXPECT_EQ(w.get_title(), "doc.qap - studio");

  // Only the curve's text changed in the file.
  const std::string saved = fxtest::ReadFile(path_);
  std::string expected = Document();
  const size_t data = expected.find("KEY 0 1 0 0");
  expected.replace(
      data, expected.find("</set>", data) - data,
      "KEY 10.000000 0.000000 0.000000 1.000000 1.000000 0.000000 0.000000 0.000000\n");
  EXPECT_EQ(saved, expected);
  window_.reset();
  fxtest::PumpEvents();
  StudioWindow& again = open();
  const std::vector<ElementRow> rows = again.session().elements();
  ASSERT_EQ(rows.size(), 3u);
  const auto* tint =
      static_cast<mainfx::QSpline*>(reinterpret_cast<fx::EffectBase*>(rows[1].element.effect));
  ASSERT_NE(tint->curve->first, nullptr);
  EXPECT_EQ(tint->curve->first->time, 10.0f);
  EXPECT_EQ(tint->curve->first->next, nullptr);
}

// ---- The authoring widgets, with events as GDK delivers them ----

TEST_F(StudioWindowTest, DraggingABarsEndChangesItsTimesOnTheBeat) {
  StudioWindow& w = open();
  TimelineView& view = w.timelineView();
  fxtest::PumpUntil([&] { return view.get_allocated_width() > 300; });
  view.layout().setView(0, 20);  // 20 pixels a second
  const TimelineLayout& l = view.layout();
  const int row = l.visibleRowOf(2);  // the square, 0 to 20 s
  ASSERT_GE(row, 0);
  const double y = l.rowTop(row) + TimelineLayout::kRowHeight / 2.0;
  GtkWidget* area = GTK_WIDGET(view.gobj());
  fxtest::SendMouse(area, GDK_BUTTON_PRESS, l.xOf(20) - 1, y);
  fxtest::SendMouse(area, GDK_MOTION_NOTIFY, l.xOf(16.1), y);
  fxtest::SendMouse(area, GDK_BUTTON_RELEASE, l.xOf(16.1), y);
  fxtest::PumpEvents();
  // On the beat grid (120 a minute): 16.1 s snaps to 16 s.
  EXPECT_EQ(w.project().text().elements()[2].end.value_or(""), "16");
  FxeElement e;
  ASSERT_EQ(fxe_element(w.session().document(), 2, &e), 1);
  EXPECT_EQ(e.end, 16.0f);  // the running document follows at once
  EXPECT_EQ(w.selectedElement(), 2);
  w.scrubTo(17);
  EXPECT_THAT(centre(), Colour(0, 0, 0));  // the square has ended

  // Ctrl+Z takes it back.
  fxtest::SendKey(top(), GDK_KEY_z, GDK_CONTROL_MASK);
  fxtest::PumpEvents();
  EXPECT_EQ(w.project().text().elements()[2].end.value_or(""), "20");
  EXPECT_THAT(centre(), Colour(0, 0, 255));
  EXPECT_EQ(fxtest::ReadFile(path_), Document());
  EXPECT_EQ(w.get_title(), "doc.qap - studio");  // back to the saved state
  fxtest::SendKey(top(), GDK_KEY_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  fxtest::PumpEvents();
  EXPECT_EQ(w.project().text().elements()[2].end.value_or(""), "16");
}

// Selecting a spline effect brings its curve editor's page to the front: at once when selected by
// name (--run, the inspector's links), and when the mouse button lets go when picked in the time
// line, so that a drag of its bar goes on to its end.
TEST_F(StudioWindowTest, SelectingASplineBringsTheCurvePageForward) {
  StudioWindow& w = open();
  EXPECT_EQ(w.shownPage(), StudioWindow::kTimelinePage);
  std::string error;
  ASSERT_TRUE(w.select("square", error)) << error;
  EXPECT_EQ(w.shownPage(), StudioWindow::kTimelinePage);  // not a spline
  ASSERT_TRUE(w.select("tint", error)) << error;
  EXPECT_TRUE(w.editorOpen());
  EXPECT_EQ(w.shownPage(), StudioWindow::kCurvePage);
  w.showPage(StudioWindow::kTimelinePage);
  ASSERT_TRUE(w.select("#1", error)) << error;  // the spline selected already: the page stays
  EXPECT_EQ(w.shownPage(), StudioWindow::kTimelinePage);

  TimelineView& view = w.timelineView();
  fxtest::PumpUntil([&] { return view.get_allocated_width() > 300; });
  view.layout().setView(0, 20);  // 20 pixels a second
  const TimelineLayout& l = view.layout();
  const double y = l.rowTop(l.visibleRowOf(1)) + TimelineLayout::kRowHeight / 2.0;
  GtkWidget* area = GTK_WIDGET(view.gobj());
  struct Gesture {
    const char* what;
    double from, to;
  };
  for (const Gesture& g : {Gesture{"a click on its label", 40, 40},
                           Gesture{"a drag of its bar", l.xOf(5), l.xOf(8)}}) {
    ASSERT_TRUE(w.select("square", error)) << error;
    w.showPage(StudioWindow::kTimelinePage);
    fxtest::SendMouse(area, GDK_BUTTON_PRESS, g.from, y);
    EXPECT_EQ(w.selectedElement(), 1) << g.what;
    EXPECT_EQ(w.shownPage(), StudioWindow::kTimelinePage) << g.what;
    fxtest::SendMouse(area, GDK_MOTION_NOTIFY, g.to, y);
    fxtest::SendMouse(area, GDK_BUTTON_RELEASE, g.to, y);
    fxtest::PumpEvents();
    EXPECT_EQ(w.shownPage(), StudioWindow::kCurvePage) << g.what;
    EXPECT_TRUE(w.editorOpen()) << g.what;
  }
  // The drag was not cut short: the spline starts 3 s later (on the beat grid).
  EXPECT_EQ(w.project().text().elements()[1].start.value_or(""), "3");
}

TEST_F(StudioWindowTest, TypingIntoTheInspectorChangesThePictureAtOnce) {
  StudioWindow& w = open();
  ASSERT_TRUE(w.selectElement("square"));
  w.scrubTo(10);
  fxtest::PumpEvents();
  auto* width = dynamic_cast<Gtk::Entry*>(w.inspector().field("width"));
  ASSERT_NE(width, nullptr);
  width->grab_focus();
  width->select_region(0, -1);
  fxtest::TypeText(top(), "0.1");
  fxtest::SendKey(top(), GDK_KEY_Return);
  fxtest::PumpEvents();
  EXPECT_EQ(w.project().valueText(2, "width"), "0.1");
  EXPECT_THAT(centre(), Colour(0, 0, 255));
  int pw = 0, ph = 0;
  const std::vector<uint8_t> p = w.readPicture(pw, ph);
  // A tenth of the width: a pixel a quarter in from the left is black now.
  const size_t left = (size_t(ph / 2) * size_t(pw) + size_t(pw / 4)) * 4;
  EXPECT_EQ(p[left + 2], 0);
  // A value the engine refuses shows its message under the field and changes nothing.
  width->grab_focus();
  width->select_region(0, -1);
  fxtest::TypeText(top(), "wide");
  fxtest::SendKey(top(), GDK_KEY_Return);
  fxtest::PumpEvents();
  EXPECT_THAT(w.inspector().message("width"), testing::HasSubstr("'wide' is not a number"));
  EXPECT_EQ(w.project().valueText(2, "width"), "0.1");
}

TEST_F(StudioWindowTest, TheCatalogueAddsAnElementAndRefusesOneThatDoesNotFit) {
  StudioWindow& w = open();
  ASSERT_TRUE(w.selectElement("square"));
  // The dialog runs its own loop: the steps go in from a timer.
  int stage = 0;
  std::string seen;
  auto interact = Glib::signal_timeout().connect(
      [&] {
        Gtk::Dialog* dialog = nullptr;
        for (Gtk::Window* t : Gtk::Window::list_toplevels())
          if (t->get_title() == "Add an element" && t->get_visible())
            dialog = dynamic_cast<Gtk::Dialog*>(t);
        if (!dialog) return true;
        auto* list =
            GTK_TREE_VIEW(fxtest::FindWidget(GTK_WIDGET(dialog->gobj()), GTK_TYPE_TREE_VIEW));
        auto* search =
            GTK_ENTRY(fxtest::FindWidget(GTK_WIDGET(dialog->gobj()), GTK_TYPE_SEARCH_ENTRY));
        if (stage == 2) {
          // The refusal of the first pick shows in the dialog.
          std::function<void(GtkWidget*)> labels = [&](GtkWidget* wd) {
            if (GTK_IS_LABEL(wd) &&
                std::string(gtk_label_get_text(GTK_LABEL(wd))).find("cannot be placed") !=
                    std::string::npos)
              seen = gtk_label_get_text(GTK_LABEL(wd));
            if (GTK_IS_CONTAINER(wd))
              gtk_container_foreach(
                  GTK_CONTAINER(wd),
                  [](GtkWidget* c, gpointer f) {
                    (*static_cast<std::function<void(GtkWidget*)>*>(f))(c);
                  },
                  &labels);
          };
          labels(GTK_WIDGET(dialog->gobj()));
        }
        if (stage == 0 || stage == 2) {
          gtk_entry_set_text(search, stage == 0 ? "q3deffects" : "oval");
          ++stage;
          return true;
        }
        // The search has filtered the list: pick the type's row and press Add.
        const char* wanted = stage == 1 ? "q3deffects" : "oval";
        GtkTreeModel* model = gtk_tree_view_get_model(list);
        GtkTreeIter it;
        bool found = false;
        for (bool more = gtk_tree_model_get_iter_first(model, &it); more && !found;
             more = gtk_tree_model_iter_next(model, &it)) {
          gchar* type = nullptr;
          gtk_tree_model_get(model, &it, 0, &type, -1);
          found = type && std::string(type) == wanted;
          g_free(type);
          if (found) gtk_tree_selection_select_iter(gtk_tree_view_get_selection(list), &it);
        }
        if (!found) return true;
        if (stage == 3) {
          // Named: the name field is the dialog's only plain entry after the search.
          GList* kids = nullptr;
          std::function<void(GtkWidget*)> collect = [&](GtkWidget* wd) {
            if (GTK_IS_ENTRY(wd) && !GTK_IS_SEARCH_ENTRY(wd)) kids = g_list_append(kids, wd);
            if (GTK_IS_CONTAINER(wd))
              gtk_container_foreach(
                  GTK_CONTAINER(wd),
                  [](GtkWidget* c, gpointer f) {
                    (*static_cast<std::function<void(GtkWidget*)>*>(f))(c);
                  },
                  &collect);
          };
          collect(GTK_WIDGET(dialog->gobj()));
          if (kids) gtk_entry_set_text(GTK_ENTRY(kids->data), "dot");
          g_list_free(kids);
        }
        dialog->response(Gtk::RESPONSE_OK);
        ++stage;
        return stage < 4;
      },
      50);
  // A q3deffects does not fit in the openglrender context: refused with the engine's message, and
  // the dialog stays open for another pick.
  testing::internal::CaptureStdout();
  fxtest::SendKey(top(), GDK_KEY_Insert);
  testing::internal::GetCapturedStdout();
  interact.disconnect();
  EXPECT_EQ(stage, 4);
  EXPECT_THAT(
      seen, testing::HasSubstr("doc.qap:15: q3deffects cannot be placed in openglrender 'screen'"));
  const auto& elements = w.project().text().elements();
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_EQ(elements[3].label(), "oval 'dot'");
  EXPECT_EQ(elements[3].parent, 0);
  EXPECT_THAT(w.statusText(), testing::HasSubstr("Added oval 'dot'"));
  EXPECT_NE(w.project().history().nextUndo(), nullptr);
}

TEST_F(StudioWindowTest, ClosingWithUnsavedEditsAsksFirst) {
  StudioWindow& w = open();
  std::string error;
  ASSERT_TRUE(w.setValue("square", "height", "0.25", error)) << error;
  w.requestClose(true);
  fxtest::PumpEvents();
  ASSERT_NE(w.closeQuestion(), nullptr);
  EXPECT_TRUE(w.get_visible());
  w.closeQuestion()->response(Gtk::RESPONSE_CANCEL);
  fxtest::PumpEvents();
  EXPECT_TRUE(w.get_visible());
  w.requestClose(true);
  fxtest::PumpEvents();
  w.closeQuestion()->response(Gtk::RESPONSE_OK);  // Save, then close
  fxtest::PumpEvents();
  EXPECT_FALSE(w.get_visible());
  EXPECT_NE(fxtest::ReadFile(path_).find("<set property=\"height\" value=\"0.25\"/>"),
            std::string::npos);
}

// ---- Time ranges, the length, the selection and the clipboard ----

// An open end has a handle at the view's right edge: dragged in, the element gets an end (on the
// beat). ] and [ end and start the selected element at the play head; the fields above the
// inspector take seconds, a bar and beat, and "open".
TEST_F(StudioWindowTest, GivingAnElementAnEndWithTheHandleTheKeysAndTheFields) {
  StudioWindow& w = open();
  TimelineView& view = w.timelineView();
  fxtest::PumpUntil([&] { return view.get_allocated_width() > 300; });
  view.layout().setView(0, 20);  // 20 pixels a second
  const TimelineLayout& l = view.layout();
  const double y = l.rowTop(l.visibleRowOf(1)) + TimelineLayout::kRowHeight / 2.0;  // the tint
  ASSERT_FALSE(w.project().text().elements()[1].end.has_value());
  GtkWidget* area = GTK_WIDGET(view.gobj());
  fxtest::SendMouse(area, GDK_BUTTON_PRESS, l.width() - 3, y);
  fxtest::SendMouse(area, GDK_MOTION_NOTIFY, l.xOf(8.1), y);
  fxtest::SendMouse(area, GDK_BUTTON_RELEASE, l.xOf(8.1), y);
  fxtest::PumpEvents();
  EXPECT_EQ(w.project().text().elements()[1].end.value_or("open"), "8");
  FxeElement e;
  ASSERT_EQ(fxe_element(w.session().document(), 1, &e), 1);
  EXPECT_EQ(e.end, 8.0f);
  EXPECT_EQ(w.timeFields().endField().get_text(), "8");

  // The square (0 to 20 s) ends at the play head, off the beat grid, and starts at another.
  std::string error;
  ASSERT_TRUE(w.select("square", error)) << error;
  w.scrubTo(12.3);
  fxtest::SendKey(top(), GDK_KEY_bracketright);
  w.scrubTo(2);
  fxtest::SendKey(top(), GDK_KEY_bracketleft);
  fxtest::PumpEvents();
  EXPECT_EQ(w.project().text().elements()[2].end.value_or("open"), "12.3");
  EXPECT_EQ(w.project().text().elements()[2].start.value_or(""), "2");
  w.scrubTo(13);
  EXPECT_THAT(centre(), Colour(0, 0, 0));  // ended

  // Typed: a bar and beat (bar 3 is 4 s at 120 beats a minute), then no end.
  struct Typed {
    Gtk::Entry* field;
    const char* text;
    const char* start;
    const char* end;
  };
  for (const Typed& t : {Typed{&w.timeFields().startField(), "bar 3.1", "4", "12.3"},
                         Typed{&w.timeFields().endField(), "open", "4", "open"}}) {
    t.field->grab_focus();
    t.field->select_region(0, -1);
    fxtest::TypeText(top(), t.text);
    fxtest::SendKey(top(), GDK_KEY_Return);
    fxtest::PumpEvents();
    EXPECT_EQ(w.project().text().elements()[2].start.value_or("0"), t.start) << t.text;
    EXPECT_EQ(w.project().text().elements()[2].end.value_or("open"), t.end) << t.text;
  }
  // An end before the start is refused with its message; nothing changes.
  w.timeFields().endField().grab_focus();
  w.timeFields().endField().select_region(0, -1);
  fxtest::TypeText(top(), "1");
  fxtest::SendKey(top(), GDK_KEY_Return);
  fxtest::PumpEvents();
  EXPECT_THAT(w.timeFields().message(), testing::HasSubstr("the end must come after the start"));
  EXPECT_FALSE(w.project().text().elements()[2].end.has_value());
}

// The children of a context that starts late are drawn from its start: they run only while it
// does. A drag of the cut start begins where it is drawn.
TEST_F(StudioWindowTest, ChildBarsAreDrawnWithinTheirContextsSpan) {
  std::string late = Document();
  const std::string screen = "name=\"screen\"";
  late.replace(late.find(screen), screen.size(), screen + " start=\"4\" end=\"30\"");
  write(late);
  StudioWindow& w = open();
  const auto& rows = w.timelineView().layout().rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].start, 0);  // as written
  EXPECT_EQ(rows[1].shownStart, 4);
  EXPECT_EQ(rows[1].shownEnd, 30);  // open, cut by the context
  EXPECT_EQ(rows[2].shownEnd, 20);
}

// Ctrl+click picks two rows; Ctrl+C copies them as document text; a click on another context and
// Ctrl+V paste them into it with new names, the link between them following; one undo takes the
// paste back. A click on empty time line selects nothing.
TEST_F(StudioWindowTest, CopyTwoElementsAndPasteThemIntoAnotherContext) {
  write(R"(<demo>
  <context type="openglrender" name="screen">
    <set property="clear" value="all"/>
    <effect type="expression" name="grow">
      <set property="expression">0.2+t*0.1</set>
    </effect>
    <effect type="oval" name="ball" end="5">
      <set property="width" source="grow.value"/>
    </effect>
  </context>
  <context type="openglrender" name="overlay">
    <set property="clear" value="none"/>
  </context>
</demo>
)");
  StudioWindow& w = open();
  TimelineView& view = w.timelineView();
  fxtest::PumpUntil([&] { return view.get_allocated_width() > 300; });
  const TimelineLayout& l = view.layout();
  GtkWidget* area = GTK_WIDGET(view.gobj());
  auto click = [&](int element, guint state) {
    const double y = l.rowTop(l.visibleRowOf(element)) + TimelineLayout::kRowHeight / 2.0;
    fxtest::SendMouse(area, GDK_BUTTON_PRESS, 60, y, state);  // on the label
    fxtest::SendMouse(area, GDK_BUTTON_RELEASE, 60, y, state);
    fxtest::PumpEvents();
  };
  click(1, 0);
  click(2, GDK_CONTROL_MASK);
  EXPECT_EQ(w.selection(), (std::vector<int>{1, 2}));
  fxtest::SendKey(top(), GDK_KEY_c, GDK_CONTROL_MASK);
  fxtest::PumpEvents();
  EXPECT_THAT(w.copiedText(), testing::StartsWith("<effect type=\"expression\" name=\"grow\">"));
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), w.copiedText());

  // A click on the empty time line below the rows selects nothing.
  fxtest::SendMouse(area, GDK_BUTTON_PRESS, l.xOf(1), l.height() - 4);
  fxtest::SendMouse(area, GDK_BUTTON_RELEASE, l.xOf(1), l.height() - 4);
  fxtest::PumpEvents();
  EXPECT_EQ(w.selection(), std::vector<int>{});

  click(3, 0);  // the overlay context
  fxtest::SendKey(top(), GDK_KEY_v, GDK_CONTROL_MASK);
  fxtest::PumpEvents();
  const auto& elements = w.project().text().elements();
  ASSERT_EQ(elements.size(), 6u) << w.errorText();
  EXPECT_EQ(elements[4].label(), "expression 'grow2'");
  EXPECT_EQ(elements[5].label(), "oval 'ball2'");
  EXPECT_EQ(elements[4].parent, 3);
  EXPECT_EQ(elements[5].parent, 3);
  ASSERT_NE(elements[5].set("width"), nullptr);
  EXPECT_EQ(elements[5].set("width")->source.value_or(""), "grow2.value");
  EXPECT_EQ(elements[5].end.value_or(""), "5");
  EXPECT_EQ(elements[2].set("width")->source.value_or(""), "grow.value");  // the original
  EXPECT_EQ(fxe_element_count(w.session().document()), 6);  // the running document has them
  EXPECT_EQ(w.selection(), (std::vector<int>{4, 5}));       // the pasted ones are selected
  EXPECT_EQ(w.statusText(), "Pasted grow2, ball2");

  // Delete takes both away as one edit; one undo brings them back.
  fxtest::SendKey(top(), GDK_KEY_Delete);
  fxtest::PumpEvents();
  EXPECT_EQ(w.project().text().elements().size(), 4u);
  fxtest::SendKey(top(), GDK_KEY_z, GDK_CONTROL_MASK);
  fxtest::PumpEvents();
  EXPECT_EQ(w.project().text().elements().size(), 6u);
  fxtest::SendKey(top(), GDK_KEY_z, GDK_CONTROL_MASK);  // and the paste
  fxtest::PumpEvents();
  EXPECT_EQ(w.project().text().elements().size(), 4u);
}

// The end marker is dragged on the ruler (on the beat) and written on the document's root; a
// refusal's message goes at the next success, and the banner lies over the picture without
// moving it.
TEST_F(StudioWindowTest, TheEndMarkerAndMessagesThatGo) {
  StudioWindow& w = open();
  EXPECT_EQ(w.documentLength(), 180);
  std::string error;
  ASSERT_TRUE(w.setDocumentLength(10.0, error)) << error;
  EXPECT_NE(w.project().text().text().find("<demo length=\"10\">"), std::string::npos);
  TimelineView& view = w.timelineView();
  fxtest::PumpUntil([&] { return view.get_allocated_width() > 300; });
  view.layout().setView(0, 20);
  const TimelineLayout& l = view.layout();
  GtkWidget* area = GTK_WIDGET(view.gobj());
  fxtest::SendMouse(area, GDK_BUTTON_PRESS, l.xOf(10), 20);
  fxtest::SendMouse(area, GDK_MOTION_NOTIFY, l.xOf(12.1), 20);
  fxtest::SendMouse(area, GDK_BUTTON_RELEASE, l.xOf(12.1), 20);
  fxtest::PumpEvents();
  EXPECT_EQ(w.documentLength(), 12);
  EXPECT_NE(w.project().text().text().find("<demo length=\"12\">"), std::string::npos);
  fxtest::SendKey(top(), GDK_KEY_z, GDK_CONTROL_MASK);
  fxtest::PumpEvents();
  EXPECT_EQ(w.documentLength(), 10);

  GtkWidget* picture = fxtest::FindWidget(top(), GTK_TYPE_GL_AREA);
  ASSERT_NE(picture, nullptr);
  GtkAllocation before, during;
  gtk_widget_get_allocation(picture, &before);
  EXPECT_FALSE(w.setValue("square", "width", "wide", error));
  fxtest::PumpEvents();
  EXPECT_THAT(w.errorText(), testing::HasSubstr("'wide' is not a number"));
  EXPECT_THAT(w.statusText(), testing::StartsWith("Refused: "));
  gtk_widget_get_allocation(picture, &during);
  EXPECT_EQ(during.y, before.y);
  EXPECT_EQ(during.height, before.height);
  ASSERT_TRUE(w.setTiming("square", 1, 3, error)) << error;
  EXPECT_EQ(w.errorText(), "");
  EXPECT_THAT(w.statusText(), testing::StartsWith("rectangle 'square' from 1 s to 3 s"));
}

// A key text that does not read as written is a load error naming the element, the key and where
// reading stopped; the last good document stays.
TEST_F(StudioWindowTest, AKeyTextThatDoesNotParseIsALoadError) {
  StudioWindow& w = open();
  std::string glued = Document();
  glued.replace(glued.find("0 0 0 KEY 10"), 12, "0 0 0KEY 10");
  write(glued);
  poll();
  EXPECT_THAT(w.errorText(),
              testing::HasSubstr("doc.qap:4: rgbaspline 'tint': init failed: key text: key 1: "
                                 "'0KEY' is not a number, at '0KEY 10 0 0 1 1 0 0 0'"));
  w.scrubTo(10);
  EXPECT_THAT(centre(), Colour(0, 0, 255));  // the last good document
}

// With a context selected, "At the top level" puts a new context after the last top-level
// element; a search that leaves one type picks it, and Enter in the name field adds it.
TEST_F(StudioWindowTest, TheCatalogueAddsAtTheTopLevelWithEnter) {
  StudioWindow& w = open();
  ASSERT_TRUE(w.selectElement("screen"));
  int rows = -1, waits = 0;
  bool picked = false, done = false;
  auto interact = Glib::signal_timeout().connect(
      [&] {
        Gtk::Dialog* dialog = nullptr;
        for (Gtk::Window* t : Gtk::Window::list_toplevels())
          if (t->get_title() == "Add an element" && t->get_visible())
            dialog = dynamic_cast<Gtk::Dialog*>(t);
        if (!dialog) return true;
        GtkWidget* root = GTK_WIDGET(dialog->gobj());
        auto* list = GTK_TREE_VIEW(fxtest::FindWidget(root, GTK_TYPE_TREE_VIEW));
        auto* search = GTK_ENTRY(fxtest::FindWidget(root, GTK_TYPE_SEARCH_ENTRY));
        if (rows < 0) {
          gtk_entry_set_text(search, "effects to the screen");
          rows = 0;
          return true;
        }
        // The search entry reports a change after a short pause.
        rows = gtk_tree_model_iter_n_children(gtk_tree_view_get_model(list), nullptr);
        if (rows != 1 && ++waits < 40) return true;
        GtkTreeIter it;
        GtkTreeModel* model = nullptr;
        picked = gtk_tree_selection_get_selected(gtk_tree_view_get_selection(list), &model, &it);
        gtk_toggle_button_set_active(
            GTK_TOGGLE_BUTTON(fxtest::FindWidget(root, GTK_TYPE_CHECK_BUTTON)), TRUE);
        // The name field: the plain entry after the search.
        GtkWidget* name = nullptr;
        std::function<void(GtkWidget*)> find = [&](GtkWidget* wd) {
          if (GTK_IS_ENTRY(wd) && !GTK_IS_SEARCH_ENTRY(wd)) name = wd;
          if (GTK_IS_CONTAINER(wd))
            gtk_container_foreach(
                GTK_CONTAINER(wd),
                [](GtkWidget* c, gpointer f) {
                  (*static_cast<std::function<void(GtkWidget*)>*>(f))(c);
                },
                &find);
        };
        find(root);
        if (!name) return true;
        gtk_entry_set_text(GTK_ENTRY(name), "later");
        gtk_widget_activate(name);  // Enter
        done = true;
        return false;
      },
      50);
  fxtest::SendKey(top(), GDK_KEY_Insert);
  interact.disconnect();
  ASSERT_TRUE(done);
  EXPECT_EQ(rows, 1);
  EXPECT_TRUE(picked);
  const auto& elements = w.project().text().elements();
  ASSERT_EQ(elements.size(), 4u) << w.errorText();
  EXPECT_EQ(elements[3].label(), "openglrender 'later'");
  EXPECT_EQ(elements[3].parent, -1);
}

}  // namespace
}  // namespace studio
