// The editor window through the plug-in's exports, under Xvfb: qedCreate puts it into a host
// container, synthesized mouse events edit the effect's curve, the bar's fields take typed values,
// and qedDispose gives the container back as it was.
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <functional>

#include "editor_test_fixture.h"
#include "tests/support/xvfb_session.h"

namespace editortest {
namespace {

struct HostWindow {
  GtkWidget* window;
  GtkWidget* box;
  GtkWidget* label;
  GtkWidget* button;
  HostWindow() {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 500);
    box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    label = gtk_label_new("host content");
    button = gtk_button_new_with_label("hidden");
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, TRUE, 7);
    gtk_box_pack_end(GTK_BOX(box), button, TRUE, FALSE, 3);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);
    gtk_widget_hide(button);
    fxtest::PumpUntil([&] { return gtk_widget_get_mapped(label); });
  }
  ~HostWindow() { gtk_widget_destroy(window); }
  struct Packing {
    GtkWidget* child;
    gboolean expand, fill, visible;
    guint padding;
    GtkPackType pack;
    int position;
    bool operator==(const Packing&) const = default;
  };
  std::vector<Packing> packing() const {
    std::vector<Packing> p;
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    for (GList* l = children; l; l = l->next) {
      Packing k{GTK_WIDGET(l->data), FALSE, FALSE, gtk_widget_get_visible(GTK_WIDGET(l->data)), 0,
                GTK_PACK_START,      0};
      gtk_box_query_child_packing(GTK_BOX(box), k.child, &k.expand, &k.fill, &k.padding, &k.pack);
      gtk_container_child_get(GTK_CONTAINER(box), k.child, "position", &k.position, nullptr);
      p.push_back(k);
    }
    g_list_free(children);
    return p;
  }
};

GtkWidget* NamedControl(GtkWidget* root, const std::string& name) {
  if (gtk_widget_get_name(root) == name) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* l = children; l && !found; l = l->next)
    found = NamedControl(GTK_WIDGET(l->data), name);
  g_list_free(children);
  return found;
}

// The window's plot geometry, as the editor computes it from its drawing area.
PlotRect PlotOf(GtkWidget* area) {
  PlotRect r{0, mainfx::editor::kBarHeight, gtk_widget_get_allocated_width(area),
             gtk_widget_get_allocated_height(area)};
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(area)));
  for (GList* l = children; l; l = l->next) {
    if (!GTK_IS_SCROLLBAR(l->data)) continue;
    if (gtk_orientable_get_orientation(GTK_ORIENTABLE(l->data)) == GTK_ORIENTATION_VERTICAL)
      r.right -= gtk_widget_get_allocated_width(GTK_WIDGET(l->data));
    else
      r.bottom -= gtk_widget_get_allocated_height(GTK_WIDGET(l->data));
  }
  g_list_free(children);
  return r;
}

class EditorWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!fxtest::GtkOnXvfb()) GTEST_SKIP() << fxtest::XvfbProblem();
  }
};

TEST_F(EditorWindow, MouseEditsReachTheEffectAndDisposeGivesTheHostBack) {
  HostWindow host;
  const auto packingBefore = host.packing();
  SplineEffect s("spline", "KEY 0 0 0 0 0  KEY 4 4 0 0 0  KEY 8 -2 0 0 0  KEY 10 0 0 0 0", 0);
  s.effect()->editorTimeRange = 10;
  s.effect()->editorValueRange = 12;
  fxtest::PluginLibrary& lib = fxtest::Mainfx();
  QedEditor* editor = lib.edCreate(host.box, "Spline", s.handle());
  ASSERT_NE(editor, nullptr);

  // The editor alone fills the host.
  GList* children = gtk_container_get_children(GTK_CONTAINER(host.box));
  ASSERT_EQ(g_list_length(children), 1u);
  GtkWidget* top = GTK_WIDGET(children->data);
  g_list_free(children);
  GtkWidget* area = fxtest::FindWidget(top, GTK_TYPE_DRAWING_AREA);
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(fxtest::PumpUntil(
      [&] { return gtk_widget_get_mapped(area) && gtk_widget_get_allocated_height(area) > 200; }));
  fxtest::PumpEvents();

  // The same model the window draws with, to find where the handles are.
  const PlotRect plot = PlotOf(area);
  OpenModel m(s.effect());
  {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, plot.right, plot.bottom);
    cairo_t* cr = cairo_create(surface);
    m.model.draw(cr, plot);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  auto handle = [&](float time, float value) {
    mainfx::editor::EditKey k;
    k.time = time;
    return std::pair{m.model.handleX(k), m.model.handleY(value, plot)};
  };

  // Select key 1 and drag it up by 2 value units and right by half a second.
  auto [x1, y1] = handle(4, 4);
  EXPECT_TRUE(fxtest::SendMouse(area, GDK_BUTTON_PRESS, x1, y1));
  auto [x2, y2] = handle(4.5f, 6);
  EXPECT_TRUE(fxtest::SendMouse(area, GDK_MOTION_NOTIFY, x2, y2));
  EXPECT_TRUE(fxtest::SendMouse(area, GDK_BUTTON_RELEASE, x2, y2));
  std::vector<KeyValues> keys = CurveKeys(s.effect());
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_NEAR(keys[1].time, 4.5f, 0.1f);
  EXPECT_NEAR(keys[1].values[0], 6.0f, 0.1f);
  // The bar shows the dragged key.
  GtkWidget* knotTime = NamedControl(top, "control-1005");
  GtkWidget* knotValue = NamedControl(top, "control-1008");
  ASSERT_NE(knotTime, nullptr);
  ASSERT_NE(knotValue, nullptr);
  EXPECT_NEAR(std::stof(gtk_entry_get_text(GTK_ENTRY(knotTime))), keys[1].time, 1e-4);

  // Typed values: an empty field or a text that is not a number leaves the key; a number moves it.
  for (const char* text : {"", "abc", "2.5"}) {
    gtk_entry_set_text(GTK_ENTRY(knotValue), text);
    EXPECT_EQ(CurveKeys(s.effect())[1].values[0], text[0] == '2' ? 2.5f : keys[1].values[0])
        << "'" << text << "'";
  }
  EXPECT_TRUE(gtk_style_context_has_class(gtk_widget_get_style_context(knotValue), "refused") ==
              FALSE);
  gtk_entry_set_text(GTK_ENTRY(knotValue), "x");
  EXPECT_TRUE(gtk_style_context_has_class(gtk_widget_get_style_context(knotValue), "refused"));

  // Click on the curve between keys 2 and 3 and release: a key there, on the curve.
  const float t = 9.0f;
  const float onCurve = vio_spline_evaluate(s.effect()->curve, t)[0];
  auto [x3, y3] = handle(t, onCurve);
  EXPECT_TRUE(fxtest::SendMouse(area, GDK_BUTTON_PRESS, x3 + 1, y3));
  EXPECT_TRUE(fxtest::SendMouse(area, GDK_BUTTON_RELEASE, x3 + 1, y3));
  keys = CurveKeys(s.effect());
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_NEAR(keys[3].time, t, 0.1f);
  EXPECT_NEAR(keys[3].values[0], vio_spline_evaluate(s.effect()->curve, keys[3].time)[0], 1e-5);

  // Select key 2 (time 8) and press Delete.
  auto [x4, y4] = handle(8, -2);
  EXPECT_TRUE(fxtest::SendMouse(area, GDK_BUTTON_PRESS, x4, y4));
  EXPECT_TRUE(fxtest::SendMouse(area, GDK_BUTTON_RELEASE, x4, y4));
  GtkWidget* del = NamedControl(top, "control-1003");
  ASSERT_NE(del, nullptr);
  gtk_button_clicked(GTK_BUTTON(del));
  keys = CurveKeys(s.effect());
  ASSERT_EQ(keys.size(), 4u);
  for (const KeyValues& k : keys) EXPECT_NE(k.time, 8.0f);

  // The loop list switches the effect's loop mode; the scale field its view.
  GtkWidget* loop = NamedControl(top, "control-1022");
  ASSERT_NE(loop, nullptr);
  gtk_combo_box_set_active(GTK_COMBO_BOX(loop), 1);  // sorted: None, PingPong, Restart
  EXPECT_EQ(s.effect()->loopMode, 2);
  gtk_entry_set_text(GTK_ENTRY(NamedControl(top, "control-1012")), "16");

  EXPECT_EQ(lib.edDispose(editor), 1);
  fxtest::PumpEvents();
  EXPECT_EQ(host.packing(), packingBefore);
  EXPECT_FLOAT_EQ(s.effect()->editorTimeRange, 16.0f);  // the view is kept for the next editor
  EXPECT_FLOAT_EQ(s.effect()->editorValueRange, 12.0f);
}

// The bar's words are drawn with the fonts the package depends on (fonts-liberation): a character
// they lack would show as a box where no other font has it. Its step arrows are icons of the theme
// that GTK depends on, and each steps its value.
TEST_F(EditorWindow, TheBarDrawsWithGlyphsThePackageHasAndItsArrowsStep) {
  PangoFontMap* fonts = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(fonts);
  PangoFontDescription* wanted = pango_font_description_from_string("Liberation Sans 8");
  PangoFont* liberation = pango_font_map_load_font(fonts, context, wanted);
  ASSERT_NE(liberation, nullptr);
  PangoFontDescription* loaded = pango_font_describe(liberation);
  if (std::string(pango_font_description_get_family(loaded)) != "Liberation Sans")
    GTEST_SKIP() << "Liberation Sans is not installed (Debian package fonts-liberation)";

  HostWindow host;
  SplineEffect s("spline", "KEY 0 0 0 0 0  KEY 4 4 0 0 0", 0);
  s.effect()->editorTimeRange = 10;
  fxtest::PluginLibrary& lib = fxtest::Mainfx();
  QedEditor* editor = lib.edCreate(host.box, "Spline", s.handle());
  ASSERT_NE(editor, nullptr);
  GList* children = gtk_container_get_children(GTK_CONTAINER(host.box));
  GtkWidget* top = GTK_WIDGET(children->data);
  g_list_free(children);
  ASSERT_TRUE(fxtest::PumpUntil([&] { return gtk_widget_get_mapped(top); }));

  std::vector<std::string> words;
  std::vector<GtkImage*> images;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
    if (GTK_IS_LABEL(w)) words.push_back(gtk_label_get_text(GTK_LABEL(w)));
    if (GTK_IS_IMAGE(w)) images.push_back(GTK_IMAGE(w));
    if (GTK_IS_CONTAINER(w))
      gtk_container_forall(
          GTK_CONTAINER(w),
          [](GtkWidget* c, gpointer f) { (*static_cast<std::function<void(GtkWidget*)>*>(f))(c); },
          &walk);
  };
  walk(top);
  for (const char* word : {"Delete", "YA ", "TA ", "Knot", "Scale", "Loop", "DragAll"})
    EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << word;
  for (const std::string& word : words)
    for (const gchar* c = word.c_str(); *c; c = g_utf8_next_char(c))
      EXPECT_TRUE(pango_font_has_char(liberation, g_utf8_get_char(c)))
          << "'" << word << "': U+" << std::hex << g_utf8_get_char(c)
          << " is not in Liberation Sans";

  // Six pairs of arrows, each an icon that the theme has at the size it is drawn.
  ASSERT_EQ(images.size(), 12u);
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  for (GtkImage* image : images) {
    const gchar* name = nullptr;
    gtk_image_get_icon_name(image, &name, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(std::string(name) == "pan-up-symbolic" || std::string(name) == "pan-down-symbolic")
        << name;
    GError* error = nullptr;
    GdkPixbuf* icon = gtk_icon_theme_load_icon(theme, name, gtk_image_get_pixel_size(image),
                                               GTK_ICON_LOOKUP_FORCE_SIZE, &error);
    EXPECT_NE(icon, nullptr) << name << ": " << (error ? error->message : "");
    if (icon) g_object_unref(icon);
    if (error) g_error_free(error);
    // Drawn inside its button, which fits in half a field's height.
    GtkWidget* button = gtk_widget_get_parent(GTK_WIDGET(image));
    EXPECT_LE(gtk_widget_get_allocated_height(GTK_WIDGET(image)),
              gtk_widget_get_allocated_height(button))
        << name;
  }

  // The time range's arrows: up widens the view a second, down narrows it back.
  GtkWidget* arrows = NamedControl(top, "control-1014");
  GtkWidget* range = NamedControl(top, "control-1012");
  ASSERT_NE(arrows, nullptr);
  ASSERT_NE(range, nullptr);
  GList* buttons = gtk_container_get_children(GTK_CONTAINER(arrows));
  ASSERT_EQ(g_list_length(buttons), 2u);
  gtk_button_clicked(GTK_BUTTON(buttons->data));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(range)), "11");
  gtk_button_clicked(GTK_BUTTON(buttons->next->data));
  gtk_button_clicked(GTK_BUTTON(buttons->next->data));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(range)), "9");
  g_list_free(buttons);

  EXPECT_EQ(lib.edDispose(editor), 1);
  fxtest::PumpEvents();
  pango_font_description_free(loaded);
  pango_font_description_free(wanted);
  g_object_unref(liberation);
  g_object_unref(context);
}

TEST_F(EditorWindow, OnlyTheThreeSplineTypesOpenAnEditor) {
  HostWindow host;
  SplineEffect s("vectorspline", "KEY 0 0 0 0 0 0 0", 1);
  fxtest::PluginLibrary& lib = fxtest::Mainfx();
  for (const char* type : {"oval", "quaternionspline", "vectorsplinehistory", ""})
    EXPECT_EQ(lib.edCreate(host.box, type, s.handle()), nullptr) << type;
  EXPECT_EQ(lib.edCreate(host.box, "vectorspline", nullptr), nullptr);
  EXPECT_EQ(lib.edCreate(nullptr, "vectorspline", s.handle()), nullptr);
  EXPECT_EQ(lib.edMessage(1, 2, 3), 0);
  EXPECT_EQ(lib.edDispose(nullptr), 1);
  // The extra pack keeps its trivial editor exports.
  fxtest::PluginLibrary& more = fxtest::Morefx();
  EXPECT_EQ(more.edCreate(host.box, "vectorspline", s.handle()), nullptr);
  EXPECT_EQ(more.edMessage(0, 0, 0), 0);
  EXPECT_EQ(more.edDispose(nullptr), 1);
  EXPECT_EQ(host.packing().size(), 2u);
}

}  // namespace
}  // namespace editortest
