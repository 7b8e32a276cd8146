// The player from start to end.
//
// Sections:
//   1. Preparing: data directory, headless environment, script, capture directory
//   2. Startup: dialog, archive, plug-ins, window, intro, document
//   3. The main loop: messages, frames, keys
//   4. RunPlayer
#include "player.h"

#include <GL/gl.h>
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vintra/debug.h"
#include "vintra/fxengine.h"
#include "vintra/qfx.h"
#include "fault_exit.h"
#include "frame_capture.h"
#include "frame_clock.h"
#include "frame_stats.h"
#include "gl_window.h"
#include "input_script.h"
#include "libs/archive/archive_driver.h"
#include "libs/violib/violib.h"
#include "mouse_events.h"
#include "options_dialog.h"
#include "options_dialog_view.h"
#include "png_frame_writer.h"
#include "preroll_plan.h"
#include "quit_signals.h"
#include "platform/sound/sound.h"
#include "platform/window/messagebox.h"
#include "sound_capture.h"
#include "window_procedure.h"

namespace player {

namespace {

constexpr const char* kWindowCaption = "Vintra OpenGL Demo";

void ErrorBox(const std::string& text) {
  fxp_message_box(messages::kErrorCaption, text.c_str(), FXP_ICON_WARNING, FXP_BUTTONS_OK);
}

// ---------------------------------------------------------------------------
// 1. Preparing
// ---------------------------------------------------------------------------

std::string ProgramDirectory(const char* programPath) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) exe = std::filesystem::absolute(programPath ? programPath : ".", ec);
  return exe.parent_path().string();
}

bool EnterDataDirectory(const PlayerOptions& options, const char* programPath) {
  const std::string dir =
      options.dataDirectory.empty() ? ProgramDirectory(programPath) : options.dataDirectory;
  if (chdir(dir.c_str()) != 0) {
    ErrorBox("Can't use the data directory " + dir + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// The plug-in directories, searched in this order (a library file name found in one hides the
// same name in the later ones): the data directory's effects/, each --plugins directory (already
// absolute), and the player's own effects/, so that a data directory without plug-ins plays with
// the installed ones. Called inside the data directory.
std::vector<std::string> PluginDirectories(const PlayerOptions& options, const char* programPath) {
  namespace fs = std::filesystem;
  std::vector<std::string> dirs;
  std::error_code ec;
  const bool ownEffects = fs::is_directory("effects", ec);
  if (ownEffects) dirs.push_back("effects");
  for (const std::string& dir : options.pluginDirectories) dirs.push_back(dir);
  const fs::path installed = fs::path(ProgramDirectory(programPath)) / "effects";
  if (fs::is_directory(installed, ec) && !(ownEffects && fs::equivalent(installed, "effects", ec)))
    dirs.push_back(installed.string());
  if (dirs.empty()) dirs.push_back("effects");  // fails, naming the data directory's effects/
  return dirs;
}

bool LoadScript(const std::string& path, InputScript& script) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "player: --script: can't read %s\n", path.c_str());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  std::optional<InputScript> parsed = ParseInputScript(text.str(), error);
  if (!parsed) {
    std::fprintf(stderr, "player: --script: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  script = std::move(*parsed);
  return true;
}

// ---------------------------------------------------------------------------
// 2. Startup
// ---------------------------------------------------------------------------

bool IsRegularFile(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Registers the archive driver, mounts it and reads the archive's directory. A data directory
// without data.dat but with a loose demo.qap plays its loose files, after one warning.
bool OpenArchive() {
  struct stat info;
  if (stat("data.dat", &info) != 0 && errno == ENOENT && IsRegularFile("demo.qap")) {
    std::fprintf(stderr,
                 "player: warning: no data.dat here; playing the loose demo.qap and its files\n");
    return true;
  }
  const VioFileDriver* driver = kvarn_driver();
  if (!vio_register_driver(driver) || !vio_mount("kvarn", VIO_PRIORITY_ARCHIVE)) {
    ErrorBox(std::string("Can't register the archive driver: ") + vio_error());
    return false;
  }
  char keepPaths[] = "-r";
  char* args[] = {keepPaths, nullptr};
  if (!driver->init(args)) {
    ErrorBox(std::string("Can't read the archive data.dat: ") + vio_error());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// 3. The main loop
// ---------------------------------------------------------------------------

class MainLoop {
 public:
  MainLoop(const PlayerOptions& options, Settings& settings, GLWindow& window,
           FxeDocument* document, const InputScript& script)
      : o_(options), settings_(settings), window_(window), document_(document), script_(script) {
    probeEvent_ = SDL_RegisterEvents(1);
  }

  // -> kExitOk, or kExitFailure after a message (a frame that could not be written, a window
  // that did not open again).
  int run();

  // Keeps the sound moving and captures it with the frames (null: nothing to do).
  void setSound(SoundCapture* sound) { sound_ = sound; }

  // --frame-range: frames from `firstDrawn` on are drawn, those from `firstKept` on also kept
  // (captured, encoded, their sound handed over); the run ends before `end`.
  void setRange(const PrerollPlan& plan, long firstKept, long end) {
    frame_ = plan.firstStepped;
    firstDrawn_ = plan.firstFrame;
    stepped_ = plan.stepped;
    firstKept_ = firstKept;
    rangeEnd_ = end;
  }

 private:
  bool pass();
  bool drawFrame();
  void handleKeys();
  void deliverScriptSteps();
  void dispatch(const SDL_Event& event);
  double clockTime();

  const PlayerOptions& o_;
  Settings& settings_;
  GLWindow& window_;
  FxeDocument* document_;
  const InputScript& script_;
  SoundCapture* sound_ = nullptr;
  // --capture: frames compress on its threads while the next ones draw.
  std::unique_ptr<PngFrameWriter> frames_;
  size_t nextStep_ = 0;
  Uint32 probeEvent_ = 0;

  WindowState state_;
  FrameClock clock_;
  Uint64 frequency_ = 1, startCounter_ = 0, lastFrameEnd_ = 0;
  long frame_ = 0;
  long firstKept_ = 0;
  long firstDrawn_ = 0;                 // frames before it step only the chosen elements
  std::vector<unsigned char> stepped_;  // per element: stepped before firstDrawn_
  std::optional<long> rangeEnd_;
  DemoStep demoStep_;
  bool endMarked_ = false;
  int status_ = kExitOk;
  std::vector<double> frameTimes_;
  std::vector<double> frameCpu_;  // the main thread's CPU time per frame, ms
  double lastFrameCpu_ = 0;
};

double MainLoop::clockTime() {
  if (o_.fps) return static_cast<double>(frame_) / *o_.fps;
  return static_cast<double>(
             ElapsedMilliseconds(SDL_GetPerformanceCounter(), startCounter_, frequency_)) *
         0.001;
}

int MainLoop::run() {
  frequency_ = SDL_GetPerformanceFrequency();
  startCounter_ = SDL_GetPerformanceCounter();
  lastFrameEnd_ = startCounter_;
  lastFrameCpu_ = ThreadCpuMilliseconds();
  // --start: the demo begins that far in, set once in double precision before any key can act;
  // from then on every frame steps the clocks by the shown time that passed.
  fxe_set_clock_time(document_, "main", o_.start);
  demoStep_ = DemoStep(o_.start);
  // A range that starts later: the clocks take every frame's step up to the first frame drawn,
  // as one pass would (the same sums in the same order), without drawing.
  for (long k = 0; k < frame_; ++k) {
    fxe_advance(document_, demoStep_.next(o_.start + static_cast<double>(k) / *o_.fps));
  }
  if (sound_ && frame_ > 0) sound_->skipTo(CaptureSampleEnd(frame_ - 1, *o_.fps));
  SetQuitSignalsNoted(true);  // and so until the end: what follows finishes a capture
  if (!o_.captureDirectory.empty()) frames_ = std::make_unique<PngFrameWriter>();
  while (pass()) {
  }
  // Frames already handed over are written in full, also after a failure.
  if (const std::string error = frames_ ? frames_->finish() : "";
      !error.empty() && status_ == kExitOk) {
    ErrorBox(error);
    status_ = kExitFailure;
  }
  if (o_.benchmark)
    std::fputs(FormatFrameStats(SummariseFrameTimes(frameTimes_, frameCpu_)).c_str(), stdout);
  return status_;
}

// One pass: a waiting message, or else a frame; then the keys. -> false when the loop ends.
bool MainLoop::pass() {
  deliverScriptSteps();
  if (state_.quitPosted || QuitSignalled()) return false;
  SDL_Event event;
  if (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) return false;
    dispatch(event);
  } else if (state_.active) {
    if (state_.keys[kVkEscape])
      endMarked_ = true;
    else if (!drawFrame())
      endMarked_ = true;
  } else {
    SDL_WaitEventTimeout(nullptr, 10);  // minimised: nothing to draw until a message comes
  }
  handleKeys();
  return !endMarked_;
}

// Ticks the clock, draws, captures and swaps one frame. -> false when the run is over.
bool MainLoop::drawFrame() {
  if (o_.frames && frame_ >= *o_.frames) return false;
  if (rangeEnd_ && frame_ >= *rangeEnd_) return false;
  const bool keep = frame_ >= firstKept_;
  const double now = clockTime();
  const double shown = o_.start + now;
  if (o_.seconds && shown >= *o_.seconds - 1e-9) return false;

  const FrameClock::Tick tick = clock_.tick(now);
  if (tick.captionDue) window_.setCaption(tick.caption);
  fxe_advance(document_, demoStep_.next(shown));
  if (frame_ < firstDrawn_) {
    // Before the first frame drawn in full: only the elements whose state must move on.
    fxe_step_elements(document_, stepped_.data(), static_cast<int>(stepped_.size()));
    if (sound_) {
      if (const std::string e = sound_->afterFrame(frame_, now, 0, 0, false); !e.empty()) {
        ErrorBox(e);
        status_ = kExitFailure;
        return false;
      }
    }
    ++frame_;
    return true;
  }
  fxe_draw(document_);
  glFlush();
  if (!o_.captureDirectory.empty() && keep) {
    const std::string error = frames_->captureBackBuffer(
        CaptureFramePath(o_.captureDirectory, frame_), settings_.width, settings_.height);
    if (!error.empty()) {
      ErrorBox(error);
      status_ = kExitFailure;
      return false;
    }
  }
  if (sound_) {
    const std::string error =
        sound_->afterFrame(frame_, now, settings_.width, settings_.height, keep);
    if (!error.empty()) {
      ErrorBox(error);
      status_ = kExitFailure;
      return false;
    }
  }
  window_.swap();
  const Uint64 end = SDL_GetPerformanceCounter();
  if (o_.benchmark) {
    const double cpu = ThreadCpuMilliseconds();
    frameTimes_.push_back(static_cast<double>(end - lastFrameEnd_) * 1000.0 / frequency_);
    frameCpu_.push_back(cpu - lastFrameCpu_);
    lastFrameCpu_ = cpu;
  }
  lastFrameEnd_ = end;
  ++frame_;
  // The document's length (180 s when it gives none) ends the run.
  return tick.time <= fxe_document_length(document_);
}

// A, D, space and F1 act once per key-down message, active or not.
void MainLoop::handleKeys() {
  bool* keys = state_.keys.data();
  if (keys[kVkA]) {
    fxe_advance(document_, -1.0f);
    keys[kVkA] = false;
  }
  if (keys[kVkD]) {
    fxe_advance(document_, 1.0f);
    keys[kVkD] = false;
  }
  if (keys[kVkSpace]) {
    fxe_command(document_, FXE_COMMAND_SET_TIME, "0");
    keys[kVkSpace] = false;
  }
  if (keys[kVkF1]) {
    keys[kVkF1] = false;
    window_.close();
    settings_.fullscreen = !settings_.fullscreen;
    if (!window_.open(kWindowCaption, settings_.width, settings_.height, settings_.colorBits,
                      settings_.fullscreen)) {
      status_ = kExitFailure;
      endMarked_ = true;
      return;
    }
    settings_.fullscreen = window_.fullscreen();
  }
}

void MainLoop::deliverScriptSteps() {
  using K = ScriptStep::Kind;
  while (nextStep_ < script_.steps.size() && script_.steps[nextStep_].frame <= frame_) {
    const ScriptStep& step = script_.steps[nextStep_++];
    SDL_Event e{};
    switch (step.kind) {
      case K::kKeyDown:
      case K::kKeyUp:
        e.type = step.kind == K::kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window_.windowId();
        e.key.state = step.kind == K::kKeyDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = step.key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(step.key);
        break;
      case K::kMinimise:
      case K::kRestore:
      case K::kClose:
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window_.windowId();
        e.window.event = step.kind == K::kMinimise  ? SDL_WINDOWEVENT_MINIMIZED
                         : step.kind == K::kRestore ? SDL_WINDOWEVENT_RESTORED
                                                    : SDL_WINDOWEVENT_CLOSE;
        break;
      default:
        e.type = probeEvent_;
        e.user.code = static_cast<Sint32>(step.kind);
        break;
    }
    SDL_PushEvent(&e);
  }
}

void MainLoop::dispatch(const SDL_Event& event) {
  if (event.type == probeEvent_ && probeEvent_ != static_cast<Uint32>(-1)) {
    switch (static_cast<ScriptStep::Kind>(event.user.code)) {
      case ScriptStep::Kind::kPrintCaption:
        std::printf("caption: %s\n", window_.caption().c_str());
        break;
      case ScriptStep::Kind::kPrintTime:
        std::printf("time: %.3f\n", fxe_clock_seconds(document_, "main"));
        break;
      case ScriptStep::Kind::kPrintActive:
        std::printf("active: %d\n", state_.active ? 1 : 0);
        break;
      default: break;
    }
    std::fflush(stdout);
    return;
  }
  WindowProcedure(event, state_, [this](int w, int h) { window_.resize(w, h); });
  ForwardMouseEvent(event, document_);
}

// --explain-preroll: one line per element whose state reaches back, with the frames it forces
// before the range's first frame (or, without --frame-range, before the frame where it forces
// the most), and the total. -> kExitOk.
int ExplainPreroll(const PlayerOptions& o, FxeDocument* document) {
  const std::vector<StatefulElement> elements = ReadStatefulElements(document);
  const int fps = o.fps.value_or(25);
  const long lastFrame =
      static_cast<long>(std::floor((fxe_document_length(document) - o.start) * fps + 1e-9));
  std::vector<long> forced(elements.size(), 0), at(elements.size(), 0);
  long first = 0, firstDrawn = 0, firstStepped = 0;
  if (o.rangeFirst) {
    first = *o.rangeFirst;
    const PrerollPlan plan = PlanPreroll(elements, first, *o.rangeEnd, fps, o.start);
    forced = plan.forced;
    firstDrawn = plan.firstFrame;
    firstStepped = plan.firstStepped;
    for (long& a : at) a = first;
  } else {
    // The worst start for each element: the chunk of one frame where it forces the most.
    for (long k = 0; k <= lastFrame; ++k) {
      const PrerollPlan plan = PlanPreroll(elements, k, k + 1, fps, o.start);
      for (size_t i = 0; i < elements.size(); ++i)
        if (plan.forced[i] > forced[i]) forced[i] = plan.forced[i], at[i] = k;
    }
  }
  long most = 0;
  size_t stateful = 0;
  for (size_t i = 0; i < elements.size(); ++i) {
    const StatefulElement& e = elements[i];
    if (e.kind == FX_STATE_NONE) continue;  // on a named clock, listed for the plan only
    ++stateful;
    char span[96];
    if (!e.placed)
      std::snprintf(span, sizeof span, "on a named clock, within %g s to %g s", e.start, e.end);
    else if (std::isinf(e.end))
      std::snprintf(span, sizeof span, "from %g s", e.start);
    else
      std::snprintf(span, sizeof span, "%g s to %g s", e.start, e.end);
    std::printf("%s: %s, %s: %ld frames before frame %ld\n", e.label.c_str(),
                StateKindText(e.kind, e.amount).c_str(), span, forced[i], at[i]);
    most = std::max(most, forced[i]);
  }
  if (o.rangeFirst && firstStepped < firstDrawn)
    std::printf(
        "total: %ld frames of pre-roll before frame %ld (stepping the elements that need "
        "it from frame %ld, drawing from frame %ld)\n",
        first - firstStepped, first, firstStepped, firstDrawn);
  else if (o.rangeFirst)
    std::printf("total: %ld frames of pre-roll before frame %ld (drawing from frame %ld)\n",
                first - firstDrawn, first, firstDrawn);
  else
    std::printf(
        "total: at most %ld frames of pre-roll before any frame (%zu stateful elements, "
        "%d fps)\n",
        most, stateful, fps);
  return kExitOk;
}

}  // namespace

// ---------------------------------------------------------------------------
// 4. RunPlayer
// ---------------------------------------------------------------------------

int RunPlayer(const PlayerOptions& given, const char* programPath) {
  // Paths on the command line are taken from where the player was started, before it moves into
  // the data directory.
  PlayerOptions options = given;
  InstallQuitSignals();
  if (!options.captureDirectory.empty())
    options.captureDirectory =
        std::filesystem::absolute(options.captureDirectory).lexically_normal().string();
  if (!options.videoFile.empty())
    options.videoFile = std::filesystem::absolute(options.videoFile).lexically_normal().string();
  if (!options.audioOutFile.empty())
    options.audioOutFile =
        std::filesystem::absolute(options.audioOutFile).lexically_normal().string();
  for (std::string& dir : options.pluginDirectories)
    dir = std::filesystem::absolute(dir).lexically_normal().string();
  InputScript script;
  if (!options.scriptFile.empty() && !LoadScript(options.scriptFile, script))
    return kExitBadCommand;
  if (script.answerYes)
    fxp_message_box_unattended_answer(*script.answerYes ? FXP_ANSWER_YES : FXP_ANSWER_NO);

  // The plug-ins, the engine and the player write debugger-only text through the debug channel.
  if (options.verbose) setenv("FX_DEBUG", "1", 1);

  if (options.headless) {
    // No window system and no sound device; messages go to standard error only.
    fxp_message_box_use_display(0);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  } else if (!options.settings.music) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  if (!options.captureDirectory.empty()) {
    const std::string error = PrepareCaptureDirectory(options.captureDirectory);
    if (!error.empty()) {
      ErrorBox(error);
      return kExitFailure;
    }
  }
  for (const std::string* file : {&options.videoFile, &options.audioOutFile}) {
    if (file->empty()) continue;
    const std::string folder = std::filesystem::path(*file).parent_path().string();
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
      ErrorBox("Can't write " + *file + ": the folder " + folder + " is not writable (" +
               std::strerror(errno) + ")");
      return kExitFailure;
    }
  }
  if (!EnterDataDirectory(options, programPath)) return kExitFailure;

  Settings settings = options.settings;
  if (options.showDialog) {
    char remembered[PATH_MAX] = {};
    const bool haveDirectory = getcwd(remembered, sizeof remembered) != nullptr;
    OptionsDialog dialog(settings);
    std::optional<int> result = RunOptionsDialog(dialog);
    if (!result) {
      std::fprintf(
          stderr,
          "player: no display to show the options dialog on. Run 'player --headless' to render "
          "without a display, or 'player --no-dialog' on a desktop.\n");
      return kExitFailure;
    }
    if (*result != OptionsDialog::kRun) return kExitOk;
    if (haveDirectory && chdir(remembered) != 0) {
      ErrorBox(std::string("Can't return to the data directory: ") + std::strerror(errno));
      return kExitFailure;
    }
    settings = dialog.settings();
  }

  // Music plays on the sound device only in a real-time run with music on; otherwise the player
  // pulls the mix itself (and keeps it when capturing), so levels are computed all the same.
  const bool capturing = !options.captureDirectory.empty() || !options.videoFile.empty() ||
                         !options.audioOutFile.empty();
  fxs_set_output(options.headless || !settings.music || capturing ? FXS_OUTPUT_NONE
                                                                  : FXS_OUTPUT_DEVICE);

  // Keeps the event queue alive while F1 closes and reopens the window's video system.
  SDL_InitSubSystem(SDL_INIT_EVENTS);

  if (!OpenArchive()) return kExitFailure;

  const std::vector<std::string> pluginDirs = PluginDirectories(options, programPath);
  std::vector<const char*> pluginDirNames;
  for (const std::string& dir : pluginDirs) pluginDirNames.push_back(dir.c_str());
  FxePluginSet* plugins =
      fxe_load_plugin_dirs(pluginDirNames.data(), static_cast<int>(pluginDirNames.size()));
  if (!plugins) {
    fxp_message_box("PLUGIN ERROR", fxe_last_error(), FXP_ICON_INFORMATION, FXP_BUTTONS_OK);
    return kExitFailure;
  }
  InstallFaultExit();
  // Effects that show the music read the sound layer's latest mix.
  fxe_set_sound_tap(
      [](float* samples, int frames, void*) { return int(fxs_recent_mix(samples, frames)); },
      nullptr);

  // Read when the context is made. The driver's work (transforming, clipping, setting up and
  // binning every primitive, on a software renderer) then runs on the driver's thread instead
  // of this one; a value the environment already has is left alone.
  const bool playerChoosesGlthread = !options.glthread || !std::getenv("mesa_glthread");
  setenv("mesa_glthread", options.glthread ? "true" : "false", options.glthread ? 0 : 1);
  // Mesa announces every option taken from the environment ("ATTENTION: default value of option
  // mesa_glthread overridden by environment.") unless MESA_DEBUG holds "silent", which a release
  // build of Mesa otherwise treats as unset. The player's own choice is no news to its user; a
  // MESA_DEBUG the user set is left as it is.
  const char* mesaDebug = std::getenv("MESA_DEBUG");
  if (playerChoosesGlthread && !(mesaDebug && *mesaDebug)) setenv("MESA_DEBUG", "silent", 1);
  GLWindow window(options.headless);
  window.setVsync(options.vsync && !options.headless);
  if (!window.open(kWindowCaption, settings.width, settings.height, settings.colorBits,
                   settings.fullscreen)) {
    fxe_unload_plugins(plugins);
    return kExitFailure;
  }
  settings.fullscreen = window.fullscreen();
  window.resize(settings.width, settings.height);
  glFlush();
  window.swap();
  window.drawIntroScreen();
  glFlush();
  window.swap();

  FxeDocument* document = fxe_load_document("demo.qap", plugins);
  if (!document) {
    fxp_message_box("DOCUMENT ERROR", fxe_last_error(), FXP_ICON_INFORMATION, FXP_BUTTONS_OK);
    window.close();
    fxe_unload_plugins(plugins);
    return kExitFailure;
  }

  if (options.printLength) {
    std::printf("%.9g\n", fxe_document_length(document));
    fxe_unload_document(document);
    window.close();
    fxe_unload_plugins(plugins);
    return kExitOk;
  }
  // A range is checked against the document's own length, known only now.
  if (const std::string error = RangePastTheEnd(options, fxe_document_length(document));
      !error.empty()) {
    std::fprintf(stderr, "player: %s\n", error.c_str());
    fxe_unload_document(document);
    window.close();
    fxe_unload_plugins(plugins);
    return kExitBadCommand;
  }
  if (options.explainPreroll) {
    const int status = ExplainPreroll(options, document);
    fxe_unload_document(document);
    window.close();
    fxe_unload_plugins(plugins);
    return status;
  }
  PrerollPlan plan;
  if (options.rangeFirst) {
    plan = PlanPreroll(ReadStatefulElements(document), *options.rangeFirst, *options.rangeEnd,
                       *options.fps, options.start, fxe_element_count(document));
    fx::DebugPrint("player: frames %ld..%ld, stepped from frame %ld, drawn from frame %ld\n",
                   *options.rangeFirst, *options.rangeEnd - 1, plan.firstStepped, plan.firstFrame);
  }
  const std::string soundtrack = !options.audioOutFile.empty() ? options.audioOutFile
                                 : options.captureDirectory.empty() || options.noSound
                                     ? ""
                                     : options.captureDirectory + "/soundtrack.wav";
  SoundCapture sound(soundtrack, options.videoFile, options.fps.value_or(0), !options.noSound);
  if (const std::string error = sound.start(settings.width, settings.height); !error.empty()) {
    ErrorBox(error);
    fxe_unload_document(document);
    window.close();
    fxe_unload_plugins(plugins);
    return kExitFailure;
  }
  MainLoop loop(options, settings, window, document, script);
  loop.setSound(&sound);
  if (options.rangeFirst) loop.setRange(plan, *options.rangeFirst, *options.rangeEnd);
  int status = loop.run();
  if (const std::string error = sound.finish(); !error.empty()) {
    ErrorBox(error);
    status = kExitFailure;
  }
  if (!options.captureDirectory.empty())
    std::printf("player: frames written to %s\n",
                std::filesystem::absolute(options.captureDirectory).c_str());
  if (!options.videoFile.empty() && status == kExitOk)
    std::printf("player: video written to %s\n", options.videoFile.c_str());

  fxe_unload_document(document);
  window.close();
  fxe_unload_plugins(plugins);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  return status;
}

}  // namespace player
