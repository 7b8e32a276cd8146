// The studio's menus and keys: the menu bar with the key of each entry, the Edit menu's names of
// what Undo and Redo would do and its history, and the keys, which the window handles itself so
// that keys typed into fields stay there. What the entries do is in studio_actions.cpp and
// studio_dialogs.cpp.
#include "studio_window.h"

namespace studio {

namespace {

// Builds the menu bar and handles the window's keys, two separate routes to the same actions. The
// menu entries merely display their keys; on_key_press_event does the work when a key is pressed,
// so a key changed in one place must be changed in the other too. It settles who owns a key in
// order: a focused text field, then selected key marks on the time line, then the document's
// elements and playback. showHistory refreshes the undo and redo entries that buildMenus stored,
// and fills the history submenu from the document's history.
constexpr double kFrameStep = 1.0 / 25;  // Left and Right move one frame of 25 a second

// A menu entry showing its key, whose key the window itself handles (on_key_press_event), so
// that keys typed into fields are not taken from them.
Gtk::MenuItem* Item(Gtk::Menu& menu, const std::string& label, guint key, Gdk::ModifierType mods,
                    const std::function<void()>& action) {
  auto* item = Gtk::manage(new Gtk::MenuItem(label, true));
  // A key of 0 stands for an entry without a shortcut. set_accel just draws the key at the right
  // of the label and binds nothing.
  if (key)
    if (auto* accel = dynamic_cast<Gtk::AccelLabel*>(item->get_child()))
      accel->set_accel(key, mods);
  item->signal_activate().connect(action);
  menu.append(*item);
  return item;
}

Gtk::Menu& Submenu(Gtk::MenuBar& bar, const std::string& label) {
  // Both widgets are managed, so their containers own them; the returned reference is good for as
  // long as the menu stays in the bar.
  auto* top = Gtk::manage(new Gtk::MenuItem(label, true));
  auto* menu = Gtk::manage(new Gtk::Menu);
  top->set_submenu(*menu);
  bar.append(*top);
  return *menu;
}

void Separator(Gtk::Menu& menu) { menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem)); }

}  // namespace

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------

void StudioWindow::buildMenus() {
  using M = Gdk::ModifierType;
  const M none{}, ctrl = Gdk::CONTROL_MASK, shift = Gdk::SHIFT_MASK, alt = Gdk::MOD1_MASK;
  Gtk::Menu& file = Submenu(menuBar_, "_File");
  Item(file, "_New demo…", GDK_KEY_n, ctrl, [this] { newDemoFromMenu(); });
  Item(file, "_Open…", GDK_KEY_o, ctrl, [this] { openFromMenu(); });
  Item(file, "_Save", GDK_KEY_s, ctrl, [this] { saveFromMenu(false); });
  Item(file, "Save _As…", GDK_KEY_s, ctrl | shift, [this] { saveFromMenu(true); });
  Item(file, "_Reload from disk", 0, none, [this] {
    std::string error;
    // The question comes up only when there are edits to lose; a declined one leaves the document
    // untouched.
    if (project_.modified() && !confirmDiscard("reload the document from disk")) return;
    edit([this](std::string& e) { return project_.reloadFromDisk(e); }, error);
  });
  Separator(file);
  Item(file, "Export _video…", GDK_KEY_e, ctrl, [this] { exportFromMenu(); });
  Item(file, "Save _frame as PNG…", GDK_KEY_p, ctrl, [this] { frameFromMenu(); });
  Separator(file);
  Item(file, "_Quit", GDK_KEY_q, ctrl, [this] { requestClose(true); });

  Gtk::Menu& editMenu = Submenu(menuBar_, "_Edit");
  // The entry is kept in a member because showHistory changes its label and sensitivity later.
  // Redo is kept for the same reason.
  undoItem_ = Item(editMenu, "_Undo", GDK_KEY_z, ctrl, [this] {
    std::string error;
    undo(error);
  });
  redoItem_ = Item(editMenu, "_Redo", GDK_KEY_z, ctrl | shift, [this] {
    std::string error;
    redo(error);
  });
  auto* history = Gtk::manage(new Gtk::MenuItem("Undo _history", true));
  // The submenu is a member that starts without entries here and is filled by showHistory.
  history->set_submenu(historyMenu_);
  editMenu.append(*history);
  Separator(editMenu);
  Item(editMenu, "Cu_t", GDK_KEY_x, ctrl, [this] {
    std::string error;
    cutElements({}, error);
  });
  Item(editMenu, "_Copy", GDK_KEY_c, ctrl, [this] {
    std::string error;
    copyElements({}, error);
  });
  Item(editMenu, "_Paste", GDK_KEY_v, ctrl, [this] {
    std::string error;
    pasteElements(false, "", "", error);
  });
  Item(editMenu, "Select _none", GDK_KEY_Escape, none, [this] { selectNothing(); });

  Gtk::Menu& element = Submenu(menuBar_, "E_lement");
  Item(element, "_Add…", GDK_KEY_Insert, none, [this] { addFromMenu(); });
  Item(element, "_Duplicate…", GDK_KEY_d, ctrl, [this] { duplicateFromMenu(); });
  Item(element, "_Rename…", GDK_KEY_F2, none, [this] { renameFromMenu(); });
  Item(element, "D_elete", GDK_KEY_Delete, none, [this] {
    std::string error;
    if (selected_ >= 0) deleteSelection(error);
  });
  Separator(element);
  Item(element, "Move _up", GDK_KEY_Up, alt, [this] {
    std::string error;
    // The second argument is a step among the elements: -1 moves up, 1 moves down. Without a
    // selection, selected_ is negative and nothing happens.
    if (selected_ >= 0) moveElement("#" + std::to_string(selected_), -1, error);
  });
  Item(element, "Move do_wn", GDK_KEY_Down, alt, [this] {
    std::string error;
    if (selected_ >= 0) moveElement("#" + std::to_string(selected_), 1, error);
  });
  Item(element, "Move _into…", 0, none, [this] { moveIntoFromMenu(); });
  Separator(element);
  Item(element, "_Start at play head", GDK_KEY_bracketleft, none, [this] {
    std::string error;
    startAtPlayhead(error);
  });
  Item(element, "E_nd at play head", GDK_KEY_bracketright, none, [this] {
    std::string error;
    endAtPlayhead(error);
  });
  Item(element, "Demo _length…", 0, none, [this] { lengthFromMenu(); });

  Gtk::Menu& play = Submenu(menuBar_, "_Playback");
  Item(play, "_Play or pause", GDK_KEY_space, none, [this] { setPlaying(!timeline_.playing()); });
  // One step is 1/25 = 0.04 seconds from the present time, not from a frame boundary, so a play
  // head at 1.01 goes to 0.97.
  Item(play, "Back one _frame", GDK_KEY_Left, none,
       [this] { scrubTo(timeline_.time() - kFrameStep); });
  Item(play, "Forward one f_rame", GDK_KEY_Right, none,
       [this] { scrubTo(timeline_.time() + kFrameStep); });
  Item(play, "Back one _beat", GDK_KEY_Left, shift,
       [this] { scrubTo(grid_.previousBeat(timeline_.time())); });
  Item(play, "Forward one b_eat", GDK_KEY_Right, shift,
       [this] { scrubTo(grid_.nextBeat(timeline_.time())); });
  Item(play, "To the _start", GDK_KEY_Home, none, [this] { scrubTo(0); });
  Item(play, "To the _end", GDK_KEY_End, none, [this] { scrubTo(timeline_.length()); });

  Gtk::Menu& view = Submenu(menuBar_, "_View");
  Item(view, "Zoom _in", GDK_KEY_plus, ctrl, [this] { timelineView_.zoomBy(1.5); });
  // The factor is the inverse of zooming in, so one step in and one step out cancel.
  Item(view, "Zoom _out", GDK_KEY_minus, ctrl, [this] { timelineView_.zoomBy(1 / 1.5); });
  Item(view, "_Fit the time line", GDK_KEY_0, ctrl,
       [this] { timelineView_.fitTime(timeline_.length()); });
  Item(view, "_Curve editor", 0, none, [this] { showPage(kCurvePage); });
  Item(view, "_Time line", 0, none, [this] { showPage(kTimelinePage); });
}

// The Edit menu names what Undo and Redo would do and lists the last 20 edits, any of which
// undoes back to it.
void StudioWindow::showHistory() {
  const HistoryEntry* u = project_.history().nextUndo();
  const HistoryEntry* r = project_.history().nextRedo();
  // A null entry means there is nothing to undo: the label falls back to the bare word and the
  // item is greyed out. Redo follows the same pattern.
  undoItem_->set_label(u ? "_Undo " + u->label : "_Undo");
  undoItem_->set_use_underline(true);
  undoItem_->set_sensitive(u != nullptr);
  redoItem_->set_label(r ? "_Redo " + r->label : "_Redo");
  redoItem_->set_use_underline(true);
  redoItem_->set_sensitive(r != nullptr);
  // get_children returns a list of its own, so removing widgets from the menu does not disturb the
  // loop.
  for (Gtk::Widget* w : historyMenu_.get_children()) historyMenu_.remove(*w);
  const std::vector<std::string> labels = project_.history().undoLabels(20);
  for (size_t i = 0; i < labels.size(); ++i) {
    auto* item = Gtk::manage(new Gtk::MenuItem(labels[i]));
    // The entry's position is captured, and the handler undoes i + 1 times: the third entry has i
    // = 2 and takes three undos, its own edit included. This relies on the labels running from the
    // latest edit backwards. The loop stops at the first undo that fails.
    item->signal_activate().connect([this, i] {
      std::string error;
      for (size_t k = 0; k <= i; ++k)
        if (!undo(error)) break;
    });
    historyMenu_.append(*item);
  }
  historyMenu_.show_all();
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------

bool StudioWindow::on_key_press_event(GdkEventKey* event) {
  const guint mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
  // Lowering the key value lets Ctrl+Shift+Z arrive as z, so the tables below list one case per
  // letter and read Shift from the modifiers.
  const guint key = gdk_keyval_to_lower(event->keyval);
  Gtk::Widget* focus = get_focus();
  // An entry, a spin button or a text view with the focus counts as typing.
  const bool typing =
      focus && (dynamic_cast<Gtk::Editable*>(focus) || dynamic_cast<Gtk::TextView*>(focus));
  // Keys without Ctrl or Alt belong to the field being typed in.
  if (typing && !(mods & (GDK_CONTROL_MASK | GDK_MOD1_MASK)))
    return Gtk::Window::on_key_press_event(event);
  if (!typing && keyRowsKey(event)) return true;  // selected key marks take Delete, Ctrl+C/V
  std::string error;
  const bool ctrl = mods & GDK_CONTROL_MASK, shift = mods & GDK_SHIFT_MASK,
             alt = mods & GDK_MOD1_MASK;
  // Shift is let through here because it turns the frame steps of Left and Right into beat steps.
  // With both Ctrl and Alt held, none of the tables below applies and the key goes to GTK.
  if (!ctrl && !alt) {
    switch (key) {
      case GDK_KEY_space: setPlaying(!timeline_.playing()); return true;
      case GDK_KEY_Left:
        scrubTo(shift ? grid_.previousBeat(timeline_.time()) : timeline_.time() - kFrameStep);
        return true;
      case GDK_KEY_Right:
        scrubTo(shift ? grid_.nextBeat(timeline_.time()) : timeline_.time() + kFrameStep);
        return true;
      case GDK_KEY_Home: scrubTo(0); return true;
      case GDK_KEY_End: scrubTo(timeline_.length()); return true;
      case GDK_KEY_Delete:
        // Delete is consumed even with nothing selected, so it does not travel on to the focused
        // widget.
        if (selected_ >= 0) deleteSelection(error);
        return true;
      case GDK_KEY_bracketleft: startAtPlayhead(error); return true;
      case GDK_KEY_bracketright: endAtPlayhead(error); return true;
      case GDK_KEY_Escape: selectNothing(); return true;
      case GDK_KEY_Insert: addFromMenu(); return true;
      case GDK_KEY_F2: renameFromMenu(); return true;
      default: break;
    }
  }
  // Ctrl+X, C, V and A in a field work on its text.
  if (typing && ctrl && !alt &&
      (key == GDK_KEY_x || key == GDK_KEY_c || key == GDK_KEY_v || key == GDK_KEY_a))
    return Gtk::Window::on_key_press_event(event);
  // A focused field reaches this table too, apart from the four text keys sent on above. Ctrl+Z
  // while typing therefore undoes the last edit of the document, not of the field's text.
  if (ctrl && !alt) {
    switch (key) {
      case GDK_KEY_x: cutElements({}, error); return true;
      case GDK_KEY_c: copyElements({}, error); return true;
      case GDK_KEY_v: pasteElements(false, "", "", error); return true;
      case GDK_KEY_n: newDemoFromMenu(); return true;
      case GDK_KEY_z: shift ? redo(error) : undo(error); return true;
      // A second key for redo, which the menu does not show.
      case GDK_KEY_y: redo(error); return true;
      case GDK_KEY_s: saveFromMenu(shift); return true;
      case GDK_KEY_o: openFromMenu(); return true;
      case GDK_KEY_e: exportFromMenu(); return true;
      case GDK_KEY_p: frameFromMenu(); return true;
      case GDK_KEY_d: duplicateFromMenu(); return true;
      case GDK_KEY_q: requestClose(true); return true;
      case GDK_KEY_plus:
      // On many layouts plus is Shift and the equal key, so the bare equal key zooms in as well.
      case GDK_KEY_equal:
      case GDK_KEY_KP_Add: timelineView_.zoomBy(1.5); return true;
      case GDK_KEY_minus:
      case GDK_KEY_KP_Subtract: timelineView_.zoomBy(1 / 1.5); return true;
      case GDK_KEY_0: timelineView_.fitTime(timeline_.length()); return true;
      default: break;
    }
  }
  // Alt with Up or Down is taken even without a selection, as Delete is above.
  if (alt && !ctrl && (key == GDK_KEY_Up || key == GDK_KEY_Down)) {
    if (selected_ >= 0)
      moveElement("#" + std::to_string(selected_), key == GDK_KEY_Up ? -1 : 1, error);
    return true;
  }
  // GTK gets what is left, which is how menu mnemonics and keyboard focus movement keep working.
  return Gtk::Window::on_key_press_event(event);
}

}  // namespace studio
