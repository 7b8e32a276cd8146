// The studio's window; see studio_window.h.
#include "studio_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace studio {

namespace {

constexpr double kMinimumLength = 180.0;  // the time line covers at least the demo's length

std::string Seconds(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", t);
  return text;
}

bool EditableType(const std::string& type) {
  for (const char* t : {"spline", "vectorspline", "rgbaspline"}) {
    if (type == t) return true;
  }
  return false;
}

}  // namespace

void RequestCompatibilityContext() {
  const char* flags = std::getenv("GDK_GL");
  std::string value = flags ? flags : "";
  if (value.find("legacy") != std::string::npos) return;
  value = value.empty() ? "legacy" : value + ",legacy";
  setenv("GDK_GL", value.c_str(), 1);
}

StudioWindow::StudioWindow(const StudioOptions& options)
    : options_(options),
      session_(options.pluginDirectory),
      documentWatch_([path = options.document] { return FileSignature(path); }),
      pluginWatch_([dir = options.pluginDirectory] { return PluginSignature(dir); }) {
  set_title("studio - " + std::filesystem::path(options.document).filename().string());
  set_default_size(std::max(1280, options.width + 640), options.height + 420);
  timeline_.setTime(options.start);
  buildControls();

  picture_.set_has_depth_buffer(true);
  picture_.set_auto_render(true);
  picture_.set_size_request(options.width / 2, options.height / 2);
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
        closeEditor();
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
  // Edits in the curve editor show on the paused picture too.
  editorTimer_ = Glib::signal_timeout().connect(
      [this] {
        if (editor_ && !timeline_.playing()) picture_.queue_render();
        return true;
      },
      100);
  show_all();
  error_.hide();
}

StudioWindow::~StudioWindow() {
  pollTimer_.disconnect();
  editorTimer_.disconnect();
  closeEditor();
  if (picture_.get_realized()) picture_.make_current();
  session_.unloadAll();
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

void StudioWindow::buildControls() {
  add(outer_);
  outer_.pack_start(controls_, false, false);
  controls_.set_border_width(4);
  controls_.pack_start(playButton_, false, false);
  timeLabel_.set_width_chars(10);
  controls_.pack_start(timeLabel_, false, false);
  scale_.set_range(0, timeline_.length());
  scale_.set_increments(0.01, 1.0);
  scale_.set_digits(2);
  scale_.set_draw_value(false);
  scale_.set_hexpand(true);
  controls_.pack_start(scale_, true, true);
  for (Gtk::SpinButton* s : {&loopFrom_, &loopTo_}) {
    s->set_range(0, timeline_.length());
    s->set_increments(0.5, 2.0);
    s->set_digits(2);
    s->set_width_chars(6);
  }
  loopTo_.set_value(10);
  controls_.pack_start(loopCheck_, false, false);
  controls_.pack_start(loopFrom_, false, false);
  controls_.pack_start(loopTo_, false, false);
  controls_.pack_start(saveButton_, false, false);

  error_.set_xalign(0);
  error_.set_selectable(true);
  error_.set_line_wrap(true);
  error_.set_margin_start(6);
  error_.set_name("document-error");
  auto css = Gtk::CssProvider::create();
  css->load_from_data("#document-error { color: #b00000; font-weight: bold; }");
  error_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  outer_.pack_start(error_, false, false);

  outer_.pack_start(sides_, true, true);
  store_ = Gtk::TreeStore::create(columns_);
  tree_.set_model(store_);
  tree_.append_column("Element", columns_.label);
  tree_.append_column("Start", columns_.start);
  tree_.append_column("End", columns_.end);
  tree_.append_column("Line", columns_.line);
  treeScroll_.add(tree_);
  treeScroll_.set_size_request(300, -1);
  sides_.pack1(treeScroll_, false, true);
  sides_.pack2(pictureAndEditor_, true, true);

  pictureFrame_.set(Gtk::ALIGN_CENTER, Gtk::ALIGN_CENTER, static_cast<float>(options_.width) / options_.height, false);
  pictureFrame_.set_shadow_type(Gtk::SHADOW_NONE);
  pictureFrame_.add(picture_);
  pictureAndEditor_.pack1(pictureFrame_, true, true);
  editorHost_.set_size_request(-1, 300);
  editorHost_.pack_start(editorPlaceholder_, true, true);
  pictureAndEditor_.pack2(editorHost_, false, true);

  status_.set_xalign(0);
  status_.set_margin_start(6);
  outer_.pack_start(status_, false, false);

  playButton_.signal_clicked().connect([this] { setPlaying(!timeline_.playing()); });
  scale_.signal_value_changed().connect([this] {
    if (filling_) return;
    timeline_.setTime(scale_.get_value());
    showTime();
    picture_.queue_render();
  });
  auto loopChanged = [this] {
    timeline_.setLoop(loopFrom_.get_value(), loopTo_.get_value(), loopCheck_.get_active());
  };
  loopCheck_.signal_toggled().connect(loopChanged);
  loopFrom_.signal_value_changed().connect(loopChanged);
  loopTo_.signal_value_changed().connect(loopChanged);
  saveButton_.signal_clicked().connect([this] { save(); });
  tree_.get_selection()->signal_changed().connect([this] {
    if (filling_) return;
    Gtk::TreeModel::iterator it = tree_.get_selection()->get_selected();
    openEditorFor(it ? (*it)[columns_.index] : -1);
  });
  showTime();
}

void StudioWindow::showTime() {
  timeLabel_.set_text(Seconds(timeline_.time()));
  if (std::fabs(scale_.get_value() - timeline_.time()) > 1e-9) {
    filling_ = true;
    scale_.set_value(timeline_.time());
    filling_ = false;
  }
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

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

void StudioWindow::loadInitial() {
  std::string error;
  if (!session_.loadPlugins(error)) {
    showError("PLUGIN ERROR: " + error);
    return;
  }
  session_.setTime(timeline_.time());
  if (!session_.loadDocument(options_.document, error)) {
    showError(error);
    return;
  }
  clearError();
  fillTree();
  setStatus("Loaded " + options_.document);
  if (!options_.edit.empty() && !selectElement(options_.edit)) setStatus("--edit: no element named " + options_.edit);
}

void StudioWindow::reloadDocument() {
  const std::string selected = selectedName();
  const bool hadEdits = editor_ != nullptr;
  picture_.make_current();
  // The editor works on the old document's effect: it closes before that effect goes.
  std::string error;
  session_.setTime(timeline_.time());
  if (!session_.havePlugins()) {
    loadInitial();
    return;
  }
  closeEditor();
  if (!session_.loadDocument(options_.document, error)) {
    showError(error);
    setStatus("The document did not load; showing the last good one.");
    if (!selected.empty()) selectElement(selected);
    picture_.queue_render();
    return;
  }
  clearError();
  fillTree();
  if (!selected.empty()) selectElement(selected);
  setStatus(std::string("Reloaded the changed document") + (hadEdits ? "; curves edited and not saved now have the file's keys" : ""));
  picture_.queue_render();
}

void StudioWindow::reloadPlugins() {
  const std::string selected = selectedName();
  picture_.make_current();
  closeEditor();
  session_.setTime(timeline_.time());
  std::string error, status;
  if (!session_.loadPlugins(error)) {
    showError("PLUGIN ERROR: " + error);
    status = "The rebuilt plug-ins did not load; the old ones stay.";
  } else if (!session_.document()) {
    loadInitial();
  } else {
    clearError();
    fillTree();
    status = "Reloaded the rebuilt plug-ins";
  }
  if (!selected.empty()) selectElement(selected);
  if (!status.empty()) setStatus(status);
  picture_.queue_render();
}

void StudioWindow::checkFiles() {
  if (!picture_.get_realized()) return;
  if (pluginWatch_.poll()) {
    reloadPlugins();
    documentWatch_.poll();
    return;
  }
  if (documentWatch_.poll()) reloadDocument();
}

bool StudioWindow::save() {
  std::string error;
  picture_.make_current();
  if (!session_.save(error)) {
    showError("Saving failed: " + error);
    return false;
  }
  documentWatch_.rebase();  // our own write is not an outside change
  setStatus("Saved " + options_.document);
  return true;
}

// ---------------------------------------------------------------------------
// The tree and the editor
// ---------------------------------------------------------------------------

void StudioWindow::fillTree() {
  filling_ = true;
  store_->clear();
  rows_ = session_.elements();
  std::vector<Gtk::TreeModel::Row> parents;
  double length = kMinimumLength;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const ElementRow& r = rows_[i];
    parents.resize(static_cast<size_t>(r.depth));
    Gtk::TreeModel::Row row = parents.empty() ? *store_->append() : *store_->append(parents.back().children());
    row[columns_.label] = r.name.empty() ? r.type : r.type + " '" + r.name + "'";
    row[columns_.start] = Seconds(r.start);
    row[columns_.end] = std::isfinite(r.end) ? Seconds(r.end) : "";
    row[columns_.line] = r.line;
    row[columns_.index] = static_cast<int>(i);
    if (r.context) parents.push_back(row);
    if (std::isfinite(r.end)) length = std::max(length, static_cast<double>(r.end));
  }
  tree_.expand_all();
  timeline_.setLength(length);
  scale_.set_range(0, length);
  loopFrom_.set_range(0, length);
  loopTo_.set_range(0, length);
  filling_ = false;
  showTime();
}

std::string StudioWindow::selectedName() const {
  if (editedElement_ < 0 || editedElement_ >= static_cast<int>(rows_.size())) return "";
  return rows_[static_cast<size_t>(editedElement_)].name;
}

bool StudioWindow::selectElement(const std::string& name) {
  bool found = false;
  store_->foreach_iter([&](const Gtk::TreeModel::iterator& it) {
    const int index = (*it)[columns_.index];
    if (index >= 0 && index < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(index)].name == name) {
      tree_.expand_to_path(store_->get_path(it));
      tree_.get_selection()->unselect_all();
      tree_.get_selection()->select(it);
      found = true;
      return true;
    }
    return false;
  });
  return found;
}

void StudioWindow::closeEditor() {
  if (editor_ && editorDispose_) editorDispose_(editor_);
  editor_ = nullptr;
  editorDispose_ = nullptr;
  editedElement_ = -1;
}

void StudioWindow::openEditorFor(int index) {
  closeEditor();
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  const ElementRow& r = rows_[static_cast<size_t>(index)];
  editedElement_ = index;
  if (!EditableType(r.type) || !r.element.editorCreate || !r.element.editorDispose) {
    setStatus((r.name.empty() ? r.type : r.name) + ": no curve to edit");
    return;
  }
  editor_ = r.element.editorCreate(editorHost_.gobj(), r.type.c_str(), r.element.effect);
  if (!editor_) {
    setStatus("The editor did not open on " + r.name);
    return;
  }
  editorDispose_ = r.element.editorDispose;
  setStatus("Editing " + r.type + " '" + r.name + "': Save writes the curve into the document");
}

// ---------------------------------------------------------------------------
// Time and picture
// ---------------------------------------------------------------------------

void StudioWindow::scrubTo(double t) {
  timeline_.setTime(t);
  showTime();
  picture_.queue_render();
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
    if (lastFrame_ != 0) timeline_.advance(static_cast<double>(now - lastFrame_) * 1e-6);
    lastFrame_ = now;
    if (!timeline_.playing()) playButton_.set_label("Play");  // stopped at the end
    showTime();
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
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

}  // namespace studio
