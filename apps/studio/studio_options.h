// studio_options.h - the studio's command line:
//   studio [--data DIR] [--plugins DIR] [--size WxH] [--start SECONDS] [--edit NAME] [DOCUMENT]
// DIR defaults to the program's directory (where the build puts data.dat and effects/); the
// plug-in directory to DIR/effects; the document to DIR/demo.qap. Paths are taken from where the
// studio was started.
#ifndef APPS_STUDIO_STUDIO_OPTIONS_H
#define APPS_STUDIO_STUDIO_OPTIONS_H

#include <string>

#include "studio_window.h"

namespace studio {

struct CommandLine {
  StudioOptions options;
  std::string dataDirectory;
  bool help = false;
};

// Reads the arguments (without the program name). Returns false with a message for a bad one.
bool ParseCommandLine(int argc, const char* const* argv, const std::string& programDirectory, CommandLine& line,
                      std::string& error);

extern const char* const kUsage;

}  // namespace studio

#endif  // APPS_STUDIO_STUDIO_OPTIONS_H
