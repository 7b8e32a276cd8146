// studio: shows a demo document through the engine and the real plug-ins, with a time line, the
// tree of its elements and the curve editor, and reloads the document and the plug-ins when they
// change on disk. See studio_options.h for the command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "libs/archive/archive_driver.h"
#include "libs/violib/violib.h"
#include "studio_options.h"
#include "studio_window.h"

int main(int argc, char** argv) {
  std::error_code ec;
  const std::string programDirectory = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
  studio::CommandLine line;
  std::string error;
  if (!studio::ParseCommandLine(argc - 1, argv + 1, programDirectory, line, error)) {
    std::fprintf(stderr, "studio: %s\n%s", error.c_str(), studio::kUsage);
    return 2;
  }
  if (line.help) {
    std::fputs(studio::kUsage, stdout);
    return 0;
  }
  // The engine draws with OpenGL 1.1 calls: the GL area needs a compatibility context.
  studio::RequestCompatibilityContext();
  // Images and resources that the document names come from the data directory and its archive.
  if (chdir(line.dataDirectory.c_str()) != 0) {
    std::fprintf(stderr, "studio: can't use the data directory %s\n", line.dataDirectory.c_str());
    return 1;
  }
  if (std::filesystem::exists("data.dat")) {
    const VioFileDriver* driver = kvarn_driver();
    char keepPaths[] = "-r";
    char* args[] = {keepPaths, nullptr};
    if (!vio_register_driver(driver) || !vio_mount("kvarn", VIO_PRIORITY_ARCHIVE) || !driver->init(args))
      std::fprintf(stderr, "studio: data.dat not read (%s); loose files only\n", vio_error());
  }
  auto app = Gtk::Application::create("org.demosystem.studio", Gio::APPLICATION_NON_UNIQUE);
  studio::StudioWindow window(line.options);
  return app->run(window);
}
