// The studio's files: the document and the plug-ins loaded at start and again when they change on
// disk (after asking, when there are unsaved edits), and the files that go with a document: its
// beat grid beside it (NAME.qap.studio) and the waveforms of its music.
#include "studio_window.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "libs/violib/violib.h"

namespace studio {

namespace fs = std::filesystem;

// Keeps the window in step with the disk: it loads plug-ins and document, watches their files and
// loads them again on change. A first load runs from loadInitial to afterLoad, which replaces both
// watches and the beat grid, waveforms and selection of the previous document. Later, checkFiles
// polls plug-ins first, then the document, then its resource files, and hands over to the matching
// reload. keepMineUntilChange_ and diskBar_ carry the user's answer about unsaved edits between
// polls.
void StudioWindow::loadInitial() {
  std::string error;
  if (!session_.havePlugins() && !session_.loadPlugins(error)) {
    showError("PLUGIN ERROR: " + error);
    return;
  }
  session_.setTime(timeline_.time());
  DocumentLocation location;
  const std::string given = options_.document.empty() ? "demo.qap" : options_.document;
  const std::string from =
      options_.document.empty() ? options_.dataDirectory : options_.startDirectory;
  if (!LocateDocument(given, from, location, error) || !project_.open(location, error)) {
    showError(error);
    setStatus("Open a document with File > Open (Ctrl+O).");
    updateTitle();
    return;
  }
  afterLoad("Loaded " + location.displayName());
  if (!options_.edit.empty() && !selectElement(options_.edit))
    setStatus("--edit: no element named " + options_.edit);
}

void StudioWindow::afterLoad(const std::string& status) {
  const DocumentLocation& where = project_.location();
  // A document without a path yields the same empty signature on each call, so no change is
  // reported for it. The lambda holds its own copy of the path.
  documentWatch_ = std::make_unique<ChangeWatch>(
      [path = where.path] { return path.empty() ? std::string() : FileSignature(path); });
  // The list of resource files is asked for again on each call, so a file that joins or leaves the
  // document changes the signature just as a rewritten file does.
  filesWatch_ = std::make_unique<ChangeWatch>([this] {
    std::string signature;
    for (const std::string& file : project_.resourceFiles())
      signature += file + "=" + FileSignature(file) + "\n";
    return signature;
  });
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
  // The curve is synchronised before modified() is asked, so the test below sees the state after
  // it.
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
  // The reload goes through edit() like a change made by hand. On failure this returns before
  // startWaveforms, so the waveforms already there stay.
  if (!edit([this](std::string& e) { return project_.reloadFromDisk(e); }, error)) {
    setStatus("The document did not load; showing the last good one.");
    return;
  }
  startWaveforms();
  setStatus("Reloaded the changed document");
}

void StudioWindow::reloadChangedFiles() {
  if (!project_.isOpen()) return;
  syncCurve();
  picture_.make_current();
  std::string error;
  if (!project_.reloadFiles(error)) {
    showError(error);
    setStatus("A file of the document did not load; showing the last good picture.");
    return;
  }
  clearError();
  refreshViews();
  setStatus("Reloaded the document's changed files");
}

void StudioWindow::reloadPlugins() {
  picture_.make_current();
  syncCurve();
  // The editor is closed before loadPlugins, and that holds on the failure path too; the reset of
  // shownGeneration_ further down is therefore needed in both cases.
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
    // A hidden bar with the flag set means the user has already chosen to keep the edits. That
    // choice covered the earlier change, so this new one clears it and reloadDocument asks again.
    // While the bar is still showing, the flag is left as it is.
    if (keepMineUntilChange_ && !diskBar_.get_visible()) keepMineUntilChange_ = false;
    reloadDocument();
    if (filesWatch_) filesWatch_->rebase();  // the document's files as this load read them
    return;
  }
  if (filesWatch_ && filesWatch_->poll()) reloadChangedFiles();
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
        // A failed parse may have filled in part of the grid, so it goes back to the defaults as a
        // whole.
        grid_ = BeatGrid{};
        setStatus(SettingsPath(path) + ": " + error + "; the beat grid is 120 beats a minute");
      }
    }
  }
  // set_value emits the spin button's change signal; filling_ is raised around both calls to mark
  // these changes as coming from the program and not from the user.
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
  // Jobs of the previous document are dropped first, then the waves. waveNote is one text for the
  // whole picture, so with several music elements the last one handled decides what it says.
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
    // The job gets its own copy, moved into it, so the library's buffer can be given back with
    // vio_free at once, whatever the job does later.
    std::vector<uint8_t> copy(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
    vio_free(bytes);
    double start = 0;
    // An element without a start counts from 0, and atof also gives 0 for text that is not a
    // number.
    if (elements[i].start) start = std::atof(elements[i].start->c_str());
    waveJobs_.push_back(
        std::make_unique<WaveformJob>(std::move(copy), file, start, [this] { waveDone_.emit(); }));
    timelineView_.picture().waveNote = "computing the waveform…";
  }
  timelineView_.queue_draw();
}

bool StudioWindow::waveformReady() const {
  // With no music there is nothing to wait for, so an empty list counts as ready.
  if (waveJobs_.empty()) return true;
  for (const auto& job : waveJobs_)
    if (!job->finished()) return false;
  return true;
}

}  // namespace studio
