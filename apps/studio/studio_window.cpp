// The studio's window; see studio_window.h.
//
// Sections:
//   1. Layout and menus
//   2. Loading and watching files
//   3. Views: refreshing, selection, the curve editor
//   4. Actions
//   5. Dialogs of the menus
//   6. Keys and closing
//   7. Time and picture
#include "studio_window.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
// The frame writer is private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "libs/violib/violib.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

constexpr double kMinimumLength = 180.0;  // the time line covers at least the demo's length
constexpr double kFrameStep = 1.0 / 25;   // Left and Right move one frame of 25 a second

std::string Seconds(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", t);
  return text;
}

bool EditableType(const std::string& type) {
  for (const char* t : {"spline", "vectorspline", "rgbaspline"})
    if (type == t) return true;
  return false;
}

// A menu entry showing its key, whose key the window itself handles (on_key_press_event), so
// that keys typed into fields are not taken from them.
Gtk::MenuItem* Item(Gtk::Menu& menu, const std::string& label, guint key, Gdk::ModifierType mods,
                    const std::function<void()>& action) {
  auto* item = Gtk::manage(new Gtk::MenuItem(label, true));
  if (key)
    if (auto* accel = dynamic_cast<Gtk::AccelLabel*>(item->get_child())) accel->set_accel(key, mods);
  item->signal_activate().connect(action);
  menu.append(*item);
  return item;
}

Gtk::Menu& Submenu(Gtk::MenuBar& bar, const std::string& label) {
  auto* top = Gtk::manage(new Gtk::MenuItem(label, true));
  auto* menu = Gtk::manage(new Gtk::Menu);
  top->set_submenu(*menu);
  bar.append(*top);
  return *menu;
}

void Separator(Gtk::Menu& menu) { menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem)); }

}  // namespace

void RequestCompatibilityContext() {
  const char* flags = std::getenv("GDK_GL");
  std::string value = flags ? flags : "";
  if (value.find("legacy") != std::string::npos) return;
  value = value.empty() ? "legacy" : value + ",legacy";
  setenv("GDK_GL", value.c_str(), 1);
}

// ---------------------------------------------------------------------------
// 1. Layout and menus
// ---------------------------------------------------------------------------

StudioWindow::StudioWindow(const StudioOptions& options)
    : options_(options),
      session_(options.pluginDirectory),
      project_(session_),
      pluginWatch_([dir = options.pluginDirectory] { return PluginSignature(dir); }) {
  set_title("studio");
  // Fits a 1024x768 screen with its panels.
  set_default_size(1000, 700);
  timeline_.setTime(options.start);
  project_.beforeReload = [this] { closeEditor(); };
  buildMenus();
  buildLayout();

  picture_.set_has_depth_buffer(true);
  picture_.set_auto_render(true);
  picture_.signal_realize().connect([this] {
    picture_.make_current();
    if (GError* e = gtk_gl_area_get_error(picture_.gobj())) {
      showError(std::string("OpenGL: ") + e->message);
      return;
    }
    loadInitial();
  });
  picture_.signal_unrealize().connect(
      [this] {
        picture_.make_current();
        closeEditor(true);
        session_.unloadAll();
      },
      false);
  picture_.signal_render().connect(sigc::mem_fun(*this, &StudioWindow::render), false);
  picture_.add_tick_callback(sigc::mem_fun(*this, &StudioWindow::tick));

  pollTimer_ = Glib::signal_timeout().connect(
      [this] {
        checkFiles();
        return true;
      },
      250);
  // Curve edits become edits of the document once the pointer lets go of the editor, and show
  // on the paused picture.
  editorTimer_ = Glib::signal_timeout().connect(
      [this] {
        if (!editor_) return true;
        if (!timeline_.playing()) picture_.queue_render();
        Gdk::ModifierType state{};
        int x, y;
        auto pointer = get_display()->get_default_seat()->get_pointer();
        if (get_window()) get_window()->get_device_position(pointer, x, y, state);
        if (!(state & Gdk::BUTTON1_MASK)) syncCurve();
        return true;
      },
      300);
  waveDone_.connect([this] {
    waves_.clear();
    std::string note;
    for (const auto& job : waveJobs_) {
      if (!job->finished()) note = "computing the waveform…";
      else if (!job->error().empty()) note = job->error();
      else waves_.push_back(job->peaks());
    }
    timelineView_.picture().waves = &waves_;
    timelineView_.picture().waveNote = waves_.empty() ? note : "";
    timelineView_.queue_draw();
  });
  show_all();
  error_.hide();
  diskBar_.hide();
  exportBar_.hide();
}

StudioWindow::~StudioWindow() {
  pollTimer_.disconnect();
  editorTimer_.disconnect();
  refreshIdle_.disconnect();
  waveJobs_.clear();
  closeEditor(true);
  if (picture_.get_realized()) picture_.make_current();
  session_.unloadAll();
}

void StudioWindow::buildMenus() {
  using M = Gdk::ModifierType;
  const M none{}, ctrl = Gdk::CONTROL_MASK, shift = Gdk::SHIFT_MASK, alt = Gdk::MOD1_MASK;
  Gtk::Menu& file = Submenu(menuBar_, "_File");
  Item(file, "_Open…", GDK_KEY_o, ctrl, [this] { openFromMenu(); });
  Item(file, "_Save", GDK_KEY_s, ctrl, [this] { saveFromMenu(false); });
  Item(file, "Save _As…", GDK_KEY_s, ctrl | shift, [this] { saveFromMenu(true); });
  Item(file, "_Reload from disk", 0, none, [this] {
    std::string error;
    if (project_.modified() && !confirmDiscard("reload the document from disk")) return;
    edit([this](std::string& e) { return project_.reloadFromDisk(e); }, error);
  });
  Separator(file);
  Item(file, "Export _video…", GDK_KEY_e, ctrl, [this] { exportFromMenu(); });
  Item(file, "Save _frame as PNG…", GDK_KEY_p, ctrl, [this] { frameFromMenu(); });
  Separator(file);
  Item(file, "_Quit", GDK_KEY_q, ctrl, [this] { requestClose(true); });

  Gtk::Menu& editMenu = Submenu(menuBar_, "_Edit");
  undoItem_ = Item(editMenu, "_Undo", GDK_KEY_z, ctrl, [this] {
    std::string error;
    undo(error);
  });
  redoItem_ = Item(editMenu, "_Redo", GDK_KEY_z, ctrl | shift, [this] {
    std::string error;
    redo(error);
  });
  auto* history = Gtk::manage(new Gtk::MenuItem("Undo _history", true));
  history->set_submenu(historyMenu_);
  editMenu.append(*history);

  Gtk::Menu& element = Submenu(menuBar_, "E_lement");
  Item(element, "_Add…", GDK_KEY_Insert, none, [this] { addFromMenu(); });
  Item(element, "_Duplicate…", GDK_KEY_d, ctrl, [this] { duplicateFromMenu(); });
  Item(element, "_Rename…", GDK_KEY_F2, none, [this] { renameFromMenu(); });
  Item(element, "D_elete", GDK_KEY_Delete, none, [this] {
    std::string error;
    if (selected_ >= 0) deleteElement("#" + std::to_string(selected_), error);
  });
  Separator(element);
  Item(element, "Move _up", GDK_KEY_Up, alt, [this] {
    std::string error;
    if (selected_ >= 0) moveElement("#" + std::to_string(selected_), -1, error);
  });
  Item(element, "Move do_wn", GDK_KEY_Down, alt, [this] {
    std::string error;
    if (selected_ >= 0) moveElement("#" + std::to_string(selected_), 1, error);
  });
  Item(element, "Move _into…", 0, none, [this] { moveIntoFromMenu(); });

  Gtk::Menu& play = Submenu(menuBar_, "_Playback");
  Item(play, "_Play or pause", GDK_KEY_space, none, [this] { setPlaying(!timeline_.playing()); });
  Item(play, "Back one _frame", GDK_KEY_Left, none, [this] { scrubTo(timeline_.time() - kFrameStep); });
  Item(play, "Forward one f_rame", GDK_KEY_Right, none, [this] { scrubTo(timeline_.time() + kFrameStep); });
  Item(play, "Back one _beat", GDK_KEY_Left, shift, [this] { scrubTo(grid_.previousBeat(timeline_.time())); });
  Item(play, "Forward one b_eat", GDK_KEY_Right, shift, [this] { scrubTo(grid_.nextBeat(timeline_.time())); });
  Item(play, "To the _start", GDK_KEY_Home, none, [this] { scrubTo(0); });
  Item(play, "To the _end", GDK_KEY_End, none, [this] { scrubTo(timeline_.length()); });

  Gtk::Menu& view = Submenu(menuBar_, "_View");
  Item(view, "Zoom _in", GDK_KEY_plus, ctrl, [this] { timelineView_.zoomBy(1.5); });
  Item(view, "Zoom _out", GDK_KEY_minus, ctrl, [this] { timelineView_.zoomBy(1 / 1.5); });
  Item(view, "_Fit the time line", GDK_KEY_0, ctrl, [this] { timelineView_.fitTime(timeline_.length()); });
  Item(view, "_Curve editor", 0, none, [this] { bottom_.set_current_page(1); });
  Item(view, "_Time line", 0, none, [this] { bottom_.set_current_page(0); });
}

void StudioWindow::buildLayout() {
  add(outer_);
  outer_.pack_start(menuBar_, false, false);
  outer_.pack_start(controls_, false, false);
  controls_.set_border_width(4);
  controls_.pack_start(playButton_, false, false);
  timeLabel_.set_width_chars(9);
  controls_.pack_start(timeLabel_, false, false);
  controls_.pack_start(loopCheck_, false, false);
  auto* tempoLabel = Gtk::manage(new Gtk::Label("Tempo"));
  controls_.pack_start(*tempoLabel, false, false);
  tempoSpin_.set_range(1, 1000);
  tempoSpin_.set_increments(1, 10);
  tempoSpin_.set_digits(2);
  tempoSpin_.set_width_chars(6);
  tempoSpin_.set_value(grid_.tempo);
  tempoSpin_.set_tooltip_text("Beats a minute of the beat grid (kept in NAME.qap.studio)");
  controls_.pack_start(tempoSpin_, false, false);
  auto* offsetLabel = Gtk::manage(new Gtk::Label("Offset"));
  controls_.pack_start(*offsetLabel, false, false);
  offsetSpin_.set_range(-600, 600);
  offsetSpin_.set_increments(0.01, 0.1);
  offsetSpin_.set_digits(3);
  offsetSpin_.set_width_chars(6);
  offsetSpin_.set_tooltip_text("Seconds where bar 1 starts");
  controls_.pack_start(offsetSpin_, false, false);
  zoomOut_.set_tooltip_text("Zoom the time line out (Ctrl+minus, Ctrl+wheel)");
  zoomIn_.set_tooltip_text("Zoom the time line in (Ctrl+plus, Ctrl+wheel)");
  zoomFit_.set_tooltip_text("Show the whole time line (Ctrl+0)");
  controls_.pack_end(zoomFit_, false, false);
  controls_.pack_end(zoomIn_, false, false);
  controls_.pack_end(zoomOut_, false, false);

  diskLabel_.set_line_wrap(true);
  dynamic_cast<Gtk::Container*>(diskBar_.get_content_area())->add(diskLabel_);
  diskBar_.add_button("Reload it (lose my edits)", 1);
  diskBar_.add_button("Keep my edits", 2);
  diskBar_.set_message_type(Gtk::MESSAGE_QUESTION);
  diskBar_.signal_response().connect([this](int response) {
    diskBar_.hide();
    if (response == 1) {
      std::string error;
      edit([this](std::string& e) { return project_.reloadFromDisk(e); }, error);
    } else {
      keepMineUntilChange_ = true;
      setStatus("Kept your edits; Save writes them over the file on disk.");
    }
  });
  outer_.pack_start(diskBar_, false, false);

  error_.set_xalign(0);
  error_.set_selectable(true);
  error_.set_line_wrap(true);
  error_.set_margin_start(6);
  error_.set_name("document-error");
  auto css = Gtk::CssProvider::create();
  css->load_from_data("#document-error { color: #c01c28; font-weight: bold; }");
  error_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  outer_.pack_start(error_, false, false);

  pictureFrame_.set(Gtk::ALIGN_CENTER, Gtk::ALIGN_CENTER, float(options_.width) / float(options_.height), false);
  pictureFrame_.set_shadow_type(Gtk::SHADOW_NONE);
  pictureFrame_.add(picture_);
  picture_.set_size_request(240, 180);
  inspector_.set_size_request(300, -1);
  horizontal_.pack1(pictureFrame_, true, false);
  horizontal_.pack2(inspector_, false, false);
  horizontal_.set_position(620);

  editorScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  editorScroll_.add(editorHost_);
  editorHost_.pack_start(editorPlaceholder_, true, true);
  bottom_.append_page(timelineView_, "Time line");
  bottom_.append_page(editorScroll_, "Curve");
  vertical_.pack1(horizontal_, true, false);
  vertical_.pack2(bottom_, true, false);
  vertical_.set_position(330);
  outer_.pack_start(vertical_, true, true);

  exportBar_.set_border_width(3);
  exportProgress_.set_show_text(true);
  exportBar_.pack_start(exportProgress_, true, true);
  exportBar_.pack_start(exportCancel_, false, false);
  exportCancel_.signal_clicked().connect([this] { exportJob_.cancel(); });
  outer_.pack_start(exportBar_, false, false);

  status_.set_xalign(0);
  status_.set_margin_start(6);
  status_.set_ellipsize(Pango::ELLIPSIZE_END);
  outer_.pack_start(status_, false, false);

  playButton_.signal_clicked().connect([this] { setPlaying(!timeline_.playing()); });
  loopCheck_.signal_toggled().connect([this] {
    if (filling_) return;
    setLoop(timeline_.loopStart(), timeline_.loopEnd(), loopCheck_.get_active());
  });
  auto gridChanged = [this] {
    if (filling_) return;
    std::string error;
    setBeatGrid(tempoSpin_.get_value(), offsetSpin_.get_value(), error);
  };
  tempoSpin_.signal_value_changed().connect(gridChanged);
  offsetSpin_.signal_value_changed().connect(gridChanged);
  zoomIn_.signal_clicked().connect([this] { timelineView_.zoomBy(1.5); });
  zoomOut_.signal_clicked().connect([this] { timelineView_.zoomBy(1 / 1.5); });
  zoomFit_.signal_clicked().connect([this] { timelineView_.fitTime(timeline_.length()); });

  timelineView_.picture().grid = &grid_;
  timelineView_.picture().waves = &waves_;
  timelineView_.onSelect = [this](int element) { selectIndex(element); };
  timelineView_.onSeek = [this](double t) { scrubTo(t); };
  timelineView_.onLoop = [this](double start, double end) { setLoop(start, end, end > start); };
  timelineView_.onTiming = [this](int element, double start, double end) {
    std::string error;
    setTiming("#" + std::to_string(element), start, end, error);
  };

  inspector_.dataDirectory = options_.dataDirectory;
  inspector_.setValue = [this](int element, const std::string& property, const std::string& value, std::string& error) {
    return setValue("#" + std::to_string(element), property, value, error);
  };
  inspector_.previewValue = [this](int element, const std::string& property, const std::string& value) {
    std::string ignored;
    if (session_.setInput(element, property, value, ignored) && !timeline_.playing()) picture_.queue_render();
  };
  inspector_.setLink = [this](int element, const std::string& property, const std::string& source,
                              std::string& error) { return setLink("#" + std::to_string(element), property, source, error); };
  inspector_.resetInput = [this](int element, const std::string& property, std::string& error) {
    return resetInput("#" + std::to_string(element), property, error);
  };
  inspector_.jumpTo = [this](const std::string& name) { selectElement(name); };
  showTime();
}

// ---------------------------------------------------------------------------
// 2. Loading and watching files
// ---------------------------------------------------------------------------

void StudioWindow::loadInitial() {
  std::string error;
  if (!session_.havePlugins() && !session_.loadPlugins(error)) {
    showError("PLUGIN ERROR: " + error);
    return;
  }
  session_.setTime(timeline_.time());
  DocumentLocation location;
  const std::string given = options_.document.empty() ? "demo.qap" : options_.document;
  const std::string from = options_.document.empty() ? options_.dataDirectory : options_.startDirectory;
  if (!LocateDocument(given, from, location, error) || !project_.open(location, error)) {
    showError(error);
    setStatus("Open a document with File > Open (Ctrl+O).");
    updateTitle();
    return;
  }
  afterLoad("Loaded " + location.displayName());
  if (!options_.edit.empty() && !selectElement(options_.edit)) setStatus("--edit: no element named " + options_.edit);
}

void StudioWindow::afterLoad(const std::string& status) {
  const DocumentLocation& where = project_.location();
  documentWatch_ = std::make_unique<ChangeWatch>(
      [path = where.path] { return path.empty() ? std::string() : FileSignature(path); });
  keepMineUntilChange_ = false;
  diskBar_.hide();
  clearError();
  readBeatGrid();
  startWaveforms();
  selected_ = -1;
  refreshViews();
  timelineView_.fitTime(timeline_.length());
  setStatus(status);
}

void StudioWindow::reloadDocument() {
  if (!project_.isOpen()) {
    loadInitial();
    return;
  }
  syncCurve();
  if (project_.modified() && !keepMineUntilChange_) {
    diskLabel_.set_text(project_.location().displayName() +
                        " changed on disk while you have unsaved edits. Reload it from disk?");
    diskBar_.show_all();
    return;
  }
  if (keepMineUntilChange_) return;
  picture_.make_current();
  std::string error;
  if (!edit([this](std::string& e) { return project_.reloadFromDisk(e); }, error)) {
    setStatus("The document did not load; showing the last good one.");
    return;
  }
  startWaveforms();
  setStatus("Reloaded the changed document");
}

void StudioWindow::reloadPlugins() {
  picture_.make_current();
  syncCurve();
  closeEditor();
  session_.setTime(timeline_.time());
  std::string error;
  if (!session_.loadPlugins(error)) {
    showError("PLUGIN ERROR: " + error);
    setStatus("The rebuilt plug-ins did not load; the old ones stay.");
  } else if (!project_.isOpen()) {
    loadInitial();
    return;
  } else {
    clearError();
    setStatus("Reloaded the rebuilt plug-ins");
  }
  shownGeneration_ = 0;  // new effects: the editor opens again on the new one
  refreshViews();
}

void StudioWindow::checkFiles() {
  if (!picture_.get_realized()) return;
  if (pluginWatch_.poll()) {
    reloadPlugins();
    if (documentWatch_) documentWatch_->poll();
    return;
  }
  if (documentWatch_ && documentWatch_->poll()) {
    if (keepMineUntilChange_ && !diskBar_.get_visible()) keepMineUntilChange_ = false;
    reloadDocument();
  }
}

// ---------------------------------------------------------------------------
// 3. Views
// ---------------------------------------------------------------------------

void StudioWindow::refreshViews() {
  const auto& elements = project_.text().elements();
  // The selection follows its element by name across loads.
  if (!selectedName_.empty()) selected_ = project_.text().find(selectedName_);
  if (selected_ >= int(elements.size())) selected_ = -1;
  timelineView_.setRows(project_.text());
  const double length = std::max(kMinimumLength, timelineView_.layout().length(kMinimumLength));
  timeline_.setLength(length);
  timelineView_.setSelected(selected_);
  inspector_.show(project_, selected_);
  // The curve editor works on an effect of the loaded document: open on the selected spline.
  const bool spline = selected_ >= 0 && EditableType(elements[size_t(selected_)].type);
  if (project_.generation() != shownGeneration_ || editedElement_ != selected_ || (spline && !editor_)) {
    shownGeneration_ = project_.generation();
    if (!(editor_ && editedElement_ == selected_)) openEditor();
  }
  updateTitle();
  // The Edit menu names what Undo and Redo would do.
  const HistoryEntry* u = project_.history().nextUndo();
  const HistoryEntry* r = project_.history().nextRedo();
  undoItem_->set_label(u ? "_Undo " + u->label : "_Undo");
  undoItem_->set_use_underline(true);
  undoItem_->set_sensitive(u != nullptr);
  redoItem_->set_label(r ? "_Redo " + r->label : "_Redo");
  redoItem_->set_use_underline(true);
  redoItem_->set_sensitive(r != nullptr);
  for (Gtk::Widget* w : historyMenu_.get_children()) historyMenu_.remove(*w);
  const std::vector<std::string> labels = project_.history().undoLabels(20);
  for (size_t i = 0; i < labels.size(); ++i) {
    auto* item = Gtk::manage(new Gtk::MenuItem(labels[i]));
    item->signal_activate().connect([this, i] {
      std::string error;
      for (size_t k = 0; k <= i; ++k)
        if (!undo(error)) break;
    });
    historyMenu_.append(*item);
  }
  historyMenu_.show_all();
  if (!timeline_.playing()) picture_.queue_render();
}

void StudioWindow::updateTitle() {
  std::string title = "studio";
  if (!project_.location().empty()) {
    title = (project_.modified() ? "*" : "") + project_.location().displayName() + " - studio";
  }
  set_title(title);
}

void StudioWindow::showTime() {
  timeLabel_.set_text(Seconds(timeline_.time()));
  timelineView_.setPlayhead(timeline_.time());
}

void StudioWindow::showError(const std::string& text) {
  error_.set_text(text);
  error_.show();
  errorShown_ = true;
  std::fprintf(stderr, "studio: %s\n", text.c_str());
}

void StudioWindow::clearError() {
  error_.set_text("");
  error_.hide();
  errorShown_ = false;
}

int StudioWindow::resolve(const std::string& element, std::string& error) const {
  if (!project_.isOpen()) {
    error = "no document is open";
    return -1;
  }
  const auto& elements = project_.text().elements();
  if (!element.empty() && element[0] == '#') {
    char* end = nullptr;
    const long n = std::strtol(element.c_str() + 1, &end, 10);
    if (end && !*end && element.size() > 1 && n >= 0 && n < long(elements.size())) return int(n);
    error = "no element number " + element.substr(1);
    return -1;
  }
  const int i = project_.text().find(element);
  if (i < 0) error = "no element named '" + element + "'";
  return i;
}

void StudioWindow::selectIndex(int element) {
  const auto& elements = project_.text().elements();
  if (element >= int(elements.size())) element = -1;
  syncCurve();
  selected_ = element;
  selectedName_ = element >= 0 ? elements[size_t(element)].name : "";
  if (element >= 0) timelineView_.revealElement(element);
  refreshViews();
  if (element >= 0) {
    const bool spline = EditableType(elements[size_t(element)].type);
    setStatus(spline && editor_ ? "Editing " + elements[size_t(element)].label() + ": its curve is on the Curve page"
                                : elements[size_t(element)].label() + ", line " +
                                      std::to_string(elements[size_t(element)].line));
  }
}

bool StudioWindow::selectElement(const std::string& name) {
  std::string error;
  const int i = resolve(name, error);
  if (i < 0) return false;
  selectIndex(i);
  return true;
}

void StudioWindow::closeEditor(bool quietly) {
  if (editor_ && editorDispose_) editorDispose_(editor_);
  editor_ = nullptr;
  editorDispose_ = nullptr;
  editedElement_ = -1;
  project_.watchCurve(-1);
  if (!quietly && editorHost_.get_children().empty()) editorHost_.pack_start(editorPlaceholder_, true, true);
}

void StudioWindow::openEditor() {
  closeEditor();
  const auto& elements = project_.text().elements();
  if (selected_ < 0 || selected_ >= int(elements.size()) || !session_.document()) return;
  const TextElement& e = elements[size_t(selected_)];
  if (!EditableType(e.type)) return;
  FxeElement element{};
  if (!fxe_element(session_.document(), selected_, &element) || !element.editorCreate || !element.editorDispose) return;
  editorHost_.remove(editorPlaceholder_);
  editor_ = element.editorCreate(editorHost_.gobj(), e.type.c_str(), element.effect);
  if (!editor_) {
    editorHost_.pack_start(editorPlaceholder_, true, true);
    setStatus("The editor did not open on " + e.label());
    return;
  }
  editorDispose_ = element.editorDispose;
  editedElement_ = selected_;
  project_.watchCurve(selected_);
}

void StudioWindow::syncCurve() {
  if (!editor_ || !session_.document()) return;
  if (project_.syncCurve()) {
    // The running curve is the edit already; only the views follow.
    updateTitle();
    const HistoryEntry* u = project_.history().nextUndo();
    undoItem_->set_label(u ? "_Undo " + u->label : "_Undo");
    undoItem_->set_use_underline(true);
    undoItem_->set_sensitive(u != nullptr);
    inspector_.show(project_, selected_);
  }
}

// ---------------------------------------------------------------------------
// 4. Actions
// ---------------------------------------------------------------------------

bool StudioWindow::edit(const std::function<bool(std::string&)>& action, std::string& error) {
  if (!picture_.get_realized() || !session_.havePlugins()) {
    error = "the studio is not ready: no plug-ins are loaded";
    showError(error);
    return false;
  }
  picture_.make_current();
  session_.setTime(timeline_.time());
  error.clear();
  const bool ok = action(error);
  if (!ok) {
    setStatus("Refused: " + error);
    showError(error);
  } else {
    clearError();
  }
  refreshViews();
  return ok;
}

bool StudioWindow::openDocument(const std::string& path, std::string& error) {
  DocumentLocation location;
  if (!LocateDocument(path, options_.startDirectory, location, error)) {
    showError(error);
    return false;
  }
  if (!edit([&](std::string& e) { return project_.open(location, e); }, error)) return false;
  afterLoad("Opened " + location.displayName());
  return true;
}

bool StudioWindow::seek(double seconds, std::string& error) {
  if (!std::isfinite(seconds) || seconds < 0) {
    error = "'" + std::to_string(seconds) + "' is not a time in seconds";
    return false;
  }
  scrubTo(seconds);
  return true;
}

bool StudioWindow::select(const std::string& element, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  selectIndex(i);
  return true;
}

bool StudioWindow::setValue(const std::string& element, const std::string& property, const std::string& value,
                            std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  const bool ok = edit([&](std::string& e) { return project_.setValue(i, property, value, e); }, error);
  if (ok) setStatus("Set " + property + " of " + project_.label(i));
  return ok;
}

bool StudioWindow::setLink(const std::string& element, const std::string& property, const std::string& source,
                           std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  return edit([&](std::string& e) { return project_.setLink(i, property, source, e); }, error);
}

bool StudioWindow::resetInput(const std::string& element, const std::string& property, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  return edit([&](std::string& e) { return project_.resetInput(i, property, e); }, error);
}

bool StudioWindow::addElement(const std::string& type, const std::string& name, const std::string& into,
                              const std::string& after, std::string& error) {
  Place place;
  if (!into.empty()) {
    place.parent = resolve(into, error);
    if (place.parent < 0) return false;
  }
  if (!after.empty()) {
    place.after = resolve(after, error);
    if (place.after < 0) return false;
  }
  if (!edit([&](std::string& e) { return project_.add(type, name, place, e); }, error)) return false;
  if (!name.empty()) selectElement(name);
  setStatus("Added " + (name.empty() ? type : type + " '" + name + "'"));
  return true;
}

bool StudioWindow::deleteElement(const std::string& element, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  const std::string label = project_.label(i);
  if (i == selected_) selectedName_.clear(), selected_ = -1;
  if (!edit([&](std::string& e) { return project_.remove(i, e); }, error)) return false;
  setStatus("Deleted " + label);
  return true;
}

bool StudioWindow::moveElement(const std::string& element, int direction, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  const TextElement& e = project_.text().elements()[size_t(i)];
  const std::vector<int> siblings = project_.text().children(e.parent);
  const auto at = std::find(siblings.begin(), siblings.end(), i) - siblings.begin();
  Place place{e.parent, -1};
  if (direction < 0) {
    if (at == 0) {
      error = project_.label(i) + " is the first in its place already";
      return false;
    }
    place.after = at >= 2 ? siblings[size_t(at - 2)] : -1;
  } else {
    if (size_t(at) + 1 >= siblings.size()) {
      error = project_.label(i) + " is the last in its place already";
      return false;
    }
    place.after = siblings[size_t(at + 1)];
  }
  return edit([&](std::string& err) { return project_.move(i, place, err); }, error);
}

bool StudioWindow::moveElementTo(const std::string& element, const std::string& into, const std::string& after,
                                 std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  Place place;
  if (!into.empty() && (place.parent = resolve(into, error)) < 0) return false;
  if (!after.empty() && (place.after = resolve(after, error)) < 0) return false;
  return edit([&](std::string& e) { return project_.move(i, place, e); }, error);
}

bool StudioWindow::renameElement(const std::string& element, const std::string& name, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  if (!edit([&](std::string& e) { return project_.rename(i, name, e); }, error)) return false;
  if (i == selected_) selectedName_ = name;
  refreshViews();
  return true;
}

bool StudioWindow::duplicateElement(const std::string& element, const std::string& name, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  if (!edit([&](std::string& e) { return project_.duplicate(i, name, e); }, error)) return false;
  selectElement(name);
  return true;
}

bool StudioWindow::setTiming(const std::string& element, double start, double end, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  const bool ok = edit([&](std::string& e) { return project_.setTiming(i, start, end, e); }, error);
  if (ok)
    setStatus(project_.label(i) + " from " + FormatSeconds(start) + " s" +
              (std::isfinite(end) ? " to " + FormatSeconds(end) + " s" : ", open") + " (bar " +
              grid_.barsAndBeats(start) + ")");
  return ok;
}

bool StudioWindow::undo(std::string& error) {
  if (!edit([this](std::string& e) { return project_.undo(e); }, error)) return false;
  if (!project_.restoredSelection().empty()) selectElement(project_.restoredSelection());
  setStatus("Undone");
  return true;
}

bool StudioWindow::redo(std::string& error) {
  if (!edit([this](std::string& e) { return project_.redo(e); }, error)) return false;
  if (!project_.restoredSelection().empty()) selectElement(project_.restoredSelection());
  setStatus("Redone");
  return true;
}

bool StudioWindow::save(const std::string& path, std::string& error) {
  std::string target = path;
  if (!target.empty()) target = fs::absolute(fs::path(options_.startDirectory) / target).lexically_normal().string();
  const bool newFile = !target.empty() && target != project_.location().path;
  if (!edit([&](std::string& e) { return project_.save(target, e); }, error)) return false;
  if (documentWatch_ && !newFile) documentWatch_->rebase();  // our own write is not an outside change
  if (newFile) {
    documentWatch_ = std::make_unique<ChangeWatch>([p = project_.location().path] { return FileSignature(p); });
    writeBeatGrid();
  }
  keepMineUntilChange_ = false;
  diskBar_.hide();
  setStatus("Saved " + project_.location().path);
  return true;
}

bool StudioWindow::startExport(const ExportSettings& settings, std::string& error) {
  if (!project_.isOpen()) {
    error = "no document is open";
    return false;
  }
  syncCurve();
  if (options_.playerProgram.empty()) {
    error = "no player program to make the video with";
    return false;
  }
  ExportSettings s = settings;
  s.file = fs::absolute(fs::path(options_.startDirectory) / s.file).lexically_normal().string();
  exportJob_.onProgress = [this](double progress, double left) {
    exportProgress_.set_fraction(progress);
    char text[96];
    if (left >= 0) std::snprintf(text, sizeof text, "%.0f %% — %.0f s left", progress * 100, left);
    else std::snprintf(text, sizeof text, "%.0f %%", progress * 100);
    exportProgress_.set_text(text);
  };
  exportJob_.onFinished = [this](bool ok, const std::string& message) {
    exportBar_.hide();
    exportOk_ = ok;
    exportResult_ = message;
    if (ok) setStatus("Exported the video " + message);
    else if (message == "cancelled") setStatus("Export cancelled");
    else showError("Export failed: " + message);
  };
  exportOk_ = false;
  exportResult_.clear();
  if (!exportJob_.start(options_.playerProgram, options_.dataDirectory, options_.pluginDirectory,
                        project_.text().text(), s, error)) {
    showError("Export failed: " + error);
    return false;
  }
  exportProgress_.set_fraction(0);
  exportProgress_.set_text("Exporting " + fs::path(s.file).filename().string() + "…");
  exportBar_.show_all();
  setStatus("Exporting " + s.file + " in the background");
  return true;
}

bool StudioWindow::drawOffscreen(const std::function<void()>& frames, std::vector<uint8_t>* pixels,
                                 std::string& error) {
  if (!picture_.get_realized() || !session_.document()) {
    error = "no picture to draw";
    return false;
  }
  picture_.make_current();
  const int w = options_.width, h = options_.height;
  // A framebuffer of the document's size, apart from the window's.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint fbo = 0, colour = 0, depth = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    glViewport(0, 0, w, h);
    frames();
    if (pixels) {
      pixels->assign(size_t(w) * size_t(h) * 4, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
  glDeleteRenderbuffers(1, &depth);
  glDeleteRenderbuffers(1, &colour);
  glDeleteFramebuffers(1, &fbo);
  picture_.queue_render();
  if (!complete) error = "OpenGL offers no framebuffer of " + std::to_string(w) + "x" + std::to_string(h);
  return complete;
}

bool StudioWindow::saveFrame(const std::string& path, std::string& error) {
  std::vector<uint8_t> pixels;
  const auto frame = [this] {
    session_.setTime(timeline_.time());
    session_.draw(timeline_.playing());
    glFinish();
  };
  if (!drawOffscreen(frame, &pixels, error)) return false;
  const int w = options_.width, h = options_.height;
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // a frame is opaque
  const std::string target = fs::absolute(fs::path(options_.startDirectory) / path).lexically_normal().string();
  // Rows from the bottom up: written from the last row with a negative stride.
  if (!stbi_write_png(target.c_str(), w, h, 4, pixels.data() + size_t(w) * size_t(h - 1) * 4, -w * 4)) {
    error = "cannot write " + target;
    return false;
  }
  setStatus("Saved the frame at " + Seconds(timeline_.time()) + " as " + target);
  return true;
}

bool StudioWindow::measurePlayback(double from, double to, int fps, std::string& result, std::string& error) {
  if (!(to > from) || from < 0 || fps < 1) {
    error = "measure from a time to a later one, at 1 frame a second or more";
    return false;
  }
  // Frame k shows from + k / fps, as the player's --fps steps; each is finished before the next.
  long frames = 0;
  gint64 began = 0;
  const auto play = [&] {
    session_.setTime(from);
    session_.draw(true);  // the first frame starts the music and loads what is late: not counted
    glFinish();
    began = g_get_monotonic_time();
    for (long k = 1;; ++k) {
      const double t = from + double(k) / fps;
      if (t >= to) break;
      session_.setTime(t);
      session_.draw(true);
      glFinish();
      ++frames;
    }
  };
  if (!drawOffscreen(play, nullptr, error)) return false;
  const double seconds = double(g_get_monotonic_time() - began) * 1e-6;
  fxe_stop_streams(session_.document());
  char text[128];
  std::snprintf(text, sizeof text, "%ld frames at %dx%d, %.1f frames per second", frames, options_.width,
                options_.height, seconds > 0 ? frames / seconds : 0.0);
  result = text;
  session_.setTime(timeline_.time());
  return true;
}

bool StudioWindow::setBeatGrid(double tempo, double offset, std::string& error) {
  if (!std::isfinite(tempo) || tempo < 1 || tempo > 1000 || !std::isfinite(offset)) {
    error = "the tempo is 1 to 1000 beats a minute and the offset a number of seconds";
    return false;
  }
  grid_.tempo = tempo;
  grid_.offset = offset;
  filling_ = true;
  tempoSpin_.set_value(tempo);
  offsetSpin_.set_value(offset);
  filling_ = false;
  writeBeatGrid();
  timelineView_.queue_draw();
  return true;
}

void StudioWindow::readBeatGrid() {
  grid_ = BeatGrid{};
  const std::string& path = project_.location().path;
  if (!path.empty()) {
    std::ifstream in(SettingsPath(path));
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      std::string error;
      if (!ReadBeatGrid(text.str(), grid_, error)) {
        grid_ = BeatGrid{};
        setStatus(SettingsPath(path) + ": " + error + "; the beat grid is 120 beats a minute");
      }
    }
  }
  filling_ = true;
  tempoSpin_.set_value(grid_.tempo);
  offsetSpin_.set_value(grid_.offset);
  filling_ = false;
}

void StudioWindow::writeBeatGrid() {
  const std::string& path = project_.location().path;
  if (path.empty()) return;  // an archive document: the grid lives while the studio runs
  const std::string settings = SettingsPath(path);
  std::ofstream out(settings, std::ios::binary | std::ios::trunc);
  out << WriteBeatGrid(grid_, fs::path(path).filename().string());
  if (!out) setStatus("cannot write " + settings);
}

void StudioWindow::startWaveforms() {
  waveJobs_.clear();
  waves_.clear();
  timelineView_.picture().waveNote = "no music in the document";
  const auto& elements = project_.text().elements();
  for (size_t i = 0; i < elements.size(); ++i) {
    const std::string& type = elements[i].type;
    const char* input = type == "mp3player" ? "music" : type == "wavplayer" ? "wav" : nullptr;
    if (!input) continue;
    const std::string file = project_.valueText(int(i), input);
    // The bytes come through the file library here, on the thread that uses it.
    void* bytes = nullptr;
    size_t size = 0;
    if (!vio_load_at_most(file.c_str(), FXE_RESOURCE_MAX_BYTES, &bytes, &size)) {
      timelineView_.picture().waveNote = std::string("no waveform: ") + vio_error();
      continue;
    }
    std::vector<uint8_t> copy(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
    vio_free(bytes);
    double start = 0;
    if (elements[i].start) start = std::atof(elements[i].start->c_str());
    waveJobs_.push_back(std::make_unique<WaveformJob>(std::move(copy), file, start, [this] { waveDone_.emit(); }));
    timelineView_.picture().waveNote = "computing the waveform…";
  }
  timelineView_.queue_draw();
}

bool StudioWindow::waveformReady() const {
  if (waveJobs_.empty()) return true;
  for (const auto& job : waveJobs_)
    if (!job->finished()) return false;
  return true;
}

// ---------------------------------------------------------------------------
// 5. Dialogs of the menus
// ---------------------------------------------------------------------------

bool StudioWindow::confirmDiscard(const std::string& what) {
  Gtk::MessageDialog ask(*this, "You have unsaved edits.", false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
  ask.set_secondary_text("To " + what + " loses them.");
  ask.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  ask.add_button("Discard my edits", Gtk::RESPONSE_OK);
  return ask.run() == Gtk::RESPONSE_OK;
}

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
  syncCurve();
  if (project_.modified() && !confirmDiscard("open another document")) return;
  Gtk::FileChooserDialog dialog(*this, "Open a demo document", Gtk::FILE_CHOOSER_ACTION_OPEN);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Open", Gtk::RESPONSE_OK);
  auto filter = Gtk::FileFilter::create();
  filter->set_name("Demo documents (*.qap)");
  filter->add_pattern("*.qap");
  dialog.add_filter(filter);
  if (!project_.location().path.empty()) dialog.set_current_folder(fs::path(project_.location().path).parent_path().string());
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  std::string error;
  openDocument(dialog.get_filename(), error);
}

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
  from.set_range(0, 36000);
  from.set_digits(2);
  from.set_increments(1, 10);
  to.set_range(0, 36000);
  to.set_digits(2);
  to.set_increments(1, 10);
  fps.set_range(1, 240);
  fps.set_increments(1, 5);
  fps.set_value(30);
  const bool loop = timeline_.looping() && timeline_.loopEnd() > timeline_.loopStart();
  from.set_value(loop ? timeline_.loopStart() : 0);
  to.set_value(loop ? timeline_.loopEnd() : timeline_.length());
  size.set_text(std::to_string(options_.width) + "x" + std::to_string(options_.height));
  const std::string base = project_.location().readOnly() ? Glib::get_home_dir() : fs::path(project_.location().path).parent_path().string();
  file.set_text((fs::path(base) / "video.mp4").string());
  Gtk::Button browse("…");
  browse.signal_clicked().connect([&] {
    Gtk::FileChooserDialog chooser(dialog, "Video file", Gtk::FILE_CHOOSER_ACTION_SAVE);
    chooser.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    chooser.add_button("Choose", Gtk::RESPONSE_OK);
    chooser.set_filename(file.get_text());
    if (chooser.run() == Gtk::RESPONSE_OK) file.set_text(chooser.get_filename());
  });
  const char* labels[] = {"File", "From (s)", "To (s)", "Frames a second", "Size (WxH)"};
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
  std::snprintf(name, sizeof name, "frame-%.2f.png", timeline_.time());
  dialog.set_current_name(name);
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  std::string error;
  if (!saveFrame(dialog.get_filename(), error)) showError(error);
}

void StudioWindow::addFromMenu() {
  if (!project_.isOpen()) return;
  Gtk::Dialog dialog("Add an element", *this, true);
  dialog.set_default_size(640, 460);
  Gtk::SearchEntry search;
  search.set_placeholder_text("Search types and descriptions");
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
    row[columns.fits] = t.compatible;
    row[columns.library] = t.library;
    row[columns.description] = t.description;
  }
  auto filtered = Gtk::TreeModelFilter::create(store);
  filtered->set_visible_func([&](const Gtk::TreeModel::const_iterator& it) {
    const std::string needle = Glib::ustring(search.get_text()).lowercase();
    if (needle.empty()) return true;
    const std::string hay = Glib::ustring((*it)[columns.type] + " " + (*it)[columns.description] + " " +
                                          (*it)[columns.fits]).lowercase();
    return hay.find(needle) != std::string::npos;
  });
  Gtk::TreeView list(filtered);
  list.set_name("catalogue");
  list.append_column("Type", columns.type);
  list.append_column("Fits in", columns.fits);
  list.append_column("Plug-in", columns.library);
  list.append_column("Description", columns.description);
  search.signal_search_changed().connect([&] { filtered->refilter(); });
  Gtk::ScrolledWindow scroll;
  scroll.add(list);
  Gtk::Entry name;
  name.set_placeholder_text("name (optional)");
  // Where: into the selected context, or after the selected element.
  const auto& elements = project_.text().elements();
  Place place;
  std::string where = "at the top level, first";
  if (selected_ >= 0) {
    const TextElement& e = elements[size_t(selected_)];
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
  Gtk::Label whereLabel("The new element goes " + where + ".");
  whereLabel.set_xalign(0);
  Gtk::Label message;
  message.set_xalign(0);
  message.set_line_wrap(true);
  message.get_style_context()->add_class("inspector-error");
  auto* box = dialog.get_content_area();
  box->set_spacing(4);
  box->pack_start(search, false, false);
  box->pack_start(scroll, true, true);
  box->pack_start(name, false, false);
  box->pack_start(whereLabel, false, false);
  box->pack_start(message, false, false);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Add", Gtk::RESPONSE_OK);
  list.signal_row_activated().connect([&](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { dialog.response(Gtk::RESPONSE_OK); });
  dialog.show_all();
  for (;;) {
    if (dialog.run() != Gtk::RESPONSE_OK) return;
    auto it = list.get_selection()->get_selected();
    if (!it) {
      message.set_text("Pick a type from the list.");
      continue;
    }
    const std::string type = Glib::ustring((*it)[columns.type]);
    std::string error;
    const std::string into = place.parent >= 0 ? "#" + std::to_string(place.parent) : "";
    const std::string after = place.after >= 0 ? "#" + std::to_string(place.after) : "";
    if (addElement(type, name.get_text(), into, after, error)) return;
    message.set_text(error);  // the engine's refusal; nothing changed
  }
}

void StudioWindow::renameFromMenu() {
  if (selected_ < 0) return;
  Gtk::Dialog dialog("Rename", *this, true);
  Gtk::Entry entry;
  entry.set_text(project_.text().elements()[size_t(selected_)].name);
  entry.set_activates_default(true);
  dialog.get_content_area()->pack_start(entry, false, false, 6);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Rename", Gtk::RESPONSE_OK)->grab_default();
  dialog.show_all();
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  std::string error;
  renameElement("#" + std::to_string(selected_), entry.get_text(), error);
}

void StudioWindow::duplicateFromMenu() {
  if (selected_ < 0) return;
  const TextElement& e = project_.text().elements()[size_t(selected_)];
  std::string error;
  duplicateElement("#" + std::to_string(selected_), project_.text().unusedName(e.name.empty() ? e.type : e.name), error);
}

void StudioWindow::moveIntoFromMenu() {
  if (selected_ < 0) return;
  Gtk::Dialog dialog("Move into", *this, true);
  Gtk::ComboBoxText choice;
  choice.append("", "the top level");
  const auto& elements = project_.text().elements();
  for (size_t i = 0; i < elements.size(); ++i)
    if (elements[i].context && int(i) != selected_) choice.append("#" + std::to_string(i), elements[i].label());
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
  moveElementTo("#" + std::to_string(selected_), into, after == "#" + std::to_string(selected_) ? "" : after, error);
}

// ---------------------------------------------------------------------------
// 6. Keys and closing
// ---------------------------------------------------------------------------

bool StudioWindow::on_key_press_event(GdkEventKey* event) {
  const guint mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
  const guint key = gdk_keyval_to_lower(event->keyval);
  Gtk::Widget* focus = get_focus();
  const bool typing = focus && (dynamic_cast<Gtk::Editable*>(focus) || dynamic_cast<Gtk::TextView*>(focus));
  // Keys without Ctrl or Alt belong to the field being typed in.
  if (typing && !(mods & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) return Gtk::Window::on_key_press_event(event);
  std::string error;
  const bool ctrl = mods & GDK_CONTROL_MASK, shift = mods & GDK_SHIFT_MASK, alt = mods & GDK_MOD1_MASK;
  if (!ctrl && !alt) {
    switch (key) {
      case GDK_KEY_space: setPlaying(!timeline_.playing()); return true;
      case GDK_KEY_Left: scrubTo(shift ? grid_.previousBeat(timeline_.time()) : timeline_.time() - kFrameStep); return true;
      case GDK_KEY_Right: scrubTo(shift ? grid_.nextBeat(timeline_.time()) : timeline_.time() + kFrameStep); return true;
      case GDK_KEY_Home: scrubTo(0); return true;
      case GDK_KEY_End: scrubTo(timeline_.length()); return true;
      case GDK_KEY_Delete:
        if (selected_ >= 0) deleteElement("#" + std::to_string(selected_), error);
        return true;
      case GDK_KEY_Insert: addFromMenu(); return true;
      case GDK_KEY_F2: renameFromMenu(); return true;
      default: break;
    }
  }
  if (ctrl && !alt) {
    switch (key) {
      case GDK_KEY_z: shift ? redo(error) : undo(error); return true;
      case GDK_KEY_y: redo(error); return true;
      case GDK_KEY_s: saveFromMenu(shift); return true;
      case GDK_KEY_o: openFromMenu(); return true;
      case GDK_KEY_e: exportFromMenu(); return true;
      case GDK_KEY_p: frameFromMenu(); return true;
      case GDK_KEY_d: duplicateFromMenu(); return true;
      case GDK_KEY_q: requestClose(true); return true;
      case GDK_KEY_plus:
      case GDK_KEY_equal:
      case GDK_KEY_KP_Add: timelineView_.zoomBy(1.5); return true;
      case GDK_KEY_minus:
      case GDK_KEY_KP_Subtract: timelineView_.zoomBy(1 / 1.5); return true;
      case GDK_KEY_0: timelineView_.fitTime(timeline_.length()); return true;
      default: break;
    }
  }
  if (alt && !ctrl && (key == GDK_KEY_Up || key == GDK_KEY_Down)) {
    if (selected_ >= 0) moveElement("#" + std::to_string(selected_), key == GDK_KEY_Up ? -1 : 1, error);
    return true;
  }
  return Gtk::Window::on_key_press_event(event);
}

void StudioWindow::requestClose(bool ask) {
  syncCurve();
  if (!ask || !project_.modified()) {
    closeQuestion_.reset();
    hide();
    return;
  }
  closeQuestion_ = std::make_unique<Gtk::MessageDialog>(
      *this, "Save the changes to " + project_.location().displayName() + " before closing?", false,
      Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
  closeQuestion_->set_secondary_text("Your edits are lost if you close without saving.");
  closeQuestion_->add_button("Close without saving", 1);
  closeQuestion_->add_button("Cancel", Gtk::RESPONSE_CANCEL);
  closeQuestion_->add_button("Save", Gtk::RESPONSE_OK);
  closeQuestion_->signal_response().connect([this](int response) {
    // The dialog is released after this handler returns.
    Glib::signal_idle().connect_once([this] { closeQuestion_.reset(); });
    closeQuestion_->hide();
    if (response == 1) {
      hide();
    } else if (response == Gtk::RESPONSE_OK) {
      saveFromMenu(false);
      if (!project_.modified()) hide();
    }
  });
  closeQuestion_->show();
}

bool StudioWindow::on_delete_event(GdkEventAny*) {
  requestClose(true);
  return true;  // requestClose hides the window when it may close
}

// ---------------------------------------------------------------------------
// 7. Time and picture
// ---------------------------------------------------------------------------

void StudioWindow::scrubTo(double t) {
  timeline_.setTime(t);
  showTime();
  timelineView_.follow(timeline_.time());
  picture_.queue_render();
}

void StudioWindow::setLoop(double start, double end, bool on) {
  timeline_.setLoop(start, end, on);
  filling_ = true;
  loopCheck_.set_active(timeline_.looping());
  filling_ = false;
  timelineView_.picture().looping = timeline_.looping();
  timelineView_.picture().loopStart = timeline_.loopStart();
  timelineView_.picture().loopEnd = timeline_.loopEnd();
  timelineView_.queue_draw();
}

void StudioWindow::setPlaying(bool playing) {
  if (playing) timeline_.play();
  else timeline_.pause();
  if (!playing && picture_.get_realized()) {  // the music stops with the picture
    picture_.make_current();
    fxe_stop_streams(session_.document());
  }
  playButton_.set_label(timeline_.playing() ? "Pause" : "Play");
  lastFrame_ = 0;
}

bool StudioWindow::tick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (timeline_.playing()) {
    if (lastFrame_ != 0) timeline_.advance(double(now - lastFrame_) * 1e-6);
    lastFrame_ = now;
    if (!timeline_.playing()) playButton_.set_label("Play");  // stopped at the end
    showTime();
    timelineView_.follow(timeline_.time());
    picture_.queue_render();
  }
  return true;
}

bool StudioWindow::render(const Glib::RefPtr<Gdk::GLContext>&) {
  const int scale = picture_.get_scale_factor();
  glViewport(0, 0, picture_.get_allocated_width() * scale, picture_.get_allocated_height() * scale);
  session_.setTime(timeline_.time());
  session_.draw(timeline_.playing());
  glFlush();
  // A fault met while drawing (a formula changed at run time) switched its element off.
  const std::string fault = session_.fault();
  if (!fault.empty() && error_.get_text() != fault) showError(fault);
  return true;
}

std::vector<uint8_t> StudioWindow::readPicture(int& width, int& height) {
  width = height = 0;
  if (!picture_.get_realized()) return {};
  picture_.make_current();
  picture_.attach_buffers();
  const int scale = picture_.get_scale_factor();
  width = picture_.get_allocated_width() * scale;
  height = picture_.get_allocated_height() * scale;
  glViewport(0, 0, width, height);
  session_.setTime(timeline_.time());
  session_.draw(timeline_.playing());
  glFinish();
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

}  // namespace studio
