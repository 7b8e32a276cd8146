// The inspector; see inspector.h.
//
// Sections:
//   1. Rows and their values
//   2. Building the rows
//   3. Editing: typed values, drags, lists, colours, files, texts
#include "inspector.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

#include "libs/formula/formula.h"

namespace studio {

// ---------------------------------------------------------------------------
// 1. Rows and their values
// ---------------------------------------------------------------------------

struct Inspector::Row {
  PropertyInfo info;
  std::string value;                // the effective value text shown
  bool set = false;                 // set in the document
  std::optional<std::string> link;  // "element.output"
  Gtk::Label* name = nullptr;
  Gtk::Label* message = nullptr;
  std::vector<Gtk::Entry*> entries;  // number components, the text or the file name
  Gtk::TextView* text = nullptr;
  Gtk::ComboBoxText* choice = nullptr;
  Gtk::ColorButton* colour = nullptr;
  // Null unless the input was keyable when the row was built.
  Gtk::Button* key = nullptr;  // keys the value at the play head
  KeyState keys;
  bool late = false;  // linked to an element that comes after: the previous frame's value
  // Raised while the program itself writes to the widgets or removes them, so that their handlers
  // do not take this for an edit.
  bool filling = false;
  // A drag in progress.
  bool dragging = false;
  int dragComponent = -1;  // -1: all components of a single number
  double dragX = 0;
  // The numbers at the press. Each motion is computed from these and not from the step before, so
  // rounding does not add up during a drag.
  std::vector<double> dragStart;
  std::string dragOriginal;
};

namespace {

// The count of numbers in a value of this type. 0 means the value is not numeric, and makeEditor
// goes on to a list, a text or a file name.
int Components(const std::string& type) {
  if (type == "float" || type == "int") return 1;
  if (type == "vector") return 3;
  if (type == "rgba" || type == "angleaxis" || type == "quaternion") return 4;
  return 0;
}

// The names follow the order of the numbers in the value text, so angleaxis has its angle first.
// For types of several numbers the list must be as long as Components says, because makeEditor
// indexes it by component.
std::vector<std::string> ComponentNames(const std::string& type) {
  if (type == "vector") return {"x", "y", "z"};
  if (type == "rgba") return {"r", "g", "b", "a"};
  if (type == "angleaxis") return {"angle", "x", "y", "z"};
  if (type == "quaternion") return {"x", "y", "z", "w"};
  return {""};
}

// Splits at white space. Number texts are compared through these lists, so extra spaces between
// numbers do not count as a change.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Gives exactly `count` numbers: a missing word or one that std::stod rejects stays 0, and extra
// words are dropped. For example "1 x 3" with a count of 4 gives 1, 0, 3, 0.
std::vector<double> Numbers(const std::string& text, size_t count) {
  std::vector<double> out(count, 0.0);
  const std::vector<std::string> words = Words(text);
  for (size_t i = 0; i < count && i < words.size(); ++i) {
    try {
      out[i] = std::stod(words[i]);
    } catch (...) {
    }
  }
  return out;
}

// Numbers as a value text: shortest form, up to 6 decimals.
std::string NumberText(double v, bool integer) {
  // lround takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
  if (integer) return std::to_string(long(std::lround(v)));
  char text[48];
  // Six decimals are written first and the zeros at the end are then taken off: 0.500000 becomes
  // 0.5. For 100.000000 the stripping stops at the point, which goes next, so the zeros of 100
  // itself stay.
  std::snprintf(text, sizeof text, "%.6f", v);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A small negative number such as -0.0000001 prints as -0.000000 and would be left as "-0".
  if (s == "-0") s = "0";
  return s;
}

// An empty text hides the label as well, and message() takes a hidden label to mean that there is
// no error.
void SetError(Gtk::Label* label, const std::string& text) {
  label->set_text(text);
  label->set_visible(!text.empty());
}

// A field's text applies when the field loses the focus (and, for a one-line field, on Enter).
void ApplyOnLeave(Gtk::Widget& field, const std::function<void()>& apply) {
  // Returning false lets GTK go on with its own focus-out handling of the field.
  field.signal_focus_out_event().connect([apply](GdkEventFocus*) {
    apply();
    return false;
  });
}
// Both can fire for one edit: Enter applies the text, and leaving the field later applies it
// again. The callbacks passed in therefore compare the text with the row's value before they
// commit.
void ApplyOnEnterOrLeave(Gtk::Entry& field, const std::function<void()>& apply) {
  field.signal_activate().connect(apply);
  ApplyOnLeave(field, apply);
}

}  // namespace

Inspector::Inspector() {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_name("inspector");
  box_.set_border_width(6);
  title_.set_xalign(0);
  title_.set_markup("<b>Inspector</b>");
  typeSummary_.set_xalign(0);
  typeSummary_.set_line_wrap(true);
  typeSummary_.set_text("Select an element in the time line.");
  grid_.set_row_spacing(3);
  grid_.set_column_spacing(6);
  box_.pack_start(title_, false, false);
  box_.pack_start(typeSummary_, false, false);
  box_.pack_start(grid_, false, false);
  add(box_);
  auto css = Gtk::CssProvider::create();
  css->load_from_data(
      ".inspector-error { color: #c01c28; }"
      "entry.formula-error, textview.formula-error text { background-color: #ffd9d9; }");
  // The provider belongs to the screen and not to this widget, so the rules reach widgets with
  // these classes in every window on it.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The rows are cleared while the members still exist, so a focused field that is removed finds its
// row marked as filling and commits nothing.
Inspector::~Inspector() { clearRows(); }

void Inspector::clearRows() {
  // Removing a focused field sends it focus-out, which must not apply its text now.
  for (auto& row : rows_) row->filling = true;
  // get_children returns a list of its own, so the grid can be emptied while it is walked. The
  // rows are freed only afterwards, because the handlers of the widgets being removed still read
  // them.
  for (Gtk::Widget* w : grid_.get_children()) grid_.remove(*w);
  rows_.clear();
}

// For a text or a list the component is ignored. An rgba row has four entries and a colour button:
// components 0 to 3 give the entries, and 4 gives the button. A linked row stores no editor
// widgets, so it gives null.
Gtk::Widget* Inspector::field(const std::string& property, int component) {
  for (auto& row : rows_) {
    if (row->info.name != property) continue;
    if (row->text) return row->text;
    if (row->choice) return row->choice;
    if (component < int(row->entries.size())) return row->entries[size_t(component)];
    return row->colour;
  }
  return nullptr;
}

// Null both for an unknown property and for a row without a key button.
Gtk::Button* Inspector::keyButton(const std::string& property) {
  for (auto& row : rows_)
    if (row->info.name == property) return row->key;
  return nullptr;
}

// Writes new values into the rows that exist and never rebuilds them. A change in what is set or
// linked needs show(), which compares the signature.
void Inspector::refreshValues(const Project& project) {
  if (element_ >= 0 && project.typeOf(element_)) fill(project);
}

std::string Inspector::message(const std::string& property) const {
  for (const auto& row : rows_)
    if (row->info.name == property)
      return row->message->get_visible() ? std::string(row->message->get_text()) : "";
  return "";
}

// ---------------------------------------------------------------------------
// 2. Building the rows
// ---------------------------------------------------------------------------

void Inspector::show(const Project& project, int element) {
  // The type is looked up first because the rows are made from its inputs. Without one, element_
  // becomes -1, which also turns refreshValues into a no-op until an element is shown again.
  const TypeInfo* type = project.typeOf(element);
  if (!type) {
    element_ = -1;
    signature_.clear();
    clearRows();
    title_.set_markup("<b>Inspector</b>");
    typeSummary_.set_text(element < 0 ? "Select an element in the time line."
                                      : "The plug-ins do not declare this type.");
    return;
  }
  const TextElement& e = project.text().elements()[size_t(element)];
  // The signature holds what the choice of widgets depends on: the element, then per input "-" for
  // unset, "S" for a value or "L" with the source of a link. Element 2, an oval named ball with
  // its first input set, the second linked to pulse.value and the third unset, gives
  // "2:oval:ballSLpulse.value-". Changing a set value to another leaves it the same, so the rows
  // and the focus survive; turning it into a link rebuilds them.
  std::string signature = std::to_string(element) + ":" + e.type + ":" + e.name;
  for (const PropertyInfo& p : type->inputs) {
    const TextSet* s = e.set(p.name);
    signature += s ? (s->source ? "L" + *s->source : "S") : "-";
  }
  if (signature != signature_ || element != element_) {
    element_ = element;
    signature_ = signature;
    build(project);
  }
  // Needed after a build too, because build makes the editors without their values.
  fill(project);
}

// Makes one row per input the type declares, set or not. A row takes two grid lines: name, editor,
// menu and key button on the first, and the message, hidden until there is an error, on the
// second. Key state and link must be settled before makeEditor runs, since they decide which
// editor it makes.
void Inspector::build(const Project& project) {
  clearRows();
  const TypeInfo& type = *project.typeOf(element_);
  const TextElement& e = project.text().elements()[size_t(element_)];
  title_.set_markup("<b>" + Glib::Markup::escape_text(e.label()) + "</b>   <small>" +
                    Glib::Markup::escape_text(type.library + ", line " + std::to_string(e.line)) +
                    "</small>");
  typeSummary_.set_text(type.description);
  int gridRow = 0;
  for (const PropertyInfo& p : type.inputs) {
    auto row = std::make_unique<Row>();
    row->info = p;
    const TextSet* s = e.set(p.name);
    row->set = s != nullptr;
    if (s && s->source) row->link = *s->source;
    if (keyState) row->keys = keyState(element_, p.name);
    // A keyed input is edited as a value: typing keys it at the play head.
    if (row->keys.keyed) row->link.reset();
    if (row->link) {
      // The last dot ends the element's name, so "a.b.value" looks up "a.b". Element numbers
      // follow document order: a source numbered 5 is late for element 3, while an element linked
      // to itself is not late.
      const int source = project.text().find(row->link->substr(0, row->link->rfind('.')));
      row->late = source > element_;
    }

    auto* nameBox = Gtk::manage(new Gtk::EventBox);
    row->name = Gtk::manage(new Gtk::Label(p.name));
    row->name->set_xalign(1);
    nameBox->add(*row->name);
    // The tip is built from the inside out: "float, default '1'" stands alone, or goes in brackets
    // after the description when there is one.
    std::string tip = p.type + (p.section == "init" ? ", read at init" : "");
    if (p.defaultText) tip += ", default '" + *p.defaultText + "'";
    if (!p.description.empty()) tip = p.description + " (" + tip + ")";
    nameBox->set_tooltip_text(tip);
    // Dragging the name sideways changes a single number.
    if (Components(p.type) == 1 && !row->link) attachDrag(*nameBox, *row, -1);
    grid_.attach(*nameBox, 0, gridRow);

    Gtk::Widget* editor = makeEditor(*row);
    editor->set_hexpand(true);
    grid_.attach(*editor, 1, gridRow);

    // The row's menu: back to the default, or a link.
    auto* menuButton = Gtk::manage(new Gtk::MenuButton);
    menuButton->set_relief(Gtk::RELIEF_NONE);
    menuButton->set_tooltip_text("Reset or link " + p.name);
    auto* menu = Gtk::manage(new Gtk::Menu);
    auto* reset = Gtk::manage(new Gtk::MenuItem("Reset to default"));
    auto* link = Gtk::manage(new Gtk::MenuItem("Link to an output…"));
    menu->append(*reset);
    menu->append(*link);
    // The value as its text, on the system clipboard: it pastes into another input, another
    // studio or a text editor.
    auto* copy = Gtk::manage(new Gtk::MenuItem("Copy value"));
    auto* paste = Gtk::manage(new Gtk::MenuItem("Paste value"));
    menu->append(*copy);
    menu->append(*paste);
    menu->show_all();
    menuButton->set_popup(*menu);
    // The handlers keep this plain pointer. It stays good when the unique_ptr moves into rows_ and
    // when rows_ grows, and ends with clearRows.
    Row* r = row.get();
    reset->signal_activate().connect([this, r] {
      std::string error;
      // The row is touched only after a failure. A success may have led to the rows being built
      // again, and then r is gone.
      if (resetInput && !resetInput(element_, r->info.name, error)) SetError(r->message, error);
    });
    copy->signal_activate().connect([this, r] {
      if (valueOf) Gtk::Clipboard::get()->set_text(valueOf(element_, r->info.name));
    });
    paste->signal_activate().connect([this, r] {
      std::string error;
      // Waits for the clipboard's owner to answer. The text is handed on as it came, and setValue
      // decides whether it fits the input and gives the reason if not.
      const std::string text = Gtk::Clipboard::get()->wait_for_text();
      if (setValue && !setValue(element_, r->info.name, text, error)) SetError(r->message, error);
    });
    link->signal_activate().connect([this, r] {
      Gtk::Dialog dialog("Link " + r->info.name, *dynamic_cast<Gtk::Window*>(get_toplevel()), true);
      Gtk::Label prompt("The output to take " + r->info.name + " from (" + r->info.type +
                        "), as element.output:");
      Gtk::Entry entry;
      entry.set_text(r->link.value_or(""));
      // Together with grab_default on the Link button this makes Enter in the entry press Link.
      entry.set_activates_default(true);
      dialog.get_content_area()->pack_start(prompt, false, false, 4);
      dialog.get_content_area()->pack_start(entry, false, false, 4);
      dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
      dialog.add_button("Link", Gtk::RESPONSE_OK)->grab_default();
      dialog.show_all();
      // Closing the window gives a response other than OK, so it counts as Cancel.
      if (dialog.run() != Gtk::RESPONSE_OK) return;
      std::string error;
      if (setLink && !setLink(element_, r->info.name, entry.get_text(), error))
        SetError(r->message, error);
    });
    grid_.attach(*menuButton, 2, gridRow);
    if (row->keys.keyable) {
      row->key = Gtk::manage(new Gtk::Button(row->keys.onKey ? "◆" : "◇"));
      row->key->set_relief(Gtk::RELIEF_NONE);
      row->key->set_tooltip_text(row->keys.keyed
                                     ? "Key " + p.name +
                                           " at the play head (its curve: " + row->keys.curve + ")"
                                     : "Key " + p.name + " at the play head (makes its curve)");
      row->key->signal_clicked().connect([this, r] {
        std::string error;
        // Keys the value the row was last filled with, which need not be the text now standing in
        // its field.
        if (keyValue && !keyValue(element_, r->info.name, r->value, error))
          SetError(r->message, error);
      });
      grid_.attach(*row->key, 3, gridRow);
    }
    ++gridRow;

    row->message = Gtk::manage(new Gtk::Label);
    row->message->set_xalign(0);
    row->message->set_line_wrap(true);
    row->message->set_selectable(true);
    row->message->get_style_context()->add_class("inspector-error");
    // Keeps the show_all at the end of build from showing the empty message; SetError makes it
    // visible when there is a text.
    row->message->set_no_show_all(true);
    // The message has a grid line of its own and spans the editor, menu and key columns.
    grid_.attach(*row->message, 1, gridRow++, 3, 1);
    rows_.push_back(std::move(row));
  }
  grid_.show_all();
}

// The order of the tests picks the editor: a link first, then link-only inputs, numbers, lists,
// multi-line texts, and a one-line entry for what remains. The widgets stored in the row are what
// fill and field work with. A linked or link-only row stores none, so fill changes only its name
// and key button.
Gtk::Widget* Inspector::makeEditor(Row& row) {
  const PropertyInfo& p = row.info;
  Row* r = &row;
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 3));
  if (row.link) {
    // A linked input: the link, which selects its element.
    auto* button = Gtk::manage(new Gtk::Button("→ " + *row.link));
    button->set_tooltip_text("Linked to " + *row.link + ": select that element");
    button->signal_clicked().connect([this, r] {
      const size_t dot = r->link->rfind('.');
      if (jumpTo) jumpTo(r->link->substr(0, dot));
    });
    box->pack_start(*button, false, false);
    if (row.late) {
      auto* move = Gtk::manage(new Gtk::Button("Move source before"));
      move->set_tooltip_text(*row.link +
                             " comes after this element: it reads the previous frame's value. "
                             "Move its element right before this one.");
      move->get_style_context()->add_class("inspector-error");
      move->signal_clicked().connect([this, r] {
        std::string error;
        // The callback gets the reading element and not this input, so the request is about the
        // element as a whole.
        if (moveSourceBefore && !moveSourceBefore(element_, error)) SetError(r->message, error);
      });
      box->pack_start(*move, false, false);
    }
    return box;
  }
  if (p.linkOnly()) {
    auto* label = Gtk::manage(new Gtk::Label("(not linked)"));
    label->set_xalign(0);
    box->pack_start(*label, true, true);
    return box;
  }
  const int components = Components(p.type);
  if (components > 0) {
    const std::vector<std::string> names = ComponentNames(p.type);
    if (p.type == "rgba") {
      row.colour = Gtk::manage(new Gtk::ColorButton);
      row.colour->set_use_alpha(true);
      // GTK emits this signal when the user picks a colour and not when set_rgba is called, so no
      // test of `filling` is needed here.
      row.colour->signal_color_set().connect([this, r] {
        const Gdk::RGBA c = r->colour->get_rgba();
        commit(*r, NumberText(c.get_red(), false) + " " + NumberText(c.get_green(), false) + " " +
                       NumberText(c.get_blue(), false) + " " + NumberText(c.get_alpha(), false));
      });
      box->pack_start(*row.colour, false, false);
    }
    for (int i = 0; i < components; ++i) {
      if (components > 1) {
        // Each component's letter drags that component.
        auto* handle = Gtk::manage(new Gtk::EventBox);
        auto* letter = Gtk::manage(new Gtk::Label(names[size_t(i)]));
        handle->add(*letter);
        handle->set_tooltip_text("Drag sideways to change " + names[size_t(i)]);
        attachDrag(*handle, row, i);
        box->pack_start(*handle, false, false);
      }
      auto* entry = Gtk::manage(new Gtk::Entry);
      entry->set_width_chars(components > 1 ? 5 : 9);
      entry->set_hexpand(true);
      // The document holds all components as one text, so an edit of one entry commits them
      // together: changing y of "1 2 3" to 5 commits "1 5 3".
      auto apply = [this, r] {
        if (r->filling) return;
        std::string text;
        for (Gtk::Entry* e : r->entries)
          text += (text.empty() ? "" : " ") + std::string(e->get_text());
        if (Words(text) != Words(r->value)) commit(*r, text);
      };
      ApplyOnEnterOrLeave(*entry, apply);
      // Entries are added in component order; fill and the drag handlers rely on an entry's index
      // being its component.
      row.entries.push_back(entry);
      box->pack_start(*entry, true, true);
    }
    return box;
  }
  if (!p.enumNames().empty()) {
    row.choice = Gtk::manage(new Gtk::ComboBoxText);
    // Each name is its own id, so the value text can be used directly to select a row and to read
    // the choice back.
    for (const std::string& n : p.enumNames()) row.choice->append(n, n);
    row.choice->signal_changed().connect([this, r] {
      if (r->filling) return;
      const std::string chosen = r->choice->get_active_id();
      // An empty id means that no row is active, which is not a value to commit.
      if (!chosen.empty() && chosen != r->value) commit(*r, chosen);
    });
    box->pack_start(*row.choice, true, true);
    return box;
  }
  if (p.multiLine()) {
    row.text = Gtk::manage(new Gtk::TextView);
    row.text->set_monospace(true);
    row.text->set_wrap_mode(Gtk::WRAP_CHAR);
    // Tab moves on to the next widget instead of entering a tab, and leaving the field applies its
    // text.
    row.text->set_accepts_tab(false);
    auto* frame = Gtk::manage(new Gtk::Frame);
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow);
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_min_content_height(p.formula() ? 38 : 70);
    // The field grows with its text up to this height and scrolls beyond it.
    scroll->set_max_content_height(160);
    scroll->set_propagate_natural_height(true);
    scroll->add(*row.text);
    frame->add(*scroll);
    auto apply = [this, r] {
      if (r->filling) return;
      const std::string text = r->text->get_buffer()->get_text();
      // Here the texts are compared as they are and not by words, because spaces and line breaks
      // are part of the value.
      if (text != r->value) commit(*r, text);
    };
    if (p.formula()) {
      // A formula is checked as it is typed: a text that does not parse shows where.
      row.text->get_buffer()->signal_changed().connect([r] {
        if (r->filling) return;
        float ignored = 0;
        formula::Failure failure;
        const std::string text = r->text->get_buffer()->get_text();
        // Running out of memory says nothing about the text, so it is not shown as a mistake. The
        // number itself is not used: this only marks the field and sets the message, and the text
        // is committed by `apply`.
        const bool good =
            formula::TryEvaluateExpression(text.c_str(), nullptr, &ignored, &failure) ||
            failure.status == formula::Status::kOutOfMemory;
        if (good)
          r->text->get_style_context()->remove_class("formula-error");
        else
          r->text->get_style_context()->add_class("formula-error");
        SetError(
            r->message,
            good ? "" : std::string(failure.message) + " (the last good formula keeps running)");
      });
    }
    // The false at the end connects this before the text view's own handler, which would otherwise
    // take the key first. Ctrl+Enter applies and returns true, so no line break is entered; Enter
    // alone still starts a new line.
    row.text->signal_key_press_event().connect(
        [apply](GdkEventKey* ev) {
          if ((ev->keyval == GDK_KEY_Return || ev->keyval == GDK_KEY_KP_Enter) &&
              (ev->state & GDK_CONTROL_MASK)) {
            apply();
            return true;
          }
          return false;
        },
        false);
    ApplyOnLeave(*row.text, apply);
    box->pack_start(*frame, true, true);
    return box;
  }
  auto* entry = Gtk::manage(new Gtk::Entry);
  entry->set_hexpand(true);
  auto apply = [this, r] {
    if (r->filling) return;
    const std::string text = r->entries[0]->get_text();
    if (text != r->value) commit(*r, text);
  };
  ApplyOnEnterOrLeave(*entry, apply);
  row.entries.push_back(entry);
  box->pack_start(*entry, true, true);
  if (p.fileName()) {
    auto* choose = Gtk::manage(new Gtk::Button("…"));
    choose->set_tooltip_text("Choose a file");
    choose->signal_clicked().connect([this, r] {
      Gtk::FileChooserDialog dialog(*dynamic_cast<Gtk::Window*>(get_toplevel()),
                                    "Choose " + r->info.name, Gtk::FILE_CHOOSER_ACTION_OPEN);
      dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
      dialog.add_button("Choose", Gtk::RESPONSE_OK);
      if (!dataDirectory.empty()) dialog.set_current_folder(dataDirectory);
      if (dialog.run() != Gtk::RESPONSE_OK) return;
      std::string chosen = dialog.get_filename();
      // Files in the data directory are named from there, as the document names them.
      std::error_code ec;
      // With the data directory at /data, /data/img/a.png becomes img/a.png. A file outside it
      // gives a path that starts with "..", and then the full name is kept, as it is when the
      // relative path cannot be worked out.
      const std::filesystem::path relative = std::filesystem::relative(chosen, dataDirectory, ec);
      if (!ec && !relative.empty() && relative.native().rfind("..", 0) != 0)
        chosen = relative.string();
      commit(*r, chosen);
    });
    box->pack_start(*choose, false, false);
  }
  return box;
}

// Takes the state of each row from the project again and writes it into the widgets. An entry or
// text view that has the focus keeps what is being typed, and a row being dragged keeps its
// numbers, but their stored values and name marks are still renewed.
void Inspector::fill(const Project& project) {
  for (auto& row : rows_) {
    Row& r = *row;
    const TextSet* s = project.text().elements()[size_t(element_)].set(r.info.name);
    r.set = s != nullptr;
    r.value = project.valueText(element_, r.info.name);
    if (r.keys.keyable && keyState) {
      r.keys = keyState(element_, r.info.name);
      // The value from the key state replaces the document's text, so that later edits are
      // compared with what the row shows.
      if (r.keys.keyed) r.value = r.keys.value;
      if (r.key) r.key->set_label(r.keys.onKey ? "◆" : "◇");
    }
    // The first match wins: a late link, then a keyed input in bold italics, then a set one in
    // bold. Names are escaped because they go into markup.
    r.name->set_markup(r.late ? "<b><span foreground=\"#c01c28\">" +
                                    Glib::Markup::escape_text(r.info.name) + " ⟲</span></b>"
                       : r.keys.keyed
                           ? "<b><i>" + Glib::Markup::escape_text(r.info.name) + "</i></b>"
                       : r.set ? "<b>" + Glib::Markup::escape_text(r.info.name) + "</b>"
                               : Glib::Markup::escape_text(r.info.name));
    // The value above is already the new one; the drag goes on from dragStart and dragOriginal,
    // which keep the state at the press.
    if (r.dragging) continue;
    r.filling = true;
    const int components = Components(r.info.type);
    if (components > 0) {
      const std::vector<std::string> words = Words(r.value);
      // An entry with no matching word is emptied, so a value of too few numbers does not leave
      // old ones standing.
      for (size_t i = 0; i < r.entries.size(); ++i)
        if (!r.entries[i]->has_focus()) r.entries[i]->set_text(i < words.size() ? words[i] : "");
      if (r.colour) {
        const std::vector<double> v = Numbers(r.value, 4);
        Gdk::RGBA c;
        // The button shows channels from 0 to 1 only: 1.5 appears there as 1, while the entry
        // still shows 1.5.
        c.set_rgba(std::clamp(v[0], 0.0, 1.0), std::clamp(v[1], 0.0, 1.0),
                   std::clamp(v[2], 0.0, 1.0), std::clamp(v[3], 0.0, 1.0));
        r.colour->set_rgba(c);
      }
    } else if (r.choice) {
      r.choice->set_active_id(r.value);
    } else if (r.text) {
      // An equal text is not written again, because replacing the buffer's contents would lose the
      // place of the cursor.
      if (!r.text->has_focus() && r.text->get_buffer()->get_text() != r.value)
        r.text->get_buffer()->set_text(r.value);
    } else if (!r.entries.empty() && !r.entries[0]->has_focus()) {
      r.entries[0]->set_text(r.value);
    }
    r.filling = false;
  }
}

// ---------------------------------------------------------------------------
// 3. Editing
// ---------------------------------------------------------------------------

void Inspector::commit(Row& row, const std::string& value) {
  std::string error;
  // The name and the element are copied before the call, because the callback may rebuild the rows
  // and free `row`.
  const std::string property = row.info.name;
  const int element = element_;
  // A keyed input gets its new value as a key at the play head, any other as a plain value in the
  // document.
  const auto& apply = row.keys.keyed ? keyValue : setValue;
  if (!apply || apply(element, property, value, error)) {
    // The window shows the element again, which may have rebuilt the rows: find it anew.
    for (auto& r : rows_)
      if (r->info.name == property) SetError(r->message, "");
    return;
  }
  // A failed call is handled the same way: the row is found by name and not through `row`.
  for (auto& r : rows_)
    if (r->info.name == property) SetError(r->message, error);
}

// One drag runs through three handlers: the press stores the start in the row, motion shows the
// value and previews it, and the release commits it. `component` is the number to change, or -1
// when the handle is the name of a single number.
void Inspector::attachDrag(Gtk::EventBox& handle, Row& row, int component) {
  Row* r = &row;
  handle.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  // The pointer stays with the handle from the press to the release (GTK's implicit grab), so the
  // drag goes on past the inspector's edge.
  handle.signal_button_press_event().connect([r](GdkEventButton* ev) {
    // A double click also sends a press event of another type, which must not start a drag.
    if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) return false;
    const int components = std::max(1, Components(r->info.type));
    r->dragging = true;
    // Screen positions are used throughout, so a handle that shifts within the window does not
    // disturb the distance.
    r->dragX = ev->x_root;
    r->dragStart = Numbers(r->value, size_t(components));
    r->dragOriginal = r->value;
    return true;
  });
  handle.signal_motion_notify_event().connect([this, r, component](GdkEventMotion* ev) {
    if (!r->dragging) return false;
    const std::string text = dragValue(*r, component, ev->x_root, ev->state);
    r->filling = true;
    const std::vector<std::string> words = Words(text);
    for (size_t i = 0; i < r->entries.size() && i < words.size(); ++i)
      r->entries[i]->set_text(words[i]);
    r->filling = false;
    // An input of another section is not previewed: its entries follow the pointer, but the value
    // is passed on only at the release.
    if (r->info.section == "runtime" && previewValue) previewValue(element_, r->info.name, text);
    return true;
  });
  handle.signal_button_release_event().connect([this, r, component](GdkEventButton* ev) {
    if (ev->button != 1 || !r->dragging) return false;
    // Lowered before the commit, so that a fill caused by it writes to this row again.
    r->dragging = false;
    const std::string text = dragValue(*r, component, ev->x_root, ev->state);
    const std::string original = r->dragOriginal;
    // The running document goes back to where the drag began, and the edit is made once.
    if (r->info.section == "runtime" && previewValue)
      previewValue(element_, r->info.name, original);
    if (Words(text) != Words(original)) commit(*r, text);  // may rebuild the rows: r is gone then
    return true;
  });
  // A widget gets its window when it is realized, so the cursor cannot be set any earlier.
  handle.signal_realize().connect([&handle] {
    handle.get_window()->set_cursor(Gdk::Cursor::create(handle.get_display(), "ew-resize"));
  });
}

std::string Inspector::dragValue(const Row& row, int component, double pointerX,
                                 unsigned state) const {
  const bool integer = row.info.type == "int";
  // The step is the change per pixel. Dragging 1.5 by 10 pixels gives 1.6, with Shift 1.51 and
  // with Control 2.5; both keys together cancel out. An int moves by one per 4 pixels: 3 dragged
  // by 6 pixels is 4.5, which is written as 5.
  double step = integer ? 0.25 : 0.01;
  if (state & GDK_SHIFT_MASK) step *= 0.1;
  if (state & GDK_CONTROL_MASK) step *= 10;
  std::vector<double> v = row.dragStart;
  const double delta = (pointerX - row.dragX) * step;
  for (size_t i = 0; i < v.size(); ++i)
    if (component < 0 || component == int(i)) v[i] += delta;
  std::string text;
  // The components that were not dragged pass through NumberText too, so 0.50 is written as 0.5.
  for (double n : v) text += (text.empty() ? "" : " ") + NumberText(n, integer);
  return text;
}

}  // namespace studio
