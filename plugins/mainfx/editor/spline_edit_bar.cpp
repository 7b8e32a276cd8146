// The curve editor's bar of controls; see spline_edit_bar.h.
#include "spline_edit_bar.h"

#include <charconv>
#include <cmath>

namespace mainfx::editor {

namespace {

// Dialog units of the template's 8-point face, in pixels.
constexpr double kUnitX = 1.5, kUnitY = 1.625;
constexpr const char* kNotANumber = "Please enter a number.";
constexpr const char* kUpIcon = "pan-up-symbolic";
constexpr const char* kDownIcon = "pan-down-symbolic";
constexpr int kArrowPixels = 8;  // two arrows, one over the other, in a field's height

// Small controls, so that the bar fits the 24-pixel strip.
constexpr const char* kCss =
    "* { font-size: 8pt; min-height: 0; min-width: 0; }"
    "entry { padding: 0 2px; }"
    "button { padding: 0 1px; }"
    "combobox button { padding: 0 2px; }"
    "combobox arrow { min-height: 0; min-width: 8px; }"
    "entry.refused { background-color: #ffd0d0; }";

// Gives the shortest text that reads back as the same float, such as "2.5" or "11", whatever the
// locale. The exact round trip matters because readFields reads the other fields back too when one
// changes. to_chars writes no terminating zero, so the end comes from r.ptr.
std::string NumberText(float v) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

// A whole text as a number in the C locale (blanks around it allowed).
bool ParseNumber(const std::string& text, float& v) {
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && (*b == ' ' || *b == '\t')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
  // from_chars does not accept a leading plus sign.
  if (b < e && *b == '+') ++b;
  float parsed = 0;
  const auto r = std::from_chars(b, e, parsed);
  // The number must reach the end of the text, so "2.5x" is refused. from_chars also reads "inf"
  // and "nan", which isfinite keeps out. v is written only after all checks pass.
  if (r.ec != std::errc() || r.ptr != e || b == e || !std::isfinite(parsed)) return false;
  v = parsed;
  return true;
}

// The provider on every widget of the bar, internal ones (a list's button) included.
void ApplyCss(GtkWidget* w, gpointer css) {
  // A provider added to one style context does not reach the widget's children, hence the walk
  // through the whole tree.
  gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  if (GTK_IS_CONTAINER(w)) gtk_container_forall(GTK_CONTAINER(w), &ApplyCss, css);
}

}  // namespace

// Positions and sizes here are in dialog units, which place turns into pixels. Each signal handler
// stores the new value before it calls out, since the receiver reads it from values. Naming and
// styling come last because they cover just the widgets that exist by then.
SplineEditBar::SplineEditBar(Handlers handlers) : handlers_(std::move(handlers)) {
  css_ = Gtk::CssProvider::create();
  css_->load_from_data(kCss);

  button(kDeleteButton, "Delete", 0, 0, 28);
  button(kFitValuesButton, "YA ", 29, 0, 16);
  button(kFitTimeButton, "TA ", 46, 0, 16);
  auto label = [this](const char* text, int x, int y, int width, int height) {
    auto* l = new Gtk::Label(text);
    owned_.emplace_back(l);
    l->set_xalign(0);
    place(*l, x, y, width, height);
  };
  label("Knot", 67, 2, 16, 8);
  field(kKnotTimeField, &values.knotTime, 89, 0, 41);
  arrowsAt(kKnotTimeArrows, 130, 0, 11);
  field(kKnotValueField, &values.knotValue, 143, 0, 40);
  arrowsAt(kKnotValueArrows, 185, 0, 11);
  label("Scale", 199, 2, 19, 8);
  field(kTimeRangeField, &values.timeRange, 227, 0, 40);
  arrowsAt(kTimeRangeArrows, 269, 0, 11);
  field(kValueRangeField, &values.valueRange, 283, 0, 40);
  arrowsAt(kValueRangeArrows, 327, 0, 11);
  label("Loop", 349, 2, 17, 8);
  field(kLoopStartField, &values.loopStart, 369, 0, 40);
  arrowsAt(kLoopStartArrows, 409, 0, 10);
  field(kLoopEndField, &values.loopEnd, 419, 0, 40);
  arrowsAt(kLoopEndArrows, 460, 0, 10);

  loopList_ = new Gtk::ComboBoxText();
  owned_.emplace_back(loopList_);
  for (const char* item : {"None", "PingPong", "Restart"}) loopList_->append(item);  // sorted
  place(*loopList_, 474, 0, 48, 14);
  controls_[kLoopModeList] = loopList_;
  loopList_->signal_changed().connect([this] {
    // showValues also changes the active row, and showing_ keeps that from being reported as a
    // choice. A negative row means that nothing is selected, so there is no text to take.
    if (showing_ || loopList_->get_active_row_number() < 0) return;
    values.loopModeText = loopList_->get_active_text();
    if (handlers_.listChosen) handlers_.listChosen(kLoopModeList);
  });

  typeList_ = new Gtk::ComboBoxText();
  owned_.emplace_back(typeList_);
  for (const char* item : {"Hermite", "BSpline", "Linear"}) typeList_->append(item);
  place(*typeList_, 529, 0, 52, 14);
  controls_[kTypeList] = typeList_;
  typeList_->signal_changed().connect([this] {
    if (showing_ || typeList_->get_active_row_number() < 0) return;
    values.typeText = typeList_->get_active_text();
    if (handlers_.listChosen) handlers_.listChosen(kTypeList);
  });

  dragAllCheck_ = new Gtk::CheckButton("DragAll");
  owned_.emplace_back(dragAllCheck_);
  place(*dragAllCheck_, 583, 2, 39, 10);
  controls_[kDragAllCheck] = dragAllCheck_;
  dragAllCheck_->signal_toggled().connect([this] {
    // values.dragAll is not written here; the receiver of the click has to set it and show it.
    if (!showing_ && handlers_.clicked) handlers_.clicked(kDragAllCheck);
  });

  // 622 is the right edge of the last control, 583 + 39. The size comes to 933 by 22 pixels, 22.75
  // being cut to 22, which fits the strip.
  fixed_.set_size_request(static_cast<int>(622 * kUnitX), static_cast<int>(14 * kUnitY));
  nameControls();
  ApplyCss(GTK_WIDGET(fixed_.gobj()), css_->gobj());
}

SplineEditBar::~SplineEditBar() {
  for (auto& w : owned_) {
    // Only widgets placed directly on fixed_ are taken out. The arrow buttons are in owned_ too,
    // but their parent is a box, so the test passes over them.
    if (w->get_parent() == &fixed_) fixed_.remove(*w);
  }
}

void SplineEditBar::place(Gtk::Widget& w, int x, int y, int width, int height) {
  // Fractions are cut off: x = 89 gives 133.5 and so pixel 133, and a width of 41 gives 61.
  fixed_.put(w, static_cast<int>(x * kUnitX), static_cast<int>(y * kUnitY));
  w.set_size_request(static_cast<int>(width * kUnitX), static_cast<int>(height * kUnitY));
}

Gtk::Entry& SplineEditBar::field(int id, float* value, int x, int y, int width) {
  auto* entry = new Gtk::Entry();
  owned_.emplace_back(entry);
  // A size request is only a minimum, and an entry's default width would exceed it; one character
  // lets the requested width decide.
  entry->set_width_chars(1);
  place(*entry, x, y, width, 14);
  controls_[id] = entry;
  // The pointer leads into this bar's own values, so the bar must stay at the same address while
  // the field is in use.
  fields_[id] = Field{entry, value};
  entry->signal_changed().connect([this, id] {
    if (showing_ || fields_[id].entry->get_text().empty())
      return;  // an empty field changes nothing
    // readFields takes in every field, but its result concerns this one alone, so bad text
    // elsewhere does not hold back this change.
    if (readFields(id) && handlers_.fieldChanged) handlers_.fieldChanged(id);
  });
  return *entry;
}

void SplineEditBar::arrowsAt(int id, int x, int y, int width) {
  auto* box = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
  owned_.emplace_back(box);
  for (int delta : {-1, 1}) {
    // Icons of the theme that GTK itself depends on: the fonts at hand may have no small
    // triangles, and a missing glyph shows as a box.
    auto* b = new Gtk::Button();
    owned_.emplace_back(b);
    // The button owns the managed image, while the button itself and its box belong to owned_.
    auto* arrow = Gtk::manage(new Gtk::Image());
    arrow->set_from_icon_name(delta < 0 ? kUpIcon : kDownIcon, Gtk::ICON_SIZE_MENU);
    arrow->set_pixel_size(kArrowPixels);
    b->add(*arrow);
    b->set_relief(Gtk::RELIEF_NONE);
    // A click on an arrow leaves the keyboard focus where it was, for example in the field being
    // typed in.
    b->set_focus_on_click(false);
    b->signal_clicked().connect([this, id, delta] {
      if (handlers_.arrows) handlers_.arrows(id, delta);
    });
    box->pack_start(*b, true, true);
  }
  place(*box, x, y, width, 14);
  controls_[id] = box;
}

Gtk::Button& SplineEditBar::button(int id, const char* text, int x, int y, int width) {
  auto* b = new Gtk::Button(text);
  owned_.emplace_back(b);
  place(*b, x, y, width, 14);
  controls_[id] = b;
  b->signal_clicked().connect([this, id] {
    if (handlers_.clicked) handlers_.clicked(id);
  });
  return *b;
}

void SplineEditBar::showValues() {
  // Setting texts, rows and the check box emits the same signals as user input. Without this flag,
  // showing the values would come back as edits.
  showing_ = true;
  for (auto& [id, f] : fields_) {
    f.entry->set_text(NumberText(*f.value));
    f.entry->get_style_context()->remove_class("refused");
    f.entry->set_tooltip_text("");
  }
  loopList_->set_active_text(values.loopModeText);
  typeList_->set_active_text(values.typeText);
  dragAllCheck_->set_active(values.dragAll);
  showing_ = false;
}

bool SplineEditBar::readFields(int control) {
  bool taken = true;
  for (auto& [id, f] : fields_) {
    // An empty field is skipped and keeps its value and its mark. Text that is not a number also
    // leaves the value alone but marks the field, and it makes the result false only when the
    // field is the one asked about.
    const std::string text = f.entry->get_text();
    if (text.empty()) continue;
    float v;
    if (ParseNumber(text, v)) {
      *f.value = v;
      f.entry->get_style_context()->remove_class("refused");
      f.entry->set_tooltip_text("");
    } else {
      f.entry->get_style_context()->add_class("refused");
      f.entry->set_tooltip_text(kNotANumber);
      if (id == control) taken = false;
    }
  }
  return taken;
}

std::string SplineEditBar::text(int id) const {
  auto it = controls_.find(id);
  if (it == controls_.end()) return "";
  if (auto* e = dynamic_cast<Gtk::Entry*>(it->second)) return e->get_text();
  if (auto* c = dynamic_cast<Gtk::ComboBoxText*>(it->second)) return c->get_active_text();
  // A check button is a Gtk::Button as well, so DragAll gives its label here. An arrow box matches
  // none of the casts and gives an empty text.
  if (auto* b = dynamic_cast<Gtk::Button*>(it->second)) return b->get_label();
  return "";
}

void SplineEditBar::nameControls() {
  // For arrows the name goes to the box, so its two buttons are reached as the box's children, up
  // first.
  for (auto& [id, w] : controls_) w->set_name("control-" + std::to_string(id));
}

Gtk::Widget* SplineEditBar::control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

}  // namespace mainfx::editor
