// sceneconv: model files to scene files, and what a scene file holds.
//
//   sceneconv [--interval N] [--reflection MATERIAL=IMAGE ...] INPUT OUTPUT
//                                           convert (glTF, OBJ, COLLADA, FBX, 3DS ...)
//   sceneconv --info FILE                   describe a scene file
//
// Features of the input that the scene file cannot carry are listed on standard error,
// one "sceneconv: unsupported: ..." line each; the conversion still succeeds.
// Exit status: 0 done, 1 failed (message on standard error), 2 usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert.h"
#include "info.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: sceneconv [--interval N] [--reflection MATERIAL=IMAGE ...] INPUT OUTPUT\n"
               "       sceneconv --info FILE\n"
               "  --interval N  controller samples every N tenths of a second (default 1)\n"
               "  --reflection MATERIAL=IMAGE  give the material a reflection (sphere) map\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--info") {
    std::ifstream in(args[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "sceneconv: cannot open %s\n", args[1].c_str());
      return 1;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::string text;
    if (!sceneconv::Describe(bytes, text)) {
      std::fprintf(stderr, "sceneconv: %s: %s\n", args[1].c_str(), text.c_str());
      return 1;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  sceneconv::Options options;
  while (args.size() > 2 && args[0].rfind("--", 0) == 0) {
    const std::string value = args[1];
    if (args[0] == "--interval") {
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || n < 1 || n > 1000000) return Usage();
      options.sampleInterval = int32_t(n);
    } else if (args[0] == "--reflection") {
      const size_t equals = value.find('=');
      if (equals == 0 || equals == std::string::npos || equals + 1 == value.size()) return Usage();
      // The image path is taken from the current folder.
      options.reflections[value.substr(0, equals)] = std::filesystem::absolute(value.substr(equals + 1)).string();
    } else {
      return Usage();
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 2 || args[0].rfind("--", 0) == 0) return Usage();
  const sceneconv::Result r = sceneconv::Convert(args[0], options);
  for (const std::string& line : r.unsupported) std::fprintf(stderr, "sceneconv: unsupported: %s\n", line.c_str());
  if (!r.ok) {
    std::fprintf(stderr, "sceneconv: %s\n", r.error.c_str());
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
