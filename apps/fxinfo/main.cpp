// fxinfo - prints the catalogue of the effect types in a plug-in directory:
// what a demo document can name, where each type may stand, and each
// property's number, section, name, type and default.
//
//   fxinfo [DIRECTORY] [TYPE ...]
//
// DIRECTORY defaults to "effects". With TYPE names, only those types are
// shown. Exit status 0, or 1 when the directory does not load or a named type
// is unknown (the reason goes to standard error), 2 for a usage mistake.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

void PrintUsage(FILE* to) {
  std::fputs("usage: fxinfo [DIRECTORY] [TYPE ...]\n"
             "Prints the effect types that the plug-ins in DIRECTORY (default \"effects\") declare:\n"
             "kind, placement, options and the numbered inputs and outputs with their types and defaults.\n",
             to);
}

void PrintType(const FxePluginSet& set, const fxe::TypeDef& t) {
  std::printf("%s %s  (%s)\n", t.isContext ? "context" : "effect", t.name.c_str(),
              set.libraries[static_cast<size_t>(t.library)].file.c_str());
  if (t.description && !t.description->empty()) std::printf("  %s\n", t.description->c_str());
  std::printf("  compatible: %s\n", t.compatible.c_str());
  if (t.isContext) std::printf("  provides:   %s\n", t.provides.empty() ? "(nothing)" : t.provides.c_str());
  std::printf("  options:    %s\n", t.options.empty() ? "(none)" : t.options.c_str());
  auto rows = [](const char* what, const std::vector<fxe::PropertyDef>& list) {
    for (const fxe::PropertyDef& p : list) {
      std::string line = std::string("  ") + what + " " + std::to_string(p.number);
      line.resize(12, ' ');
      std::string section = p.section;
      section.resize(8, ' ');
      std::string name = p.name;
      if (name.size() < 16) name.resize(16, ' ');
      std::string type = p.type.text;
      if (type.size() < 16) type.resize(16, ' ');
      line += section + " " + name + " " + type;
      if (p.defaultText) line += " default \"" + *p.defaultText + "\"";
      while (!line.empty() && line.back() == ' ') line.pop_back();
      std::printf("%s\n", line.c_str());
    }
  };
  rows("input", t.inputs);
  rows("output", t.outputs);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory = "effects";
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "fxinfo: unknown option '%s'\n", argv[i]);
      PrintUsage(stderr);
      return 2;
    }
    if (i == 1) directory = argv[i];
    else wanted.emplace_back(argv[i]);
  }
  FxePluginSet* set = fxe_load_plugins(directory.c_str());
  if (!set) {
    std::fprintf(stderr, "fxinfo: %s\n", fxe_last_error());
    return 1;
  }
  int status = 0;
  if (wanted.empty()) {
    for (const auto& t : set->catalogue.types) PrintType(*set, *t);
  } else {
    for (const std::string& name : wanted) {
      if (const fxe::TypeDef* t = set->catalogue.find(name)) {
        PrintType(*set, *t);
      } else {
        std::fprintf(stderr, "fxinfo: no type '%s' in %s\n", name.c_str(), directory.c_str());
        status = 1;
      }
    }
  }
  fxe_unload_plugins(set);
  return status;
}
