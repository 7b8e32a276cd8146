// The dialogs of the studio's menus: confirming lost edits, choosing files to open and save,
// the export settings, the catalogue of types to add, renaming, and the context to move into.
// Each ends in an action of studio_actions.cpp.
#include "studio_window.h"

#include "document_length.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace studio {

namespace fs = std::filesystem;

// Asks only; the callers check project_.modified() first. `what` completes a sentence, so "open
// another document" reads "To open another document loses them." Only the discard button gives
// true: closing the window or pressing Escape returns another response and counts as cancelling.
bool StudioWindow::confirmDiscard(const std::string& what) {
  Gtk::MessageDialog ask(*this, "You have unsaved edits.", false, Gtk::MESSAGE_QUESTION,
                         Gtk::BUTTONS_NONE, true);
  ask.set_secondary_text("To " + what + " loses them.");
  ask.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  ask.add_button("Discard my edits", Gtk::RESPONSE_OK);
  return ask.run() == Gtk::RESPONSE_OK;
}

// A document that can be written is saved to its own file without a dialog unless `askForFile` is
// set. A read-only one has no file to write back to, so a name is always asked for. The error
// string is dropped because edit(), inside save(), already shows a refusal.
void StudioWindow::saveFromMenu(bool askForFile) {
  std::string error;
  if (!askForFile && !project_.location().readOnly()) {
    save("", error);
    return;
  }
  Gtk::FileChooserDialog dialog(*this, "Save the document as", Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Save", Gtk::RESPONSE_OK);
  dialog.set_do_overwrite_confirmation(true);
  // A read-only document gets its entry's bare file name in the home folder, so "scenes/intro.qap"
  // is offered as "intro.qap". set_current_name() is used since that file need not exist yet;
  // set_filename() points at the existing one.
  if (project_.location().readOnly()) {
    dialog.set_current_folder(Glib::get_home_dir());
    dialog.set_current_name(fs::path(project_.location().entry).filename().string());
  } else {
    dialog.set_filename(project_.location().path);
  }
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  save(dialog.get_filename(), error);
}

void StudioWindow::openFromMenu() {
  // Called before modified() is asked, so that the answer takes in whatever this brings over from
  // the Curve page.
  syncCurve();
  // Asked before the file chooser opens, so declining to lose the edits ends it without a file
  // being picked.
  if (project_.modified() && !confirmDiscard("open another document")) return;
  Gtk::FileChooserDialog dialog(*this, "Open a demo document", Gtk::FILE_CHOOSER_ACTION_OPEN);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Open", Gtk::RESPONSE_OK);
  auto filter = Gtk::FileFilter::create();
  filter->set_name("Demo documents (*.qap)");
  filter->add_pattern("*.qap");
  dialog.add_filter(filter);
  if (!project_.location().path.empty())
    dialog.set_current_folder(fs::path(project_.location().path).parent_path().string());
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  std::string error;
  openDocument(dialog.get_filename(), error);
}

// Collects the settings and leaves the start to startExport(), which also remembers them for the
// next time. The fields are filled in two passes, first with defaults and then with what this
// document last exported.
void StudioWindow::exportFromMenu() {
  if (exportJob_.running()) {
    setStatus("An export is running; cancel it first.");
    return;
  }
  Gtk::Dialog dialog("Export video", *this, true);
  Gtk::Grid grid;
  grid.set_row_spacing(4);
  grid.set_column_spacing(8);
  grid.set_border_width(8);
  Gtk::Entry file, size;
  Gtk::SpinButton from, to, fps;
  // Ranges come before values, because set_value() clamps to the range in force at that moment.
  from.set_range(0, 36000);
  from.set_digits(2);
  from.set_increments(1, 10);
  to.set_range(0, 36000);
  to.set_digits(2);
  to.set_increments(1, 10);
  fps.set_range(1, 240);
  fps.set_increments(1, 5);
  fps.set_value(30);
  // What this document last exported; else the loop region, or the whole demo, into a file named
  // after the document.
  const auto remembered = exportSettings_.find(project_.location().displayName());
  // A loop counts only if it is switched on and longer than nothing. A loop from 4 to 8 offers 4
  // to 8; without one the offer is 0 to the document's length.
  const bool loop = timeline_.looping() && timeline_.loopEnd() > timeline_.loopStart();
  from.set_value(loop ? timeline_.loopStart() : 0);
  to.set_value(loop ? timeline_.loopEnd() : documentLength());
  size.set_text(std::to_string(options_.width) + "x" + std::to_string(options_.height));
  // A read-only document cannot take the video beside it, so the home folder is offered. Otherwise
  // a document shown as intro.qap in /home/demo proposes /home/demo/intro.mp4.
  const std::string base = project_.location().readOnly()
                               ? Glib::get_home_dir()
                               : fs::path(project_.location().path).parent_path().string();
  file.set_text(
      (fs::path(base) / (fs::path(project_.location().displayName()).stem().string() + ".mp4"))
          .string());
  if (remembered != exportSettings_.end()) {
    const ExportSettings& r = remembered->second;
    file.set_text(r.file);
    // A loop that is set now wins over the remembered range, while file, frame rate and size still
    // come from the last export.
    if (!loop) from.set_value(r.from), to.set_value(r.to);
    fps.set_value(r.fps);
    size.set_text(std::to_string(r.width) + "x" + std::to_string(r.height));
  }
  Gtk::Button browse("…");
  // The handler uses the dialog and the file entry by reference. That holds because they are
  // locals of this function and the button can only be clicked while dialog.run() is going on
  // below.
  browse.signal_clicked().connect([&] {
    Gtk::FileChooserDialog chooser(dialog, "Video file", Gtk::FILE_CHOOSER_ACTION_SAVE);
    chooser.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    chooser.add_button("Choose", Gtk::RESPONSE_OK);
    chooser.set_filename(file.get_text());
    if (chooser.run() == Gtk::RESPONSE_OK) file.set_text(chooser.get_filename());
  });
  const char* labels[] = {"File", "From (s)", "To (s)", "Frames a second", "Size (WxH)"};
  // Paired with the labels by position, so a new field needs an entry in both arrays at the same
  // place and a higher loop limit.
  Gtk::Widget* fields[] = {&file, &from, &to, &fps, &size};
  for (int i = 0; i < 5; ++i) {
    auto* l = Gtk::manage(new Gtk::Label(labels[i]));
    l->set_xalign(1);
    grid.attach(*l, 0, i);
    grid.attach(*fields[i], 1, i);
  }
  grid.attach(browse, 2, 0);
  dialog.get_content_area()->pack_start(grid, true, true);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Export", Gtk::RESPONSE_OK);
  dialog.show_all();
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  ExportSettings s;
  s.file = file.get_text();
  s.from = from.get_value();
  s.to = to.get_value();
  s.fps = fps.get_value_as_int();
  std::string error;
  // The size is the one field typed as free text that is parsed here. The dialog has already
  // answered by now, so a bad size is shown in the window and the export has to be chosen again
  // from the menu.
  if (!ParseExportSize(size.get_text(), s.width, s.height)) {
    showError("Export: '" + size.get_text() + "' is not WIDTHxHEIGHT (16 to 8192 pixels)");
    return;
  }
  startExport(s, error);
}

void StudioWindow::frameFromMenu() {
  Gtk::FileChooserDialog dialog(*this, "Save the frame as PNG", Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Save", Gtk::RESPONSE_OK);
  dialog.set_do_overwrite_confirmation(true);
  char name[64];
  // Two decimals of the play head, so 12.5 seconds suggests "frame-12.50.png".
  std::snprintf(name, sizeof name, "frame-%.2f.png", timeline_.time());
  dialog.set_current_name(name);
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  std::string error;
  if (!saveFrame(dialog.get_filename(), error)) showError(error);
}

// Shows the known types in a searchable list, works out beforehand where the new element would go,
// and hands the choice to addElement(). The dialog stays open after a refusal, with search, name
// and selection kept, until an element is added or the dialog is cancelled. Its handlers hold
// references to locals, which live as long as the dialog runs.
void StudioWindow::addFromMenu() {
  if (!project_.isOpen()) return;
  Gtk::Dialog dialog("Add an element", *this, true);
  dialog.set_default_size(640, 460);
  Gtk::SearchEntry search;
  search.set_placeholder_text("Search types and descriptions");
  // Each column has to be registered with add() before the store is created from the record, since
  // that fixes the store's layout. A new column needs both the member and its add().
  struct Columns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> type, fits, library, description;
    Columns() {
      add(type);
      add(fits);
      add(library);
      add(description);
    }
  } columns;
  auto store = Gtk::ListStore::create(columns);
  for (const TypeInfo& t : session_.types()) {
    Gtk::TreeModel::Row row = *store->append();
    row[columns.type] = t.name;
    // "all" in one spelling (the declarations write it in either case).
    row[columns.fits] = Glib::ustring(t.compatible).lowercase() == "all"
                            ? Glib::ustring("all")
                            : Glib::ustring(t.compatible);
    row[columns.library] = t.library;
    row[columns.description] = t.description;
  }
  auto filtered = Gtk::TreeModelFilter::create(store);
  // Called for the rows again at each refilter(). Both sides are lowercased, so the search ignores
  // case, and an empty search lets every row through.
  filtered->set_visible_func([&](const Gtk::TreeModel::const_iterator& it) {
    const std::string needle = Glib::ustring(search.get_text()).lowercase();
    if (needle.empty()) return true;
    // The type and its description; not the places it fits in, which name other types.
    const std::string hay =
        Glib::ustring((*it)[columns.type] + " " + (*it)[columns.description]).lowercase();
    return hay.find(needle) != std::string::npos;
  });
  Gtk::TreeView list(filtered);
  list.set_name("catalogue");
  list.append_column("Type", columns.type);
  list.append_column("Fits in", columns.fits);
  list.append_column("Plug-in", columns.library);
  list.append_column("Description", columns.description);
  // A single match is picked, so that Enter adds it.
  search.signal_search_changed().connect([&] {
    filtered->refilter();
    // Two or more matches leave the selection to the user, so Enter does not add an arbitrary one
    // of them.
    if (filtered->children().size() == 1)
      list.get_selection()->select(filtered->children().begin());
  });
  Gtk::ScrolledWindow scroll;
  scroll.add(list);
  Gtk::Entry name;
  name.set_placeholder_text("name (optional)");
  name.set_activates_default(true);
  search.set_activates_default(true);
  // Where: into the selected context, or after the selected element; with nothing selected, or
  // "At the top level" ticked, last at the top level.
  const auto& elements = project_.text().elements();
  Place place;
  const std::vector<int> topLevel = project_.text().children(-1);
  // Last at the top level means after its last child; -1 stands for an empty document, where there
  // is nothing to follow.
  const Place top{-1, topLevel.empty() ? -1 : topLevel.back()};
  place = top;
  std::string where = "at the top level, last";
  const std::string topWhere = where;
  if (selected_ >= 0) {
    const TextElement& e = elements[size_t(selected_)];
    // A context takes the new element as its last child; anything else gets it as the next
    // sibling. With context 4 selected, holding 5 and 7, the place is parent 4 after 7. With plain
    // element 5 selected it is parent 4 after 5.
    if (e.context) {
      place.parent = selected_;
      const std::vector<int> kids = project_.text().children(selected_);
      place.after = kids.empty() ? -1 : kids.back();
      where = "into " + e.label() + ", last";
    } else {
      place.parent = e.parent;
      place.after = selected_;
      where = "after " + e.label();
    }
  }
  // Kept apart from `place`, which the check box overwrites, so that unticking it can bring the
  // selected place back.
  const Place selectedPlace = place;
  const std::string selectedWhere = where;
  Gtk::Label whereLabel("The new element goes " + where + ".");
  whereLabel.set_xalign(0);
  Gtk::CheckButton atTop("At the top level");
  // Set before the handler is connected, so it does not fire; place and label already agree with
  // it. With nothing selected the box is ticked and locked, as the top level is the only choice.
  atTop.set_active(selected_ < 0);
  atTop.set_sensitive(selected_ >= 0);
  auto placeChanged = [&] {
    place = atTop.get_active() ? top : selectedPlace;
    whereLabel.set_text("The new element goes " + (atTop.get_active() ? topWhere : selectedWhere) +
                        ".");
  };
  atTop.signal_toggled().connect(placeChanged);
  // A type that fits only the top level goes there.
  list.get_selection()->signal_changed().connect([&] {
    auto it = list.get_selection()->get_selected();
    // Ticking the box emits its toggled signal, so place and label follow through placeChanged.
    // Choosing another type afterwards does not untick it.
    if (it && Glib::ustring((*it)[columns.fits]) == "document" && selected_ >= 0)
      atTop.set_active(true);
  });
  Gtk::Label message;
  message.set_xalign(0);
  message.set_line_wrap(true);
  message.get_style_context()->add_class("inspector-error");
  auto* box = dialog.get_content_area();
  box->set_spacing(4);
  box->pack_start(search, false, false);
  box->pack_start(scroll, true, true);
  box->pack_start(name, false, false);
  box->pack_start(atTop, false, false);
  box->pack_start(whereLabel, false, false);
  box->pack_start(message, false, false);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Add", Gtk::RESPONSE_OK);
  dialog.set_default_response(Gtk::RESPONSE_OK);
  // Double-clicking a row or pressing Enter on it gives the same response as the Add button, so
  // both take the path through the loop below.
  list.signal_row_activated().connect([&](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) {
    dialog.response(Gtk::RESPONSE_OK);
  });
  dialog.show_all();
  for (;;) {
    // Any response but OK ends the loop, including closing the window.
    if (dialog.run() != Gtk::RESPONSE_OK) return;
    auto it = list.get_selection()->get_selected();
    if (!it) {
      message.set_text("Pick a type from the list.");
      continue;
    }
    const std::string type = Glib::ustring((*it)[columns.type]);
    std::string error;
    // Places are passed as "#N", the form that also finds elements without a name, and -1 becomes
    // an empty string. Parent 4 after 7 gives "#4" and "#7"; the end of the top level after 9
    // gives "" and "#9". The indexes stay right over several attempts because a refused addition
    // leaves the document as it was.
    const std::string into = place.parent >= 0 ? "#" + std::to_string(place.parent) : "";
    const std::string after = place.after >= 0 ? "#" + std::to_string(place.after) : "";
    if (addElement(type, name.get_text(), into, after, error)) return;
    message.set_text(error);  // the engine's refusal; nothing changed
  }
}

// The element is passed by number, since it may have no name yet. A refusal is shown by edit() in
// the window, after the dialog has closed.
void StudioWindow::renameFromMenu() {
  if (selected_ < 0) return;
  Gtk::Dialog dialog("Rename", *this, true);
  Gtk::Entry entry;
  entry.set_text(project_.text().elements()[size_t(selected_)].name);
  entry.set_activates_default(true);
  dialog.get_content_area()->pack_start(entry, false, false, 6);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  // As the default button it is what Enter in the entry presses, through set_activates_default().
  dialog.add_button("Rename", Gtk::RESPONSE_OK)->grab_default();
  dialog.show_all();
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  std::string error;
  renameElement("#" + std::to_string(selected_), entry.get_text(), error);
}

void StudioWindow::duplicateFromMenu() {
  if (selected_ < 0) return;
  // Several selected elements are copied together by duplicateSelection(); the code below handles
  // a single one and has to supply its new name.
  if (selection().size() > 1) {
    std::string error;
    duplicateSelection(error);
    return;
  }
  const TextElement& e = project_.text().elements()[size_t(selected_)];
  std::string error;
  // The copy's name is derived from the element's own, or from its type if it has none, because
  // duplicateElement() selects the copy by that name.
  duplicateElement("#" + std::to_string(selected_),
                   project_.text().unusedName(e.name.empty() ? e.type : e.name), error);
}

// The id of each choice carries the target: empty for the top level, "#N" for context number N.
// The selected element itself is left out, as it cannot go into itself.
void StudioWindow::moveIntoFromMenu() {
  if (selected_ < 0) return;
  Gtk::Dialog dialog("Move into", *this, true);
  Gtk::ComboBoxText choice;
  choice.append("", "the top level");
  const auto& elements = project_.text().elements();
  for (size_t i = 0; i < elements.size(); ++i)
    if (elements[i].context && int(i) != selected_)
      choice.append("#" + std::to_string(i), elements[i].label());
  choice.set_active(0);
  dialog.get_content_area()->pack_start(choice, false, false, 6);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Move", Gtk::RESPONSE_OK);
  dialog.show_all();
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  std::string error;
  const std::string into = choice.get_active_id();
  // Last in the chosen context.
  const int parent = into.empty() ? -1 : std::atoi(into.c_str() + 1);
  const std::vector<int> kids = project_.text().children(parent);
  const std::string after = kids.empty() ? "" : "#" + std::to_string(kids.back());
  const std::vector<int> chosen = selection();
  if (chosen.size() > 1) {
    const int afterIndex = kids.empty() ? -1 : kids.back();
    const bool selfLast = std::find(chosen.begin(), chosen.end(), afterIndex) != chosen.end();
    // Several elements move in one edit, so they are refused or accepted together and the views
    // refresh once. They go by index straight to the project, since moveElementTo() takes a single
    // element.
    edit(
        [&](std::string& e) {
          return project_.moveMany(chosen, {parent, selfLast ? -1 : afterIndex}, e);
        },
        error);
    return;
  }
  moveElementTo("#" + std::to_string(selected_), into,
                after == "#" + std::to_string(selected_) ? "" : after, error);
}

// The question about unsaved edits comes after the folder is chosen, so cancelling the chooser
// never raises it.
void StudioWindow::newDemoFromMenu() {
  Gtk::FileChooserDialog dialog(*this, "New demo: a folder for it",
                                Gtk::FILE_CHOOSER_ACTION_CREATE_FOLDER);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Make the demo", Gtk::RESPONSE_OK);
  dialog.set_current_name("mydemo");
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  if (project_.modified() && !confirmDiscard("start a new demo")) return;
  std::string error;
  newDemo(dialog.get_filename(), error);
}

// Edits the length as an optional value: an empty entry means the document has none, which is also
// how a document without one is shown. The dialog stays open with the typed text until a length is
// accepted or it is cancelled.
void StudioWindow::lengthFromMenu() {
  if (!project_.isOpen()) return;
  Gtk::Dialog dialog("Demo length", *this, true);
  Gtk::Label note("Seconds the demo plays; the player ends there. Empty: " +
                  FormatSeconds(kDefaultDocumentLength) +
                  " s, as a document without a length plays.");
  note.set_line_wrap(true);
  note.set_xalign(0);
  Gtk::Entry entry;
  const std::optional<double> now = DocumentLength(project_.text());
  entry.set_text(now ? FormatSeconds(*now) : "");
  entry.set_activates_default(true);
  Gtk::Label message;
  message.set_xalign(0);
  auto* box = dialog.get_content_area();
  box->set_spacing(6);
  box->pack_start(note, false, false);
  box->pack_start(entry, false, false);
  box->pack_start(message, false, false);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Set", Gtk::RESPONSE_OK);
  dialog.set_default_response(Gtk::RESPONSE_OK);
  dialog.show_all();
  for (;;) {
    if (dialog.run() != Gtk::RESPONSE_OK) return;
    const std::string text = entry.get_text();
    std::optional<double> seconds;
    // An entry of nothing but spaces counts as empty and leaves `seconds` unset, which removes the
    // length instead of being refused as a bad number.
    if (text.find_first_not_of(" ") != std::string::npos) {
      // The beat grid is passed along because the field also takes a position in bars, such as
      // "bar 9.1", which depends on tempo and offset to become seconds.
      const auto parsed = ParseTimeField(text, grid_, false);
      // Written as not above 0 so that NaN is refused along with zero and negative numbers.
      if (!parsed || !(*parsed > 0)) {
        message.set_text("'" + text + "' is no length: seconds above 0, or bar 9.1");
        continue;
      }
      seconds = parsed;
    }
    std::string error;
    if (setDocumentLength(seconds, error)) return;
    message.set_text(error);
  }
}

}  // namespace studio
