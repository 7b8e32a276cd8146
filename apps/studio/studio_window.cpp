// The studio's window: its construction, the layout of its widgets and what they call, the views
// brought in line with the project, the title and message lines, and closing. studio_window.h
// says where the rest of the class is.
#include "studio_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace studio {

namespace {

// In seconds, and used only while no document is open; an open one goes by documentLength().
constexpr double kMinimumLength = 180.0;  // the time line covers at least the demo's length

}  // namespace

// GDK reads GDK_GL when it starts, so this has to run before GTK is initialised. Flags already set
// are kept: "always" becomes "always,legacy", an unset variable becomes "legacy", and a value that
// already contains "legacy" stays as it is.
void RequestCompatibilityContext() {
  const char* flags = std::getenv("GDK_GL");
  std::string value = flags ? flags : "";
  if (value.find("legacy") != std::string::npos) return;
  value = value.empty() ? "legacy" : value + ",legacy";
  setenv("GDK_GL", value.c_str(), 1);
}

// Builds the widgets and connects their handlers, but loads no document: that waits for the GL
// context, which exists once the picture is realized. The plug-in watcher copies the directory, so
// it does not depend on the caller's options staying alive.
StudioWindow::StudioWindow(const StudioOptions& options)
    : options_(options),
      session_(options.pluginDirectory),
      project_(session_),
      pluginWatch_([dir = options.pluginDirectory] { return PluginSignature(dir); }) {
  set_title("studio");
  // Fits a 1024x768 screen with its panels.
  set_default_size(1000, 700);
  timeline_.setTime(options.start);
  // The curve editor works on an effect of the loaded document, so it must be closed while that
  // effect still exists. editorFollowsSelection opens it again on the new effect when it sees a
  // new generation.
  project_.beforeReload = [this] { closeEditor(); };
  buildMenus();
  buildLayout();

  picture_.set_has_depth_buffer(true);
  picture_.set_auto_render(true);
  picture_.signal_realize().connect([this] {
    // Loading may need OpenGL, so the context is made current first. If the context could not be
    // made, the message is shown and nothing is loaded.
    picture_.make_current();
    if (GError* e = gtk_gl_area_get_error(picture_.gobj())) {
      showError(std::string("OpenGL: ") + e->message);
      return;
    }
    loadInitial();
  });
  picture_.signal_unrealize().connect(
      [this] {
        // Connected ahead of the default handler, which gives up the GL context: effects can
        // release their GL objects only while it is current. The editor goes before the effects it
        // works on, and quietly, without putting the placeholder back.
        picture_.make_current();
        closeEditor(true);
        session_.unloadAll();
      },
      false);
  picture_.signal_render().connect(sigc::mem_fun(*this, &StudioWindow::render), false);
  // tick moves the clock once per displayed frame; it returns true to stay connected.
  picture_.add_tick_callback(sigc::mem_fun(*this, &StudioWindow::tick));

  pollTimer_ = Glib::signal_timeout().connect(
      [this] {
        // Runs four times a second; returning true keeps the timer going.
        checkFiles();
        return true;
      },
      250);
  // Curve edits become edits of the document once the pointer lets go of the editor, and show
  // on the paused picture.
  editorTimer_ = Glib::signal_timeout().connect(
      [this] {
        if (!editor_) return true;
        // The editor changes the running effect directly, without telling the window, so a paused
        // picture is redrawn at each turn of the timer. While playing, tick asks for the redraws.
        if (!timeline_.playing()) picture_.queue_render();
        Gdk::ModifierType state{};
        int x, y;
        auto pointer = get_display()->get_default_seat()->get_pointer();
        if (get_window()) get_window()->get_device_position(pointer, x, y, state);
        // With the button still down the drag goes on, and taking the curve over now would split
        // it into several edits. If there is no window yet, `state` stays empty and the curve is
        // synchronised.
        if (!(state & Gdk::BUTTON1_MASK)) syncCurve();
        return true;
      },
      300);
  waveDone_.connect([this] {
    // The list is rebuilt from all jobs each time, so the waves keep the order of the jobs
    // whichever finishes first. The note is shown only while there is no wave at all; with several
    // candidates the last job's note wins.
    waves_.clear();
    std::string note;
    for (const auto& job : waveJobs_) {
      if (!job->finished())
        note = "computing the waveform…";
      else if (!job->error().empty())
        note = job->error();
      else
        waves_.push_back(job->peaks());
    }
    timelineView_.picture().waves = &waves_;
    timelineView_.picture().waveNote = waves_.empty() ? note : "";
    timelineView_.queue_draw();
  });
  show_all();
  // show_all has just shown every child, so the bars that appear only on demand are hidden after
  // it.
  error_.hide();
  diskBar_.hide();
  exportBar_.hide();
}

StudioWindow::~StudioWindow() {
  // The handlers capture this window, so they are cut off before anything they use is taken down.
  pollTimer_.disconnect();
  editorTimer_.disconnect();
  refreshIdle_.disconnect();
  waveJobs_.clear();
  // The editor is disposed of before the session unloads the effect it works on. If the picture
  // was unrealized earlier, that handler has already done both, and closeEditor finds no editor
  // left.
  closeEditor(true);
  if (picture_.get_realized()) picture_.make_current();
  session_.unloadAll();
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
  // Gtk::manage hands the label to the box it is packed in, which deletes it.
  auto* tempoLabel = Gtk::manage(new Gtk::Label("Tempo"));
  controls_.pack_start(*tempoLabel, false, false);
  tempoSpin_.set_range(1, 1000);
  tempoSpin_.set_increments(1, 10);
  tempoSpin_.set_digits(2);
  tempoSpin_.set_width_chars(6);
  // Set before gridChanged is connected further down, so filling in the starting tempo does not
  // count as a change by the user.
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
  // pack_end fills from the right, so these three read out, in, fit from left to right.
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
    // Only response 1 gives up the edits; any other answer keeps them.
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
  // The banner lies over the top of the picture, so that the picture does not move.
  error_.set_valign(Gtk::ALIGN_START);
  error_.set_halign(Gtk::ALIGN_FILL);
  error_.set_margin_top(0);
  auto banner = Gtk::CssProvider::create();
  banner->load_from_data(
      "#document-error { background-color: rgba(255,255,255,0.88); padding: 3px 6px; }");
  error_.get_style_context()->add_provider(banner, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);

  // The picture keeps the document's proportions whatever the size of the pane: 640 by 480 gives
  // about 1.33. The casts matter, as whole numbers would divide to 1.
  pictureFrame_.set(Gtk::ALIGN_CENTER, Gtk::ALIGN_CENTER,
                    float(options_.width) / float(options_.height), false);
  pictureFrame_.set_shadow_type(Gtk::SHADOW_NONE);
  pictureFrame_.add(picture_);
  picture_.set_size_request(240, 180);
  inspector_.set_size_request(300, -1);
  pictureOverlay_.add(pictureFrame_);
  pictureOverlay_.add_overlay(error_);
  // The banner takes mouse events itself, so that its text can be selected and copied.
  pictureOverlay_.set_overlay_pass_through(error_, false);
  horizontal_.pack1(pictureOverlay_, true, false);
  inspectorColumn_.pack_start(timeFields_, false, false);
  inspectorColumn_.pack_start(inspector_, true, true);
  // Only the picture's side takes the extra width when the window grows; the inspector keeps its
  // own.
  horizontal_.pack2(inspectorColumn_, false, false);
  horizontal_.set_position(620);

  // A wide editor scrolls sideways, but its full height is always asked for, as there is no
  // vertical scrolling.
  editorScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  editorScroll_.add(editorHost_);
  // openEditor takes the placeholder out when an editor moves in, and closeEditor puts it back
  // once the host is empty.
  editorHost_.pack_start(editorPlaceholder_, true, true);
  bottom_.append_page(timelineView_, "Time line");
  bottom_.append_page(editorScroll_, "Curve");
  bottom_.append_page(graphPage_, "Graph");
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
    // setLoop sets this check box itself, with filling_ raised; without the test that would call
    // setLoop again from inside.
    if (filling_) return;
    setLoop(timeline_.loopStart(), timeline_.loopEnd(), loopCheck_.get_active());
  });
  auto gridChanged = [this] {
    if (filling_) return;
    std::string error;
    // Both values are sent whichever of the two fields changed.
    setBeatGrid(tempoSpin_.get_value(), offsetSpin_.get_value(), error);
  };
  tempoSpin_.signal_value_changed().connect(gridChanged);
  offsetSpin_.signal_value_changed().connect(gridChanged);
  zoomIn_.signal_clicked().connect([this] { timelineView_.zoomBy(1.5); });
  // The inverse of the step in: 1.5 followed by 1 / 1.5 comes back to the same scale, short of any
  // limit in the view.
  zoomOut_.signal_clicked().connect([this] { timelineView_.zoomBy(1 / 1.5); });
  zoomFit_.signal_clicked().connect([this] { timelineView_.fitTime(timeline_.length()); });

  // The view is given the addresses of the window's own grid and waves, not copies, so changes to
  // them show at its next drawing.
  timelineView_.picture().grid = &grid_;
  timelineView_.picture().waves = &waves_;
  // Marked as a click, so selectIndex puts off turning to the Curve page until the button is
  // released.
  timelineView_.onSelect = [this](int element) { selectIndex(element, true); };
  // Before the view's own handler: the page turns as the press that picked a spline ends.
  timelineView_.signal_button_release_event().connect(
      [this](GdkEventButton*) {
        if (curvePageOnRelease_) showPage(kCurvePage);
        curvePageOnRelease_ = false;
        // False lets the event go on to the view's own handler, which still has to finish the
        // drag.
        return false;
      },
      false);
  timelineView_.onSeek = [this](double t) { scrubTo(t); };
  // A range without width switches the loop off: 4 to 8 loops, 4 to 4 does not.
  timelineView_.onLoop = [this](double start, double end) { setLoop(start, end, end > start); };
  timelineView_.onTiming = [this](int element, double start, double end) {
    timingFromTimeline(element, start, end);
  };
  timelineView_.onSelectMore = [this](int element, bool range) { pickMore(element, range); };
  timelineView_.onDeselect = [this] { selectNothing(); };
  timelineView_.onLength = [this](double seconds) {
    std::string error;
    setDocumentLength(seconds, error);
  };
  timeFields_.setTiming = [this](int element, double start, double end, std::string& error) {
    // Elements are addressed as "#N", the form resolve() reads as a number, so that unnamed ones
    // work too.
    return setTiming("#" + std::to_string(element), start, end, error);
  };
  timeFields_.startAtPlayhead = [this] {
    std::string error;
    startAtPlayhead(error);
  };
  timeFields_.endAtPlayhead = [this] {
    std::string error;
    endAtPlayhead(error);
  };

  inspector_.dataDirectory = options_.dataDirectory;
  inspector_.setValue = [this](int element, const std::string& property, const std::string& value,
                               std::string& error) {
    return setValue("#" + std::to_string(element), property, value, error);
  };
  inspector_.previewValue = [this](int element, const std::string& property,
                                   const std::string& value) {
    std::string ignored;
    // A preview changes the running effect only and makes no edit of the project; setValue does
    // that. The redraw is asked for only when paused, since tick does it while playing.
    if (session_.setInput(element, property, value, ignored) && !timeline_.playing())
      picture_.queue_render();
  };
  inspector_.setLink = [this](int element, const std::string& property, const std::string& source,
                              std::string& error) {
    return setLink("#" + std::to_string(element), property, source, error);
  };
  inspector_.resetInput = [this](int element, const std::string& property, std::string& error) {
    return resetInput("#" + std::to_string(element), property, error);
  };
  inspector_.jumpTo = [this](const std::string& name) { selectElement(name); };
  inspector_.valueOf = [this](int element, const std::string& property) {
    return project_.valueText(element, property);
  };
  connectKeys();
  connectGraph();
  showTime();
}
// ---------------------------------------------------------------------------
// Views
// ---------------------------------------------------------------------------

void StudioWindow::refreshViews() {
  // Brings every view in line with the project and the selection. The order matters: the selection
  // is settled first, then the rows are set, because the lengths and showSelection read them.
  const auto& elements = project_.text().elements();
  // The selection follows its element by name across loads.
  if (!selectedName_.empty()) selected_ = project_.text().find(selectedName_);
  // An unnamed element is kept by number alone, which may now lie past the end.
  // editorFollowsSelection below indexes the elements with selected_ and relies on this test.
  if (selected_ >= int(elements.size())) selected_ = -1;
  timelineView_.setRows(project_.text());
  timelineView_.setKeyRows(KeyRows::Collect(project_));
  // The time line reaches the demo's end, and the latest element's end past it.
  const double end = project_.isOpen() ? documentLength() : kMinimumLength;
  timelineView_.layout().setDocumentLength(project_.isOpen() ? end : 0);
  // If the demo ends at 180 s and the layout reports 200 for its latest element, the time line
  // covers 200.
  timeline_.setLength(std::max(end, timelineView_.layout().length(end)));
  timelineView_.setSelected(selected_);
  showSelection();
  graphPage_.setDocument(project_.text());
  graphPage_.setSelected(selected_);
  inspector_.show(project_, selected_);
  editorFollowsSelection();
  updateTitle();
  showHistory();
  if (!timeline_.playing()) picture_.queue_render();
}

void StudioWindow::updateTitle() {
  std::string title = "studio";
  if (!project_.location().empty()) {
    title = (project_.modified() ? "*" : "") + project_.location().displayName() + " - studio";
  }
  set_title(title);
}

void StudioWindow::showError(const std::string& text) {
  // render() compares this text with the session's fault to avoid showing the same one at every
  // frame, so the text must be stored unchanged.
  error_.set_text(text);
  error_.show();
  errorShown_ = true;
  if (errorsToStandardError_) std::fprintf(stderr, "studio: %s\n", text.c_str());
}

void StudioWindow::clearError() {
  // The text is emptied as well as hidden, so that render() shows the same fault again if it comes
  // back.
  error_.set_text("");
  error_.hide();
  errorShown_ = false;
}

// ---------------------------------------------------------------------------
// Closing
// ---------------------------------------------------------------------------

void StudioWindow::requestClose(bool ask) {
  // A curve edit may still wait in the editor for the next turn of its timer; it is taken over
  // first, so that modified() counts it.
  syncCurve();
  if (!ask || !project_.modified()) {
    closeQuestion_.reset();
    hide();
    return;
  }
  // The text is passed as plain text, not markup, so a document name with & or < shows as it is.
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
      // Saving may fail or be called off. The project then still counts as modified, and the
      // window stays open with the edits.
      if (!project_.modified()) hide();
    }
  });
  // show() returns at once; the answer arrives later in the handler above, so closeQuestion_ has
  // to keep the dialog alive until then.
  closeQuestion_->show();
}

bool StudioWindow::on_delete_event(GdkEventAny*) {
  requestClose(true);
  return true;  // requestClose hides the window when it may close
}

}  // namespace studio
