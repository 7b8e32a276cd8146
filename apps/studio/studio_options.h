// studio_options.h - the studio's command line:
//   studio [--data DIR] [--plugins DIR] [--size WxH] [--start SECONDS] [--edit NAME]
//          [--run SCRIPT] [--new DIR | DOCUMENT]
// DIR defaults to the program's directory (where the build puts data.dat and effects/); the
// plug-in directory to DIR/effects; the document to demo.qap of DIR (a loose file there, else
// the entry of DIR/data.dat). A DOCUMENT that is no file (from where the studio was started) is
// looked up in data.dat.
#ifndef APPS_STUDIO_STUDIO_OPTIONS_H
#define APPS_STUDIO_STUDIO_OPTIONS_H

#include <string>

#include "studio_window.h"

namespace studio {

struct CommandLine {
  StudioOptions options;
  std::string script;   // --run
  std::string newDemo;  // --new: a demo folder to make and open (absolute)
  bool help = false;
};

// Reads the arguments (without the program name). Returns false with a message for a bad one.
// `programDirectory` is the default data directory and where the player is looked for;
// `startDirectory` where the studio was started.
bool ParseCommandLine(int argc, const char* const* argv, const std::string& programDirectory,
                      const std::string& startDirectory, CommandLine& line, std::string& error);

extern const char* const kUsage;

}  // namespace studio

#endif  // APPS_STUDIO_STUDIO_OPTIONS_H
