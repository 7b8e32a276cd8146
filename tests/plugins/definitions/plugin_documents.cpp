/*
 * Loads the definitions of a plug-in from two sides, the text the built library returns and its
 * XML source file, and checks stored text for layout faults. The library side goes through the
 * engine's reader and the source side through pugixml, so a test can compare two separate
 * readings. Both are loaded on first request and kept in function-local maps by library name. Load
 * failures go into the result's `error` field, while the text checks return their first finding,
 * or an empty string.
 */
#include "plugin_documents.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include <pugixml.hpp>

#include "tests/support/plugin_library.h"

namespace fxtest {

namespace {

PluginDocument Load(const std::string& library) {
  PluginDocument doc;
  doc.library = library;
  PluginLibrary* lib = library == "mainfx"    ? &Mainfx()
                       : library == "morefx"  ? &Morefx()
                       : library == "extrafx" ? &Extrafx()
                                              : nullptr;
  if (!lib) {
    doc.error = library + ": not a plug-in of this system";
    return doc;
  }
  if (!lib->loaded()) {
    doc.error = lib->error();
    return doc;
  }
  if (!lib->getInfo) {
    doc.error = library + ": no qfxGetInfo export";
    return doc;
  }
  // Only the pointer is kept, so the text has to outlive the cached document. It stays set even if
  // the read below fails, which lets the text checks still run on it.
  doc.text = lib->getInfo();
  if (!doc.text) {
    doc.error = library + ": qfxGetInfo returned null";
    return doc;
  }
  if (!fxe::ReadDefinitions(doc.text, 0, doc.catalogue, doc.error))
    doc.error = library + ": " + doc.error;
  return doc;
}

}  // namespace

const SourceDocument& SourceOfPlugin(const std::string& library) {
  static std::map<std::string, SourceDocument> sources;
  auto it = sources.find(library);
  if (it != sources.end()) return it->second;
  // The entry goes in before the file is read, so a failed load is kept too and not tried again;
  // later insertions into a std::map leave returned references valid.
  SourceDocument& source = sources[library];
  const std::string path =
      std::string(FX_SOURCE_DIR) + "/plugins/" + library + "/" + library + ".xml";
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
  if (!parsed) {
    source.error = path + ": " + parsed.description();
    return source;
  }
  // value() gives an empty string for a missing attribute; this keeps default="" apart from no
  // default at all.
  auto optional = [](const pugi::xml_attribute& a) {
    return a ? std::optional<std::string>(a.value()) : std::nullopt;
  };
  // A file with another root yields an empty range here and ends at the "no declarations" error
  // below.
  for (pugi::xml_node def : doc.child("defdoc").children()) {
    SourceDeclaration d;
    d.element = def.name();
    d.type = def.attribute("type").value();
    d.compatible = def.attribute("compatible").value();
    d.version = def.attribute("version").value();
    d.provides = def.attribute("provides").value();
    d.options = def.attribute("options").value();
    d.className = def.attribute("class").value();
    d.header = def.attribute("header").value();
    d.match = def.attribute("match").value();
    if (pugi::xml_node text = def.child("description")) d.description = text.text().get();
    // Init properties are listed before runtime ones whatever their order in the file, with
    // outputs last.
    for (const char* section : {"init", "runtime", "output"})
      for (pugi::xml_node p : def.child(section).children("propertydef"))
        d.properties.push_back({section, p.attribute("name").value(), p.attribute("type").value(),
                                optional(p.attribute("default")),
                                optional(p.attribute("description"))});
    source.declarations.push_back(std::move(d));
  }
  if (source.declarations.empty()) source.error = path + ": no declarations";
  return source;
}

const PluginDocument& DocumentOfPlugin(const std::string& library) {
  static std::map<std::string, PluginDocument> documents;
  auto it = documents.find(library);
  if (it == documents.end()) it = documents.emplace(library, Load(library)).first;
  return it->second;
}

std::string LineEndProblem(const char* text) {
  if (!text) return "no text";
  auto at = [](size_t offset, const std::string& what) {
    return what + " at byte " + std::to_string(offset);
  };
  size_t i = 0;
  for (; text[i] != '\0'; ++i) {
    // For a CR at the very end, text[i + 1] is the NUL, so it is reported as well.
    if (text[i] == '\r' && text[i + 1] != '\n') return at(i, "CR without LF");
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return at(i, "LF without CR");
  }
  if (i == 0) return "empty text";
  return "";
}

std::string AttributeLayoutProblem(const char* text) {
  struct Layout {
    const char* element;
    std::vector<std::string> order;
  };
  static const Layout kLayouts[] = {
      {"contextdef", {"type", "compatible", "version", "provides", "state"}},
      {"effectdef", {"type", "compatible", "version", "options", "state"}},
      {"propertydef", {"name", "type", "max", "default", "description"}},
  };
  const std::string s = text ? text : "";
  for (const Layout& layout : kLayouts) {
    const std::string open = std::string("<") + layout.element;
    for (size_t at = s.find(open); at != std::string::npos; at = s.find(open, at + 1)) {
      size_t i = at + open.size();
      const size_t end = s.find('>', i);
      const std::string tag =
          s.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
      size_t next = 0;  // the first position in the order still open
      while (true) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
        if (i >= s.size() || s[i] == '/' || s[i] == '>') break;
        const size_t eq = s.find('=', i);
        // An '=' beyond this tag's '>' belongs to later text, so what stands here has no value.
        if (eq == std::string::npos || eq > end) return tag + ": not name=\"value\" attributes";
        const std::string name = s.substr(i, eq - i);
        if (s[eq + 1] != '"') return tag + ": attribute '" + name + "' is not in double quotes";
        const size_t close = s.find('"', eq + 2);
        if (close == std::string::npos) return tag + ": unterminated attribute '" + name + "'";
        auto it = std::find(layout.order.begin(), layout.order.end(), name);
        if (it == layout.order.end())
          return tag + ": attribute '" + name + "' is not one of the element's";
        const size_t position = static_cast<size_t>(it - layout.order.begin());
        // After compatible at position 1, `next` is 2, so a following type at 0 is reported. Names
        // may be left out, but a repeated one also falls below `next`.
        if (position < next) return tag + ": attribute '" + name + "' out of the listed order";
        next = position + 1;
        i = close + 1;
      }
    }
  }
  return "";
}

std::string CollapseBlanks(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      blank = true;
      continue;
    }
    // A run of blanks is only remembered until the next character and then written as one space,
    // so blanks at either end vanish.
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace fxtest
