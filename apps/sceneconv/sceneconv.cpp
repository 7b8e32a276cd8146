// sceneconv: model files to scene files, and what a scene file holds.
//
//   sceneconv [--interval N] [--reflection MATERIAL=IMAGE ...] [--allow DIR ...]
//             [--fit RADIUS] [--light auto|default|none]
//             [--max-seconds N] [--max-memory MIB] INPUT OUTPUT
//                                           convert (glTF, OBJ, COLLADA, FBX, 3DS ...)
//   sceneconv --info FILE                   describe a scene file
//   sceneconv --help | -h                   the usage, on standard output
//
// Features of the input that the scene file cannot carry are listed on standard error,
// one "sceneconv: unsupported: ..." line each; the conversion still succeeds. The conversion
// runs in a child process with limits on processor time, memory and stack.
// Exit status: 0 done, 1 failed (message on standard error), 2 bad command line (the usage on
// standard error).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert.h"
#include "file_gate.h"
#include "info.h"
#include "limited_run.h"

namespace {

// Writes the usage to `to`.
void PrintUsage(FILE* to) {
  std::fprintf(
      to,
      "usage: sceneconv [--interval N] [--reflection MATERIAL=IMAGE ...] [--allow DIR ...]\n"
      "                 [--fit RADIUS] [--light auto|default|none]\n"
      "                 [--max-seconds N] [--max-memory MIB] INPUT OUTPUT\n"
      "       sceneconv --info FILE\n"
      "       sceneconv --help\n"
      "  --interval N  controller samples every N tenths of a second (default 1)\n"
      "  --reflection MATERIAL=IMAGE  give the material a reflection (sphere) map\n"
      "  --allow DIR   the model may name files in DIR too (besides its own folder)\n"
      "  --fit RADIUS  scale and centre the model to this radius (the 3D camera sees 0.1 to 100)\n"
      "  --light auto|default|none  add a key and a fill light: when the model has none\n"
      "                (auto, the default), always, or never\n"
      "  --max-seconds N  processor time the conversion may take (default 300)\n"
      "  --max-memory MIB  memory the conversion may use (default 8192)\n");
}

// A bad command line: the usage on standard error, status 2.
int Usage() {
  PrintUsage(stderr);
  return 2;
}

// A whole number in 1..max, or -1.
long Count(const std::string& text, long max) {
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  return text.empty() || *end || n < 1 || n > max ? -1 : n;
}

// A conversion's failure with the input named: the child's own endings ("the model library
// crashed on this model (SIGSEGV)", "model too complex: ...") do not know it.
std::string NamingTheInput(const std::string& error, const std::string& input) {
  const std::string why = error.empty() ? "the conversion failed" : error;
  if (why.find(input) != std::string::npos) return why;
  static const std::string kComplex = "model too complex: ";
  if (why.rfind(kComplex, 0) == 0) return kComplex + input + ": " + why.substr(kComplex.size());
  return input + ": " + why;
}

int Describe(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string text;
  if (!sceneconv::ReadNamedFile(path, sceneconv::kMaxModelFileBytes, bytes, text)) {
    std::fprintf(stderr, "sceneconv: cannot read %s\n", text.c_str());
    return 1;
  }
  if (!sceneconv::Describe(bytes, text)) {
    std::fprintf(stderr, "sceneconv: %s: %s\n", path.c_str(), text.c_str());
    return 1;
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  if (args.size() == 2 && args[0] == "--info") return Describe(args[1]);
  sceneconv::Options options;
  sceneconv::Limits limits;
  while (args.size() > 2 && args[0].rfind("--", 0) == 0) {
    const std::string value = args[1];
    if (args[0] == "--interval") {
      const long n = Count(value, 1000000);
      if (n < 0) return Usage();
      options.sampleInterval = int32_t(n);
    } else if (args[0] == "--reflection") {
      const size_t equals = value.find('=');
      if (equals == 0 || equals == std::string::npos || equals + 1 == value.size()) return Usage();
      // The image path is taken from the current folder.
      options.reflections[value.substr(0, equals)] =
          std::filesystem::absolute(value.substr(equals + 1)).string();
    } else if (args[0] == "--allow") {
      options.allowed.push_back(value);
    } else if (args[0] == "--fit") {
      char* end = nullptr;
      const double radius = std::strtod(value.c_str(), &end);
      if (value.empty() || *end || !(radius > 0) || radius > 1e6) return Usage();
      options.fitRadius = radius;
    } else if (args[0] == "--light") {
      using L = sceneconv::Options::Lights;
      if (value != "auto" && value != "default" && value != "none") return Usage();
      options.lights = value == "auto" ? L::kAuto : value == "default" ? L::kDefault : L::kNone;
    } else if (args[0] == "--max-seconds") {
      const long n = Count(value, 1000000);
      if (n < 0) return Usage();
      limits.cpuSeconds = uint64_t(n);
    } else if (args[0] == "--max-memory") {
      const long n = Count(value, 1 << 30);
      if (n < 0) return Usage();
      limits.memoryBytes = uint64_t(n) << 20;
    } else {
      return Usage();
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 2 || args[0].rfind("--", 0) == 0) return Usage();
  const std::string input = args[0];
  const sceneconv::Result r =
      sceneconv::RunLimited([&] { return sceneconv::Convert(input, options); }, limits);
  for (const std::string& line : r.unsupported)
    std::fprintf(stderr, "sceneconv: unsupported: %s\n", line.c_str());
  if (!r.ok) {
    std::fprintf(stderr, "sceneconv: %s\n", NamingTheInput(r.error, input).c_str());
    return 1;
  }
  std::ofstream out(args[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(r.bytes.data()), std::streamsize(r.bytes.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "sceneconv: cannot write %s\n", args[1].c_str());
    return 1;
  }
  return 0;
}
