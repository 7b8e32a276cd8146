// studio_window.h - the studio's window: the engine's picture of the document (a GL area), the
// inspector of the selected element, the time line (every element a bar on the music's beat
// grid, the waveform, the loop region, the play head) and the curve editor of a selected spline
// effect, with menus for every action and keys for the frequent ones.
//
// The document file and the plug-in directory are watched; a changed document loads again at the
// same time (after asking, when there are unsaved edits), rebuilt plug-ins load again. Whatever
// fails to load shows its message (with its line) above the picture, and the last good document
// stays on screen with nothing lost. The actions the menus offer are public, for the automation
// of --run (script_runner.h) and for tests; each returns false with the reason, which the window
// also shows.
//
// The class is defined in one file for each role: studio_window.cpp (construction, layout, views,
// closing), studio_menus.cpp (menus and keys), studio_actions.cpp (the actions), studio_dialogs.cpp
// (the menus' dialogs), studio_files.cpp (loading and watching files), studio_selection.cpp (the
// selection and the curve editor), studio_picture.cpp (the clock and the picture).
#ifndef APPS_STUDIO_STUDIO_WINDOW_H
#define APPS_STUDIO_STUDIO_WINDOW_H

#include <gtkmm.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "beat_grid.h"
#include "change_watch.h"
#include "document_session.h"
#include "export_job.h"
#include "graph_page.h"
#include "inspector.h"
#include "project.h"
#include "time_range_fields.h"
#include "timeline.h"
#include "timeline_view.h"
#include "waveform.h"

namespace studio {

// Asks GDK for compatibility-profile GL contexts (GDK_GL gains "legacy"); call before GTK starts.
void RequestCompatibilityContext();

struct StudioOptions {
  std::string document;         // as given on the command line ("" for the default)
  std::string startDirectory;   // where the studio was started, for a relative document name
  std::string dataDirectory;    // absolute: data.dat, loose files, and the default document's home
  std::string pluginDirectory;  // absolute path of the plug-in directory
  std::string playerProgram;    // the player that makes videos ("" : none)
  std::string soundtrackProgram;  // the music generator a new demo starts with ("": silence)
  int width = 640, height = 480;
  double start = 0;
  std::string edit;  // the element whose curve editor opens at start ("" for none)
};

class StudioWindow : public Gtk::Window {
 public:
  explicit StudioWindow(const StudioOptions& options);
  ~StudioWindow() override;

  // ---- Actions (menus, keys, --run and tests). False with the reason, also shown. ----
  bool openDocument(const std::string& path, std::string& error);
  bool seek(double seconds, std::string& error);
  // Elements by name, or "#N" for element number N (document order, from 0).
  bool select(const std::string& element, std::string& error);
  bool setValue(const std::string& element, const std::string& property, const std::string& value,
                std::string& error);
  bool setLink(const std::string& element, const std::string& property, const std::string& source,
               std::string& error);
  bool resetInput(const std::string& element, const std::string& property, std::string& error);
  // `into`: a context's name, or "" for the top level; `after`: a sibling's name, or "" to come
  // first.
  bool addElement(const std::string& type, const std::string& name, const std::string& into,
                  const std::string& after, std::string& error);
  bool deleteElement(const std::string& element, std::string& error);
  // Up or down among its siblings.
  bool moveElement(const std::string& element, int direction, std::string& error);
  bool moveElementTo(const std::string& element, const std::string& into, const std::string& after,
                     std::string& error);
  bool renameElement(const std::string& element, const std::string& name, std::string& error);
  bool duplicateElement(const std::string& element, const std::string& name, std::string& error);
  // Seconds of the main clock; end infinite: open.
  bool setTiming(const std::string& element, double start, double end, std::string& error);
  bool undo(std::string& error);
  bool redo(std::string& error);
  // "" saves to the document's file (a read-only document asks for one when run from the menu).
  bool save(const std::string& path, std::string& error);
  bool startExport(const ExportSettings& settings, std::string& error);
  bool exportRunning() const { return exportJob_.running(); }
  // While false, a refusal is shown in the window only, not also written to standard error: a
  // script runner that writes each failure once, with its line, turns it off around its actions.
  void setErrorsToStandardError(bool on) { errorsToStandardError_ = on; }
  // The last export's result: ok or not, and its message.
  const std::string& exportResult() const { return exportResult_; }
  bool exportSucceeded() const { return exportOk_; }
  void cancelExport() { exportJob_.cancel(); }
  // The picture at the present time, at the document's size (--size), as a PNG file.
  bool saveFrame(const std::string& path, std::string& error);
  // Draws the frames FROM to TO at `fps` steps, each finished, at the document's size as the
  // player's --fps does, and says how fast ("N frames at WxH, F frames per second").
  bool measurePlayback(double from, double to, int fps, std::string& result, std::string& error);
  bool setBeatGrid(double tempo, double offset, std::string& error);
  // Keys (studio_keys.cpp): `value` of an input keyed at the play head, the curve made the first
  // time; the key at the play head removed. `result` says what was done.
  bool keyInput(const std::string& element, const std::string& property, const std::string& value,
                std::string& result, std::string& error);
  bool unkeyInput(const std::string& element, const std::string& property, std::string& result,
                  std::string& error);
  // The Graph page's action (studio_graph.cpp): the sources `reader` reads late (they come after
  // it) moved right before it, in its context, so that it reads their value of the same frame.
  bool moveSourceBefore(const std::string& reader, std::string& error);
  GraphPage& graphPage() { return graphPage_; }
  const BeatGrid& beatGrid() const { return grid_; }

  // ---- studio_structure.cpp: several elements, the clipboard, the length, a new demo ----
  // The selection: the selected element first, then the others picked with Ctrl or Shift.
  std::vector<int> selection() const;
  // Ctrl+click: adds the element to the selection or takes it away; Shift+click (`range`): the
  // visible rows from the selected one to it.
  void pickMore(int element, bool range);
  void selectNothing();
  // Elements by name (or "#N"); none: the selection. Copy puts their text on the system
  // clipboard; Cut then deletes them as one edit.
  bool copyElements(const std::vector<std::string>& elements, std::string& error);
  bool cutElements(const std::vector<std::string>& elements, std::string& error);
  // Pastes the system clipboard's element text (or, when it holds no text, what was copied last).
  // `into`/`after` as for addElement; `placed` false: after the selected element, into the
  // selected context (after its last element), or at the end of the top level.
  bool pasteElements(bool placed, const std::string& into, const std::string& after,
                     std::string& error);
  // What Copy and Cut last put on the clipboard.
  const std::string& copiedText() const { return copied_; }
  bool deleteSelection(std::string& error);
  bool duplicateSelection(std::string& error);
  // The demo's length on the document's root (nothing: the 180 s default).
  bool setDocumentLength(const std::optional<double>& seconds, std::string& error);
  double documentLength() const;
  // The selected element starts or ends at the play head.
  bool startAtPlayhead(std::string& error);
  bool endAtPlayhead(std::string& error);
  // Makes a demo folder that plays at once (new_demo.h) and opens its document.
  bool newDemo(const std::string& directory, std::string& error);
  TimeRangeFields& timeFields() { return timeFields_; }

  // ---- The time line, also for tests ----
  void scrubTo(double seconds);
  double currentTime() const { return timeline_.time(); }
  void setPlaying(bool playing);
  bool playing() const { return timeline_.playing(); }
  void setLoop(double start, double end, bool on);
  // The bottom pages. Selecting a spline effect brings the curve editor's to the front.
  enum Page { kTimelinePage = 0, kCurvePage = 1, kGraphPage = 2 };
  void showPage(int page) { bottom_.set_current_page(page); }
  int shownPage() const { return bottom_.get_current_page(); }
  // Polls the document file and the plug-in directory now (the window polls four times a second).
  void checkFiles();
  // Takes curve edits of the open editor into the document (the window does so after each drag).
  void syncCurve();
  // Selects by name; false when there is no such element.
  bool selectElement(const std::string& name);
  int selectedElement() const { return selected_; }
  // Closing: with unsaved edits a dialog asks first, unless `ask` is false.
  void requestClose(bool ask);

  // ---- What the window shows ----
  // The picture at the current time: draws the document into the GL area's framebuffer and reads
  // it back, RGBA rows from the bottom up. Empty when the area is not realised.
  std::vector<uint8_t> readPicture(int& width, int& height);
  // The message line above the picture: "" when there is none.
  std::string errorText() const {
    return errorShown_ ? std::string(error_.get_text()) : std::string();
  }
  std::string statusText() const { return status_.get_text(); }
  bool editorOpen() const { return editor_ != nullptr; }
  Gtk::Box& editorHost() { return editorHost_; }
  DocumentSession& session() { return session_; }
  Project& project() { return project_; }
  TimelineView& timelineView() { return timelineView_; }
  Inspector& inspector() { return inspector_; }
  Gtk::InfoBar& changedOnDisk() { return diskBar_; }
  Gtk::MessageDialog* closeQuestion() { return closeQuestion_.get(); }
  bool documentLoaded() const { return session_.document() != nullptr; }
  // The waveform strip's state: "" when drawn, else what it says ("computing ...", a failure).
  std::string waveNote() const { return timelineView_.picture().waveNote; }
  bool waveformReady() const;

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_delete_event(GdkEventAny* event) override;

 private:
  // ---- studio_window.cpp ----
  void buildLayout();
  // Brings every view in line with the project (after an edit, undo, reload).
  void refreshViews();
  void updateTitle();
  void showError(const std::string& text);
  void clearError();
  void setStatus(const std::string& text) { status_.set_text(text); }

  // ---- studio_menus.cpp ----
  void buildMenus();
  // The Edit menu's Undo and Redo entries and its history, from the project's.
  void showHistory();

  // ---- studio_actions.cpp ----
  // Runs an edit of the project: its failure shown, the views refreshed.
  bool edit(const std::function<bool(std::string&)>& action, std::string& error);

  // ---- studio_dialogs.cpp: menu actions that ask with dialogs ----
  void saveFromMenu(bool askForFile);
  void openFromMenu();
  void exportFromMenu();
  void frameFromMenu();
  void addFromMenu();
  void renameFromMenu();
  void duplicateFromMenu();
  void moveIntoFromMenu();
  void newDemoFromMenu();
  void lengthFromMenu();
  bool confirmDiscard(const std::string& what);

  // ---- studio_files.cpp ----
  void loadInitial();
  void reloadDocument();
  void reloadChangedFiles();
  void reloadPlugins();
  void afterLoad(const std::string& status);
  void readBeatGrid();
  void writeBeatGrid();
  void startWaveforms();

  // ---- studio_selection.cpp ----
  int resolve(const std::string& element, std::string& error) const;
  // Element number `element` (-1: none) selected in every view. A spline effect newly selected
  // brings the Curve page to the front: at once, or when `byClick` (a press in the time line) as
  // that mouse button lets go.
  void selectIndex(int element, bool byClick = false);
  // Opens the curve editor on the selected spline, or closes it; again after a reload.
  void editorFollowsSelection();
  void openEditor();
  // `quietly`: the window is going, its widgets are not touched.
  void closeEditor(bool quietly = false);

  // ---- studio_structure.cpp ----
  // The multiple selection's numbers, from their names; the time fields and the time line's
  // picture of it.
  void showSelection();
  // The drag of a selected bar moves every selected element.
  void timingFromTimeline(int element, double start, double end);
  // ---- studio_keys.cpp ----
  // The inspector's key buttons and keyed values.
  void connectKeys();
  // The time line's key marks: Delete, Ctrl+C and Ctrl+V while marks are selected. True when
  // the key was used.
  bool keyRowsKey(GdkEventKey* event);
  // Tells the open curve editor where the beats fall in its curve's time (QED_BEAT_GRID_KEY).
  void tellEditorBeats();
  Inspector::KeyState keyStateOf(int element, const std::string& property) const;
  // After a still frame: the inspector's keyed values at the play head.
  void refreshKeyValues();
  // ---- studio_graph.cpp ----
  void connectGraph();

  // ---- studio_picture.cpp ----
  void showTime();
  bool tick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  bool render(const Glib::RefPtr<Gdk::GLContext>& context);
  // Runs `frames` with a framebuffer of the document's size bound, and reads it into `pixels`
  // when given.
  bool drawOffscreen(const std::function<void()>& frames, std::vector<uint8_t>* pixels,
                     std::string& error);

  StudioOptions options_;
  DocumentSession session_;
  Project project_;
  Timeline timeline_;
  BeatGrid grid_;
  std::unique_ptr<ChangeWatch> documentWatch_;
  // The files the document names (shaders, scenes): a change loads the document again.
  std::unique_ptr<ChangeWatch> filesWatch_;
  ChangeWatch pluginWatch_;
  bool keepMineUntilChange_ = false;
  int selected_ = -1;
  std::string selectedName_;               // kept across reloads
  std::vector<std::string> alsoSelected_;  // the rest of a multiple selection, by name
  std::string copied_;                     // what Copy last put on the clipboard
  uint64_t shownGeneration_ = 0;
  std::vector<std::unique_ptr<WaveformJob>> waveJobs_;
  std::vector<WaveformPeaks> waves_;
  Glib::Dispatcher waveDone_;
  ExportJob exportJob_;
  std::map<std::string, ExportSettings> exportSettings_;  // by document, as last exported
  std::string exportResult_;
  bool exportOk_ = false;

  Gtk::Box outer_{Gtk::ORIENTATION_VERTICAL};
  Gtk::MenuBar menuBar_;
  Gtk::MenuItem* undoItem_ = nullptr;
  Gtk::MenuItem* redoItem_ = nullptr;
  Gtk::Menu historyMenu_;
  Gtk::Box controls_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button playButton_{"Play"};
  Gtk::Label timeLabel_;
  Gtk::CheckButton loopCheck_{"Loop"};
  Gtk::SpinButton tempoSpin_, offsetSpin_;
  Gtk::Button zoomOut_{"−"}, zoomIn_{"+"}, zoomFit_{"Fit"};
  Gtk::InfoBar diskBar_;
  Gtk::Label diskLabel_;
  Gtk::Label error_;
  bool errorShown_ = false;
  bool errorsToStandardError_ = true;
  Gtk::Paned vertical_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Paned horizontal_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::AspectFrame pictureFrame_;
  Gtk::GLArea picture_;
  Gtk::Box inspectorColumn_{Gtk::ORIENTATION_VERTICAL};
  TimeRangeFields timeFields_;
  Inspector inspector_;
  Gtk::Overlay pictureOverlay_;  // the message banner lies over the picture
  Gtk::Notebook bottom_;
  TimelineView timelineView_;
  GraphPage graphPage_;
  Gtk::ScrolledWindow editorScroll_;
  Gtk::Box editorHost_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label editorPlaceholder_{"Select a spline effect to edit its curve here."};
  Gtk::Box exportBar_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::ProgressBar exportProgress_;
  Gtk::Button exportCancel_{"Cancel export"};
  Gtk::Label status_;
  std::unique_ptr<Gtk::MessageDialog> closeQuestion_;

  struct QedEditor* editor_ = nullptr;
  int32_t (*editorDispose_)(struct QedEditor*) = nullptr;
  int editedElement_ = -1;
  bool curvePageOnRelease_ =
      false;              // a spline picked in the time line: its page once the button is up
  bool filling_ = false;  // a programmatic change: no reactions
  gint64 lastFrame_ = 0;
  sigc::connection pollTimer_, editorTimer_, refreshIdle_;
};

}  // namespace studio

#endif  // APPS_STUDIO_STUDIO_WINDOW_H
