// The studio's command line; see studio_options.h.
#include "studio_options.h"

#include <charconv>
#include <cmath>
#include <filesystem>

namespace studio {

// Turns the command line into a CommandLine with the paths made absolute, apart from the document.
// ParseCommandLine reads the arguments in one pass, checking numbers as it goes, then rejects
// combinations that do not fit, and resolves paths last, so the order of options does not matter.
// At the first problem it fills error and returns false, and line may then be partly filled.
const char* const kUsage =
    "usage: studio [--data DIR] [--plugins DIR] [--size WxH] [--start SECONDS]\n"
    "              [--edit NAME] [--run SCRIPT] [--new DIR | DOCUMENT]\n"
    "  Edits the demo document DOCUMENT (default: demo.qap of DIR, from data.dat when there is\n"
    "  no such file) with the plug-ins of DIR/effects: time line, inspector, structure, undo,\n"
    "  curve editor, video export. --edit NAME opens the curve editor on the spline NAME;\n"
    "  --run SCRIPT performs the actions of SCRIPT, one a line (see docs/studio.md).\n"
    "  --new DIR makes a demo folder that plays at once and opens it.\n";

namespace {

std::string Absolute(const std::string& path, const std::string& from) {
  std::error_code ec;
  std::filesystem::path p(path);
  // An absolute path is kept apart from tidying. Normalising works on the text alone, without
  // looking at the disk: "../x" from "/a/b" becomes "/a/x".
  if (p.is_relative()) p = std::filesystem::path(from) / p;
  return p.lexically_normal().string();
}

bool ParseInt(std::string_view text, int& v) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up, so "12a" fails although 12 was read. Empty text, a leading
  // space and a plus sign fail too.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, const std::string& programDirectory,
                      const std::string& startDirectory, CommandLine& line, std::string& error) {
  std::string document, plugins, data = programDirectory;
  bool documentGiven = false;
  // Counting starts at 0, so argv must come without the program's name, which would otherwise be
  // taken as the document.
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      // Moves the loop on by one, so the value is not read again as an option. It is taken as it
      // stands, even if it begins with a dash.
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad argument later on still makes the call fail.
      line.help = true;
    } else if (a == "--data") {
      if (!value(data)) return false;
    } else if (a == "--edit") {
      if (!value(line.options.edit)) return false;
    } else if (a == "--plugins") {
      if (!value(plugins)) return false;
    } else if (a == "--new") {
      if (!value(line.newDemo)) return false;
    } else if (a == "--run") {
      if (!value(line.script)) return false;
    } else if (a == "--size") {
      if (!value(v)) return false;
      // The split is at the first x: "1280x720" gives 1280 and 720, while "800x600x2" leaves
      // "600x2", which ParseInt refuses.
      const size_t x = v.find('x');
      int w = 0, h = 0;
      if (x == std::string::npos || !ParseInt(std::string_view(v).substr(0, x), w) ||
          !ParseInt(std::string_view(v).substr(x + 1), h) || w < 16 || h < 16 || w > 8192 ||
          h > 8192) {
        error = "--size: '" + v + "' is not WIDTHxHEIGHT (16 to 8192 pixels)";
        return false;
      }
      line.options.width = w;
      line.options.height = h;
    } else if (a == "--start") {
      if (!value(v)) return false;
      double t = 0;
      const auto r = std::from_chars(v.data(), v.data() + v.size(), t);
      // from_chars also accepts "inf" and "nan", hence the isfinite test.
      if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(t) || t < 0) {
        error = "--start: '" + v + "' is not a number of seconds";
        return false;
      }
      line.options.start = t;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (!documentGiven) {
      document = a;
      // A flag of its own, since an empty argument also counts as a given document.
      documentGiven = true;
    } else {
      error = "more than one document: " + document + ", " + a;
      return false;
    }
  }
  if (!line.newDemo.empty() && documentGiven) {
    error = "--new makes its own document: give no DOCUMENT with it";
    return false;
  }
  line.options.startDirectory = startDirectory;
  line.options.dataDirectory = Absolute(data, startDirectory);
  // The default builds on dataDirectory, which must therefore be set first.
  line.options.pluginDirectory =
      plugins.empty() ? line.options.dataDirectory + "/effects" : Absolute(plugins, startDirectory);
  line.options.document = document;  // found when the window opens: a file, or in data.dat
  // The helper programs are looked for beside the studio itself, not in the directory it was
  // started from.
  line.options.playerProgram = Absolute("player", programDirectory);
  line.options.soundtrackProgram = Absolute("soundtrack", programDirectory);
  // Left empty when not given: Absolute would turn empty text into the start directory, and the
  // option would look as if it had been used.
  if (!line.newDemo.empty()) line.newDemo = Absolute(line.newDemo, startDirectory);
  if (!line.script.empty()) line.script = Absolute(line.script, startDirectory);
  return true;
}

}  // namespace studio
