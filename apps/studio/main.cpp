// studio: the authoring program for demo documents. See studio_options.h for the command line
// and studio_window.h for the window.
#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "libs/archive/archive_driver.h"
#include "libs/violib/violib.h"
#include "new_demo.h"
#include "plugin_copies.h"
#include "script_runner.h"
#include "studio_options.h"
#include "studio_window.h"

int main(int argc, char** argv) {
  std::error_code ec;
  const std::string programDirectory =
      std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
  const std::string startDirectory = std::filesystem::current_path(ec).string();
  studio::CommandLine line;
  std::string error;
  if (!studio::ParseCommandLine(argc - 1, argv + 1, programDirectory, startDirectory, line,
                                error)) {
    std::fprintf(stderr, "studio: %s\n%s", error.c_str(), studio::kUsage);
    return 2;
  }
  if (line.help) {
    std::fputs(studio::kUsage, stdout);
    return 0;
  }
  std::vector<studio::ScriptLine> script;
  if (!line.script.empty()) {
    std::ifstream in(line.script, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
      std::fprintf(stderr, "studio: cannot read the script %s\n", line.script.c_str());
      return 1;
    }
    if (!studio::ParseScript(line.script, text.str(), script, error)) {
      std::fprintf(stderr, "studio: %s\n", error.c_str());
      return 1;
    }
  }
  if (!line.newDemo.empty()) {
    // A new demo folder, which is then the data directory and the document.
    studio::NewDemo demo;
    demo.directory = line.newDemo;
    demo.pluginDirectory = line.options.pluginDirectory;
    demo.soundtrackProgram = line.options.soundtrackProgram;
    const std::string document = studio::MakeNewDemo(demo, error);
    if (document.empty()) {
      std::fprintf(stderr, "studio: %s\n", error.c_str());
      return 1;
    }
    std::printf("made %s\n", document.c_str());
    std::fflush(stdout);
    line.options.dataDirectory = line.newDemo;
    line.options.document = document;
  }
  // Copies of the plug-ins left by a studio that was killed.
  studio::RemoveStalePluginCopies();
  // The engine draws with OpenGL 1.1 calls: the GL area needs a compatibility context.
  studio::RequestCompatibilityContext();
  // Checked here, so that a missing display is one line and a status rather than GTK's warnings.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(
        stderr,
        "studio: no display found (DISPLAY and WAYLAND_DISPLAY name none that opens); the studio "
        "needs a desktop session\n");
    return 1;
  }
  // Images and resources that the document names come from the data directory and its archive.
  if (chdir(line.options.dataDirectory.c_str()) != 0) {
    std::fprintf(stderr, "studio: can't use the data directory %s\n",
                 line.options.dataDirectory.c_str());
    return 1;
  }
  std::string archiveProblem;
  if (std::filesystem::exists("data.dat")) {
    const VioFileDriver* driver = kvarn_driver();
    char keepPaths[] = "-r";
    char* args[] = {keepPaths, nullptr};
    if (!vio_register_driver(driver) || !vio_mount("kvarn", VIO_PRIORITY_ARCHIVE) ||
        !driver->init(args))
      archiveProblem = std::string("data.dat not read (") + vio_error() + "); loose files only";
  }
  auto app = Gtk::Application::create("org.demosystem.studio", Gio::APPLICATION_NON_UNIQUE);
  studio::StudioWindow window(line.options);
  // SIGTERM, SIGINT and SIGHUP end the studio through the main loop, so that it cleans up (its
  // plug-in copies) as on any other way out.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        signal,
        [](gpointer window) -> gboolean {
          static_cast<studio::StudioWindow*>(window)->requestClose(false);
          return G_SOURCE_REMOVE;
        },
        &window);
  }
  int status = -1;
  std::unique_ptr<studio::ScriptRunner> runner;
  if (!line.script.empty()) {
    runner =
        std::make_unique<studio::ScriptRunner>(line.script, std::move(script), window, [&](int s) {
          status = s;
          window.requestClose(false);
        });
    runner->start();
  }
  if (!archiveProblem.empty()) std::fprintf(stderr, "studio: %s\n", archiveProblem.c_str());
  const int ended = app->run(window);
  return status >= 0 ? status : ended;
}
