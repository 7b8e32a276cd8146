// fxinfo - prints the catalogue of the effect types in a plug-in directory:
// what a demo document can name, where each type may stand, and each
// property's number, section, name, type and default.
//
//   fxinfo [--markdown] [DIRECTORY] [TYPE ...]
//
// DIRECTORY defaults to "effects". With TYPE names, only those types are
// shown. --markdown writes the same catalogue as a Markdown reference for
// authors (every type, every property with its type, default and the
// description its declaration gives), which the repository keeps as
// plugins/effects.md. Exit status 0, or 1 when the directory does not load or
// a named type is unknown (the reason goes to standard error), 2 for a usage
// mistake.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vintra/fxengine.h"

namespace {

// One type of the catalogue, read through the engine's public interface.
struct Type {
  int index = 0;
  FxeTypeInfo info{};
  std::vector<FxePropertyInfo> inputs, outputs;
  std::vector<std::string> bounds;  // per input: its declared upper bound as text, or ""
};

Type ReadType(FxePluginSet* set, int index) {
  Type t;
  t.index = index;
  fxe_type_info(set, index, &t.info);
  for (int k = 0; k < t.info.inputs + t.info.outputs; ++k) {
    FxePropertyInfo p{};
    if (fxe_type_property(set, index, k, &p))
      (k < t.info.inputs ? t.inputs : t.outputs).push_back(p);
    int maximum = 0;
    if (k < t.info.inputs)
      t.bounds.push_back(fxe_type_property_max(set, index, k, &maximum) ? std::to_string(maximum)
                                                                        : "");
  }
  return t;
}

void PrintUsage(FILE* to) {
  std::fputs(
      "usage: fxinfo [--markdown] [DIRECTORY] [TYPE ...]\n"
      "Prints the effect types that the plug-ins in DIRECTORY (default \"effects\") declare:\n"
      "kind, placement, options and the numbered inputs and outputs with their types and defaults.\n"
      "--markdown writes them as a Markdown reference with each property's description.\n"
      "A document's root gives the demo's length in seconds: <demo length=\"30\"> (default 180).\n",
      to);
}

void PrintType(const Type& type) {
  const FxeTypeInfo& t = type.info;
  std::printf("%s %s  (%s)\n", t.context ? "context" : "effect", t.name, t.library);
  if (*t.description) std::printf("  %s\n", t.description);
  std::printf("  compatible: %s\n", t.compatible);
  if (t.context) std::printf("  provides:   %s\n", *t.provides ? t.provides : "(nothing)");
  std::printf("  options:    %s\n", *t.options ? t.options : "(none)");
  auto rows = [&info = type](const char* what, const std::vector<FxePropertyInfo>& list) {
    for (const FxePropertyInfo& p : list) {
      std::string line = std::string("  ") + what + " " + std::to_string(p.number);
      line.resize(12, ' ');
      std::string section = p.section;
      section.resize(8, ' ');
      std::string name = p.name;
      if (name.size() < 16) name.resize(16, ' ');
      std::string type = p.type;
      if (type.size() < 16) type.resize(16, ' ');
      line += section + " " + name + " " + type;
      if (p.defaultText) line += " default \"" + std::string(p.defaultText) + "\"";
      if (&list == &info.inputs && !info.bounds[size_t(&p - list.data())].empty())
        line += " max " + info.bounds[size_t(&p - list.data())];
      while (!line.empty() && line.back() == ' ') line.pop_back();
      std::printf("%s\n", line.c_str());
    }
  };
  rows("input", type.inputs);
  rows("output", type.outputs);
  std::printf("\n");
}

// ---------------------------------------------------------------------------
// The Markdown reference
// ---------------------------------------------------------------------------

// Text from a declaration, made safe for a table cell or a paragraph: '|',
// '<', '>', '&', '*', '_' and '`' would otherwise be read as Markdown or HTML.
std::string MarkdownText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '|': out += "\\|"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '*':
      case '_':
      case '`':
      case '[':
      case ']':
        out += '\\';
        out += c;
        break;
      case '\n':
      case '\r':
      case '\t': out += ' '; break;
      default: out += c;
    }
  }
  return out;
}

// A value shown as code: backticks around it, or "(none)" for no text.
std::string MarkdownCode(const std::string& text) {
  if (text.empty()) return "\"\" (empty)";
  std::string escaped;
  for (char c : text) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
  return text.find('`') == std::string::npos ? "`" + escaped + "`" : "`` " + escaped + " ``";
}

// The default a property takes when a document does not set it.
std::string DefaultCell(const FxePropertyInfo& p) {
  if (p.defaultText) return MarkdownCode(p.defaultText);
  return "none (zero, empty or null)";
}

void PrintMarkdownType(FxePluginSet* set, const Type& type) {
  const FxeTypeInfo& t = type.info;
  std::printf("### %s\n\n", t.name);
  std::string kind = t.context ? "Context" : "Effect";
  kind += " of `" + std::string(t.library) + "`";
  if (*t.description) kind += ": " + MarkdownText(t.description);
  std::printf("%s\n\n", kind.c_str());
  std::printf("- placement: %s\n", MarkdownCode(t.compatible).c_str());
  if (t.context)
    std::printf("- provides: %s\n", *t.provides ? MarkdownCode(t.provides).c_str() : "nothing");
  if (std::strcmp(t.options, "recvmsg") == 0)
    std::printf("- options: `recvmsg` (gets the engine's messages)\n");
  if (!fxe_type_creatable(set, type.index))
    std::printf("- declared only: the plug-in cannot create it, so a document cannot use it\n");
  std::printf("\n");

  if (!type.inputs.empty()) {
    std::printf(
        "| Input | Section | Property | Type | Default | Description |\n|---|---|---|---|---|---|\n");
    for (size_t k = 0; k < type.inputs.size(); ++k) {
      const FxePropertyInfo& p = type.inputs[k];
      std::string kind = MarkdownCode(p.type);
      if (!type.bounds[k].empty()) kind += ", at most " + type.bounds[k];
      std::printf("| %d | %s | `%s` | %s | %s | %s |\n", p.number, p.section, p.name, kind.c_str(),
                  DefaultCell(p).c_str(), MarkdownText(p.description).c_str());
    }
    std::printf("\n");
  }
  if (!type.outputs.empty()) {
    std::printf("| Output | Property | Type | Description |\n|---|---|---|---|\n");
    for (const FxePropertyInfo& p : type.outputs)
      std::printf("| %d | `%s` | %s | %s |\n", p.number, p.name, MarkdownCode(p.type).c_str(),
                  MarkdownText(p.description).c_str());
    std::printf("\n");
  }
  if (t.help) {
    // The help text as written, its lines' common indent taken off.
    const std::string help = t.help;
    std::vector<std::string> lines;
    size_t indent = std::string::npos;
    for (size_t at = 0; at <= help.size();) {
      size_t end = help.find('\n', at);
      if (end == std::string::npos) end = help.size();
      std::string line = help.substr(at, end - at);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
      if (!line.empty()) indent = std::min(indent, line.find_first_not_of(" \t"));
      lines.push_back(line);
      at = end + 1;
    }
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (!lines.empty()) {
      std::printf("```\n");
      for (const std::string& line : lines)
        std::printf("%s\n", line.empty() ? "" : line.substr(indent).c_str());
      std::printf("```\n\n");
    }
  }
}

// The whole reference: a title, how it was made, a list of the types by
// library, then one section per type in the catalogue's order.
void PrintMarkdown(FxePluginSet* set, const std::vector<std::string>& libraries,
                   const std::vector<Type>& types) {
  std::printf(
      "# Effect and context types\n\n"
      "What a demo document can name, generated by `fxinfo --markdown` from the definition documents\n"
      "built into the plug-ins (`plugins/*/*.xml`), so do not edit it by hand: change a declaration, build,\n"
      "and run `build/bin/fxinfo --markdown build/bin/effects > plugins/effects.md`. The test\n"
      "`fxinfo_markdown_reference_is_current` fails while this file is out of date.\n"
      "`docs/authoring.md` tells how a document uses these names and how each type's values are\n"
      "written; `docs/effects-by-task.md` describes what the effects do.\n\n"
      "Inputs are numbered over the `init` properties, then the `runtime` ones; an effect reads its\n"
      "`init` properties when it initialises, its `runtime` ones while it runs (most of them every\n"
      "frame). A property a document does not set takes its default. Outputs are what other elements\n"
      "take with `source=\"element.output\"`. The descriptions are the declarations' own words.\n"
      "Placement says where an element of the type may\n"
      "stand: `document` at the top level, a context kind (`openglcontext`, `q3dcontext`) inside a\n"
      "context that provides it, `all` anywhere. The document's root may give the demo's length in\n"
      "seconds, after which the player ends it: `<demo length=\"30\">` (default 180).\n\n");
  for (const std::string& library : libraries) {
    std::string names;
    for (const Type& t : types)
      if (library == t.info.library)
        names += (names.empty() ? "" : ", ") +
                 ("[" + std::string(t.info.name) + "](#" + t.info.name + ")");
    if (!names.empty()) std::printf("- `%s`: %s\n", library.c_str(), names.c_str());
  }
  std::printf("\n");
  for (const std::string& library : libraries) {
    bool first = true;
    for (const Type& t : types) {
      if (library != t.info.library) continue;
      if (first) std::printf("## %s\n\n", library.c_str());
      first = false;
      PrintMarkdownType(set, t);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory = "effects";
  std::vector<std::string> wanted;
  bool markdown = false, haveDirectory = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--markdown") == 0 && !haveDirectory) {
      markdown = true;
      continue;
    }
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "fxinfo: unknown option '%s'\n", argv[i]);
      PrintUsage(stderr);
      return 2;
    }
    if (!haveDirectory)
      directory = argv[i];
    else
      wanted.emplace_back(argv[i]);
    haveDirectory = true;
  }
  FxePluginSet* set = fxe_load_plugins(directory.c_str());
  if (!set) {
    std::fprintf(stderr, "fxinfo: %s\n", fxe_last_error());
    return 1;
  }
  int status = 0;
  // The libraries in load order, as their types come in the catalogue.
  std::vector<std::string> libraries;
  const int count = fxe_type_count(set);
  for (int i = 0; i < count; ++i) {
    FxeTypeInfo info{};
    if (fxe_type_info(set, i, &info) &&
        std::find(libraries.begin(), libraries.end(), info.library) == libraries.end())
      libraries.emplace_back(info.library);
  }
  std::vector<Type> types;
  if (wanted.empty()) {
    for (int i = 0; i < count; ++i) types.push_back(ReadType(set, i));
  } else {
    for (const std::string& name : wanted) {
      const int index = fxe_find_type(set, name.c_str());
      if (index >= 0) {
        types.push_back(ReadType(set, index));
      } else {
        std::fprintf(stderr, "fxinfo: no type '%s' in %s\n", name.c_str(), directory.c_str());
        status = 1;
      }
    }
  }
  if (markdown)
    PrintMarkdown(set, libraries, types);
  else
    for (const Type& t : types) PrintType(t);
  fxe_unload_plugins(set);
  return status;
}
