// vintra-propgen: turns a plug-in's definition document into the sources a plug-in is built from.
//
//   vintra-propgen PLUGIN DOCUMENT.xml OUTPUT.h      the property constants
//   vintra-propgen --embed DOCUMENT.xml OUTPUT.cpp   the document as the plug-in's text
//   vintra-propgen --factory DOCUMENT.xml OUTPUT.cpp the plug-in's factory table
//   vintra-propgen --stripped DOCUMENT.xml OUTPUT.xml the document as the engine reads it
//
// A plug-in's source document may give each effectdef and contextdef build-time attributes that
// the engine never sees (every mode leaves them out of what it reads or embeds):
//   class="ns::Name"      the C++ class the factory constructs, or "none" for a declared type
//                         this library does not build (creating it yields null);
//   header="dir/name.h"   the header declaring the class, relative to the document's folder;
//   match="anycase"       the name matches without regard to ASCII case (default "exact").
// --factory writes `FxPluginFactory()` with one entry per declared type in document order, and
// refuses, naming the file and line, a type without a class, a class without its header, a header
// that does not exist, an unknown match, or two names equal but for case of which one is matched
// in any case (the table's order would then decide which type a name makes).
//
// The header gives, for every declared type, one constant per input and output:
//
//   namespace mainfx::props::oval {
//   inline constexpr fx::In<float> kWidth{1, 1.0f};
//   inline constexpr fx::Out<float> kValue{0};
//   inline constexpr fx::BoundedIn kSegments{9, 32, 65536, "oval segments"};  // max="65536"
//   }
//
// (an output named like one of the type's inputs gets "Out" after its name), so that an
// effect's numbers, value types and defaults come only from the XML: a renamed or
// reordered property changes the constants and code that uses an old name fails to compile. The
// document is read with the definition reader the engine loads plug-ins with, so the build
// refuses exactly what the engine would refuse at load time.
//
// The embedded text is `fxDefinitionDocument`, NUL-terminated, with CR LF line ends whatever
// the line ends of the file, as qfxGetInfo returns it. It is written as it is, unchecked, so
// that a test plug-in can carry a broken document on purpose.
//
// Both outputs are rewritten only when their text changes, so an edit to a description does not
// rebuild the plug-in twice.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/definitions/catalogue.h"

namespace {

// "height-seg" -> "kHeightSeg", "grid_a" -> "kGridA".
std::string ConstantName(const std::string& property) {
  std::string out = "k";
  bool upper = true;
  for (char c : property) {
    if (c == '-' || c == '_') {
      upper = true;
      continue;
    }
    if (!std::isalnum(static_cast<unsigned char>(c))) continue;
    out += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

bool IsIdentifier(const std::string& s) {
  static const std::set<std::string> kKeywords = {
      "and",    "auto",     "bool",   "break",   "case",     "char",   "class",
      "const",  "default",  "delete", "do",      "double",   "else",   "enum",
      "false",  "float",    "for",    "if",      "int",      "long",   "namespace",
      "new",    "not",      "or",     "private", "public",   "return", "short",
      "signed", "static",   "struct", "switch",  "template", "this",   "true",
      "union",  "unsigned", "using",  "virtual", "void",     "while",  "xor"};
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])) || kKeywords.count(s))
    return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

std::string FloatLiteral(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.9g", double(v));
  std::string s = buf;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s + "f";
}

std::string StringLiteral(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03o", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

struct CppValue {
  std::string type;
  std::string initialiser;
};

// The C++ type of a property's value and its declared default as an initialiser.
CppValue ToCppValue(const fxe::PropertyDef& p) {
  float f[4];
  std::memcpy(f, p.defaultValue, sizeof f);
  int32_t i;
  std::memcpy(&i, p.defaultValue, sizeof i);
  auto floats = [&](int n) {
    std::string s = "{";
    for (int k = 0; k < n; ++k) s += (k ? ", " : "") + FloatLiteral(f[k]);
    return s + "}";
  };
  const std::string& t = p.type.text;
  switch (p.type.kind) {
    case fxe::ValueKind::kFloat: return {"float", FloatLiteral(f[0])};
    case fxe::ValueKind::kInt:
    case fxe::ValueKind::kEnum: return {"int32_t", std::to_string(i)};
    case fxe::ValueKind::kString:
      return {"const char*", p.defaultText ? StringLiteral(*p.defaultText) : "\"\""};
    case fxe::ValueKind::kVector: return {"FxVector", floats(3)};
    case fxe::ValueKind::kRgba: return {"FxRGBA", floats(4)};
    case fxe::ValueKind::kAngleAxis: return {"FxAngleAxis", floats(4)};
    case fxe::ValueKind::kQuaternion: return {"FxQuaternion", "{" + floats(4) + "}"};
    case fxe::ValueKind::kImage: return {"uint32_t", "0"};  // the engine loads the named file
    case fxe::ValueKind::kResource: return {"FxResource", "{}"};
    case fxe::ValueKind::kPointer:
      if (t == "geom" || t == "trivertexarray") return {"FxGeomList*", "nullptr"};
      if (t == "float-grid") return {"FxFloatGrid*", "nullptr"};
      if (t == "viopixmap") return {"VioPixmap*", "nullptr"};
      return {"FxArray*", "nullptr"};
  }
  return {"void*", "nullptr"};
}

std::string Comment(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
  return out;
}

// Replaces `path` with `text` unless it already holds exactly that. False with a message when
// the file cannot be written.
bool WriteIfChanged(const std::string& path, const std::string& text) {
  std::ifstream old(path, std::ios::binary);
  std::stringstream oldText;
  if (old) oldText << old.rdbuf();
  if (old && oldText.str() == text) return true;
  old.close();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    std::cerr << path << ": cannot write\n";
    return false;
  }
  return true;
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << path << ": cannot read\n";
    return false;
  }
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// The document as a C++ source defining fxDefinitionDocument, with CR LF line ends.
std::string EmbeddedDocument(const std::string& input, const std::string& text) {
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;  // CR LF: the LF adds both
    if (text[i] == '\n') crlf += '\r';
    crlf += text[i];
  }
  std::ostringstream out;
  out << "// Generated from " << input.substr(input.find_last_of('/') + 1)
      << " by vintra-propgen --embed; do not edit.\n"
      << "extern const char fxDefinitionDocument[];\n"
      << "alignas(8) const char fxDefinitionDocument[] = {";
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < crlf.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(crlf[i]);
    if (i % 16 == 0) out << "\n ";
    out << " 0x" << kHex[c >> 4] << kHex[c & 15] << ',';
  }
  out << "\n  0x00};\n";
  return out.str();
}

// One effectdef or contextdef of a source document with its build-time attributes.
struct Declaration {
  int line = 0;
  std::string type;
  std::map<std::string, std::string> build;  // "class", "header", "match" as given
};

bool IsBuildAttribute(const std::string& name) {
  return name == "class" || name == "header" || name == "match";
}

// Splits a source document into the text the engine reads (the build-time attributes of every
// effectdef and contextdef cut out with the blanks before them, every other byte kept) and the
// declarations with those attributes. Start tags are scanned as text: the engine's reader later
// refuses anything in the rest of the document that this scan would misread.
std::string StripBuildAttributes(const std::string& text, std::vector<Declaration>* declarations) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  int line = 1;
  auto copyTo = [&](size_t end) {
    for (; i < end; ++i) {
      if (text[i] == '\n') ++line;
      out += text[i];
    }
  };
  while (i < text.size()) {
    size_t tag = text.find('<', i);
    if (tag == std::string::npos) break;
    copyTo(tag);
    const bool def =
        text.compare(i, 10, "<effectdef") == 0 || text.compare(i, 11, "<contextdef") == 0;
    const size_t nameEnd = text.find_first_of(" \t\r\n/>", i + 1);
    if (!def || nameEnd == std::string::npos) {
      copyTo(i + 1);
      continue;
    }
    Declaration d;
    d.line = line;
    copyTo(nameEnd);
    // Attributes: blanks, name, '=', quoted value; up to '>' or "/>".
    while (i < text.size()) {
      size_t at = i;
      while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
      if (at >= text.size() || text[at] == '>' || text[at] == '/') break;
      size_t eq = text.find('=', at);
      if (eq == std::string::npos) break;
      std::string name = text.substr(at, eq - at);
      while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.pop_back();
      size_t q = eq + 1;
      while (q < text.size() && std::isspace(static_cast<unsigned char>(text[q]))) ++q;
      if (q >= text.size() || (text[q] != '"' && text[q] != '\'')) break;
      const size_t close = text.find(text[q], q + 1);
      if (close == std::string::npos) break;
      const std::string value = text.substr(q + 1, close - q - 1);
      if (name == "type") d.type = value;
      if (IsBuildAttribute(name)) {
        if (d.build.count(name)) d.build[name + "#twice"] = value;
        d.build[name] = value;
        for (; i <= close; ++i)
          if (text[i] == '\n') {  // kept, so that the engine's line numbers stay the file's
            ++line;
            out += '\n';
          }
      } else {
        copyTo(close + 1);
      }
    }
    if (declarations) declarations->push_back(std::move(d));
  }
  copyTo(text.size());
  return out;
}

bool IsQualifiedName(const std::string& s) {
  size_t start = 0;
  if (s.compare(0, 2, "::") == 0) start = 2;
  while (true) {
    const size_t end = s.find("::", start);
    if (!IsIdentifier(s.substr(start, end == std::string::npos ? std::string::npos : end - start)))
      return false;
    if (end == std::string::npos) return true;
    start = end + 2;
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The factory source for `declarations` of the document at `input`; false with messages
// "input:line: ..." on std::cerr for each refused declaration.
bool FactorySource(const std::string& input, const std::vector<Declaration>& declarations,
                   std::string& source) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(input).parent_path();
  bool ok = true;
  auto refuse = [&](const Declaration& d, const std::string& what) {
    std::cerr << input << ":" << d.line << ": type '" << d.type << "': " << what << "\n";
    ok = false;
  };
  std::set<std::string> headers;
  std::map<std::string, const Declaration*> byLowerName;
  std::ostringstream table;
  for (const Declaration& d : declarations) {
    for (const char* name : {"class", "header", "match"})
      if (d.build.count(std::string(name) + "#twice"))
        refuse(d, std::string("'") + name + "' given twice");
    const auto cls = d.build.find("class"), header = d.build.find("header"),
               match = d.build.find("match");
    const std::string matchText = match == d.build.end() ? "exact" : match->second;
    if (matchText != "exact" && matchText != "anycase")
      refuse(d, "match=\"" + matchText + "\" is neither \"exact\" nor \"anycase\"");
    if (cls == d.build.end()) {
      refuse(d, "no class=\"ns::Name\" (or class=\"none\" for a type this library does not build)");
      continue;
    }
    const bool none = cls->second == "none";
    if (!none && !IsQualifiedName(cls->second))
      refuse(d, "class \"" + cls->second + "\" is not a C++ class name");
    if (!none && header == d.build.end())
      refuse(d, "class " + cls->second + " has no header=\"...\"");
    if (none && header != d.build.end()) refuse(d, "class=\"none\" takes no header");
    if (header != d.build.end()) {
      std::error_code ec;
      if (header->second.empty() || !fs::is_regular_file(folder / header->second, ec))
        refuse(d, "header \"" + header->second + "\" is not a file next to " +
                      fs::path(input).filename().string());
      else
        headers.insert(header->second);
    }
    auto [other, added] = byLowerName.emplace(Lower(d.type), &d);
    if (!added) {
      const bool anycase =
          matchText == "anycase" ||
          (other->second->build.count("match") && other->second->build.at("match") == "anycase");
      if (anycase)
        refuse(d, "differs only in case from '" + other->second->type + "' (line " +
                      std::to_string(other->second->line) +
                      ") and one of them matches in any case");
    }
    table << "    {" << StringLiteral(d.type)
          << ", fx::NameMatch::" << (matchText == "anycase" ? "kAnyCase" : "kExact") << ", "
          << (none ? std::string("nullptr") : "fx::Construct<" + cls->second + ">") << "},\n";
  }
  if (!ok) return false;
  std::ostringstream out;
  out << "// Generated from " << fs::path(input).filename().string()
      << " by vintra-propgen --factory; do not edit.\n"
      << "// The plug-in's types in document order, each made by the class its declaration names.\n";
  for (const std::string& h : headers) out << "#include " << StringLiteral(h) << "\n";
  out << "#include \"vintra/effectbase.h\"\n\nnamespace {\n\nconst fx::FactoryEntry kEntries[] = {\n"
      << table.str() << "};\n\n}  // namespace\n\n"
      << "fx::FactoryTable FxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }\n";
  source = out.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--embed") == 0) {
    std::string text;
    if (!ReadFile(argv[2], text)) return 1;
    return WriteIfChanged(argv[3], EmbeddedDocument(argv[2], StripBuildAttributes(text, nullptr)))
               ? 0
               : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "--stripped") == 0) {
    std::string text;
    if (!ReadFile(argv[2], text)) return 1;
    return WriteIfChanged(argv[3], StripBuildAttributes(text, nullptr)) ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "--factory") == 0) {
    const std::string input = argv[2];
    std::string text, error, source;
    if (!ReadFile(input, text)) return 1;
    std::vector<Declaration> declarations;
    fxe::Catalogue catalogue;
    if (!fxe::ReadDefinitions(StripBuildAttributes(text, &declarations), 0, catalogue, error)) {
      std::cerr << input << ": " << error << "\n";
      return 1;
    }
    if (declarations.size() != catalogue.types.size()) {
      std::cerr << input << ": " << declarations.size() << " declarations found by their tags, "
                << catalogue.types.size() << " read as types\n";
      return 1;
    }
    if (!FactorySource(input, declarations, source)) return 1;
    return WriteIfChanged(argv[3], source) ? 0 : 1;
  }
  if (argc != 4 || argv[1][0] == '-') {
    std::cerr << "usage: vintra-propgen PLUGIN DOCUMENT.xml OUTPUT.h\n"
                 "       vintra-propgen --embed DOCUMENT.xml OUTPUT.cpp\n"
                 "       vintra-propgen --factory DOCUMENT.xml OUTPUT.cpp\n"
                 "       vintra-propgen --stripped DOCUMENT.xml OUTPUT.xml\n";
    return 2;
  }
  const std::string plugin = argv[1], input = argv[2], output = argv[3];
  std::string text;
  if (!ReadFile(input, text)) return 1;
  fxe::Catalogue catalogue;
  std::string error;
  if (!fxe::ReadDefinitions(StripBuildAttributes(text, nullptr), 0, catalogue, error)) {
    std::cerr << input << ": " << error << "\n";
    return 1;
  }
  std::ostringstream h;
  h << "// Generated from " << input.substr(input.find_last_of('/') + 1)
    << " by vintra-propgen; do not edit.\n"
    << "// Every declared type's inputs and outputs: number, value type and default.\n"
    << "#pragma once\n\n#include \"vintra/effectbase.h\"\n\n";
  for (const auto& type : catalogue.types) {
    if (!IsIdentifier(type->name)) {
      std::cerr << input << ": type '" << type->name << "' is not usable as a C++ name\n";
      return 1;
    }
    h << "// \"" << type->name << "\": " << Comment(type->description.value_or("")) << "\n"
      << "namespace " << plugin << "::props::" << type->name << " {\n";
    std::set<std::string> names;
    auto unique = [&](const fxe::PropertyDef& p, const std::string& name) {
      if (names.insert(name).second) return true;
      std::cerr << input << ": type '" << type->name << "': property '" << p.name
                << "' gives the constant name " << name << " a second time\n";
      return false;
    };
    for (const fxe::PropertyDef& p : type->inputs) {
      const std::string name = ConstantName(p.name);
      if (!unique(p, name)) return 1;
      const CppValue v = ToCppValue(p);
      if (p.maximum) {
        h << "inline constexpr fx::BoundedIn " << name << "{" << p.number << ", " << v.initialiser
          << ", " << *p.maximum << ", " << StringLiteral(type->name + " " + p.name) << "};  // "
          << p.type.text << ", at most " << *p.maximum << "\n";
        continue;
      }
      h << "inline constexpr fx::In<" << v.type << "> " << name << "{" << p.number << ", "
        << v.initialiser << "};  // " << p.type.text << "\n";
    }
    for (const fxe::PropertyDef& p : type->outputs) {
      // An output may share its name with an input; its constant then ends in "Out".
      std::string name = ConstantName(p.name);
      if (names.count(name) && type->findInput(p.name)) name += "Out";
      if (!unique(p, name)) return 1;
      h << "inline constexpr fx::Out<" << ToCppValue(p).type << "> " << name << "{" << p.number
        << "};  // " << p.type.text << "\n";
    }
    h << "}  // namespace " << plugin << "::props::" << type->name << "\n\n";
  }

  return WriteIfChanged(output, h.str()) ? 0 : 1;
}
