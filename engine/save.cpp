// Saving a document with the property texts its effects wrote back.
//
// fxe_save_document asks every initialised effect to write its edited state back into its
// properties (message 264: the spline effects put their keys, interpolation type and loop mode
// into their data, type and loop inputs), notes which input values that changed, and writes the
// document source with only those values replaced. Everything else in the source stays byte for
// byte as it was: element and attribute order, comments, blank space, quoting.
//
// Where a changed value goes in the source:
//   <set property="p" value="old"/>      the attribute's text is replaced
//   <set property="p">old</set>          the element's content is replaced
//   <set property="p"/>                  a value attribute is added
//   (no set for p)                       <set property="p" value="new"/> is added as the
//                                        element's first child, on a line of its own (with
//                                        the source's line ends)
// The file is written to a temporary file beside the target and renamed over it, so a failed
// save leaves the old file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "engine.h"

#define FXE_EXPORT extern "C" __attribute__((visibility("default")))

namespace fxe {
namespace {

uint8_t* ValueOf(FxPropertyRecord* record) { return reinterpret_cast<uint8_t*>(record) + FX_VALUE_OFFSET; }

bool Savable(ValueKind kind) {
  switch (kind) {
    case ValueKind::kFloat:
    case ValueKind::kInt:
    case ValueKind::kString:
    case ValueKind::kVector:
    case ValueKind::kRgba:
    case ValueKind::kAngleAxis:
    case ValueKind::kQuaternion:
    case ValueKind::kEnum: return true;
    default: return false;  // images, resources and pointers are not written back by effects
  }
}

// A value as comparable bytes: the text itself for strings.
std::string Snapshot(const PropertySlot& slot) {
  const uint8_t* value = ValueOf(slot.record);
  if (slot.def->type.kind == ValueKind::kString) {
    const char* text;
    std::memcpy(&text, value, sizeof text);
    return text ? std::string(text) : std::string();
  }
  return std::string(reinterpret_cast<const char*>(value), ValueSize(slot.def->type.kind));
}

void AppendFloat(std::string& out, float f) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, f);
  out.append(buffer, error == std::errc() ? end : buffer);
}

}  // namespace

// The text form of a value, as a default attribute writes it (also fxe_input_text).
std::string TextForm(const PropertySlot& slot) {
  const uint8_t* value = ValueOf(slot.record);
  const PropertyType& type = slot.def->type;
  std::string out;
  int32_t i;
  switch (type.kind) {
    case ValueKind::kString: return Snapshot(slot);
    case ValueKind::kInt:
      std::memcpy(&i, value, sizeof i);
      return std::to_string(i);
    case ValueKind::kEnum:
      std::memcpy(&i, value, sizeof i);
      if (i >= 0 && size_t(i) < type.enumNames.size()) return type.enumNames[size_t(i)];
      return std::to_string(i);
    default: {
      const uint32_t count = ValueSize(type.kind) / 4;
      for (uint32_t k = 0; k < count; ++k) {
        float f;
        std::memcpy(&f, value + 4 * k, sizeof f);
        if (k) out += ' ';
        AppendFloat(out, f);
      }
      return out;
    }
  }
}

namespace {

std::string Escape(const std::string& text, bool attribute) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      case '\'': out += attribute ? "&apos;" : "'"; break;
      // Attribute values turn raw line ends and tabs into blanks; references keep them.
      case '\n': out += attribute ? "&#10;" : "\n"; break;
      case '\r': out += "&#13;"; break;
      case '\t': out += attribute ? "&#9;" : "\t"; break;
      default: out += c;
    }
  }
  return out;
}

// One replacement of the source: bytes [begin, end) become text.
struct Edit {
  size_t begin, end;
  std::string text;
};

// The parts of a start tag in the source.
struct StartTag {
  size_t open = 0;     // the '<'
  size_t close = 0;    // the '>' (after '/' for an empty element)
  bool empty = false;  // ends with "/>"
  struct Attribute {
    std::string name;
    size_t valueBegin, valueEnd;  // inside the quotes
  };
  std::vector<Attribute> attributes;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool ReadStartTag(const std::string& s, size_t open, StartTag& tag) {
  if (open >= s.size() || s[open] != '<') return false;
  tag.open = open;
  size_t p = open + 1;
  while (p < s.size() && !IsSpace(s[p]) && s[p] != '>' && s[p] != '/') ++p;
  for (;;) {
    while (p < s.size() && IsSpace(s[p])) ++p;
    if (p >= s.size()) return false;
    if (s[p] == '>') {
      tag.close = p;
      return true;
    }
    if (s[p] == '/') {
      if (p + 1 >= s.size() || s[p + 1] != '>') return false;
      tag.empty = true;
      tag.close = p + 1;
      return true;
    }
    const size_t nameBegin = p;
    while (p < s.size() && !IsSpace(s[p]) && s[p] != '=') ++p;
    StartTag::Attribute a{s.substr(nameBegin, p - nameBegin), 0, 0};
    while (p < s.size() && IsSpace(s[p])) ++p;
    if (p >= s.size() || s[p] != '=') return false;
    ++p;
    while (p < s.size() && IsSpace(s[p])) ++p;
    if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) return false;
    const char quote = s[p++];
    a.valueBegin = p;
    while (p < s.size() && s[p] != quote) ++p;
    if (p >= s.size()) return false;
    a.valueEnd = p++;
    tag.attributes.push_back(a);
  }
}

// Where the content of an element that holds only text ends: the "</" of its end tag, past
// comments and CDATA sections.
bool ContentEnd(const std::string& s, size_t from, size_t& end) {
  for (size_t p = from; p < s.size(); ++p) {
    if (s.compare(p, 4, "<!--") == 0) {
      p = s.find("-->", p + 4);
      if (p == std::string::npos) return false;
      p += 2;
    } else if (s.compare(p, 9, "<![CDATA[") == 0) {
      p = s.find("]]>", p + 9);
      if (p == std::string::npos) return false;
      p += 2;
    } else if (s.compare(p, 2, "</") == 0) {
      end = p;
      return true;
    }
  }
  return false;
}

// The blank space that starts the line holding `offset`.
std::string IndentAt(const std::string& s, size_t offset) {
  size_t lineStart = s.rfind('\n', offset);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  size_t p = lineStart;
  while (p < offset && (s[p] == ' ' || s[p] == '\t')) ++p;
  return s.substr(lineStart, p - lineStart);
}

// The context and effect elements in document order, as the loader numbered them.
void CollectElements(pugi::xml_node node, std::vector<pugi::xml_node>& out) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const char* name = child.name();
    if (std::strcmp(name, "context") != 0 && std::strcmp(name, "effect") != 0) continue;
    out.push_back(child);
    CollectElements(child, out);
  }
}

struct Change {
  uint32_t element;
  std::string property;
  std::string text;
};

bool PlanEdits(const std::string& source, const std::string& name, const std::vector<Change>& changes,
               size_t elementCount, std::vector<Edit>& edits, std::string& error) {
  pugi::xml_document xml;
  if (!xml.load_buffer(source.data(), source.size())) {
    error = name + ": the document source no longer parses";
    return false;
  }
  std::vector<pugi::xml_node> elements;
  CollectElements(xml.document_element(), elements);
  if (elements.size() != elementCount) {
    error = name + ": the document source does not match the loaded document";
    return false;
  }
  for (const Change& c : changes) {
    pugi::xml_node element = elements[c.element];
    pugi::xml_node set = element.find_child_by_attribute("set", "property", c.property.c_str());
    StartTag tag;
    const ptrdiff_t at = (set ? set : element).offset_debug();
    if (at <= 0 || !ReadStartTag(source, size_t(at) - 1, tag)) {
      error = name + ": cannot find the element of '" + c.property + "' in the source";
      return false;
    }
    if (!set) {
      // A new set element as the first child, with the line ends the source uses.
      const std::string eol = source.find("\r\n") != std::string::npos ? "\r\n" : "\n";
      const std::string indent = IndentAt(source, tag.open);
      const std::string line = "<set property=\"" + Escape(c.property, true) + "\" value=\"" + Escape(c.text, true) + "\"/>";
      if (tag.empty) {
        edits.push_back({tag.close - 1, tag.close + 1,
                         ">" + eol + indent + "  " + line + eol + indent + "</" + element.name() + ">"});
      } else {
        edits.push_back({tag.close + 1, tag.close + 1, eol + indent + "  " + line});
      }
      continue;
    }
    const StartTag::Attribute* value = nullptr;
    for (const auto& a : tag.attributes)
      if (a.name == "value") value = &a;
    if (value) {
      edits.push_back({value->valueBegin, value->valueEnd, Escape(c.text, true)});
      continue;
    }
    size_t end = 0;
    if (!tag.empty && ContentEnd(source, tag.close + 1, end) && end > tag.close + 1 && set.first_child()) {
      edits.push_back({tag.close + 1, end, Escape(c.text, false)});
      continue;
    }
    // No value and no text: add the attribute at the end of the start tag.
    const size_t insertAt = tag.empty ? tag.close - 1 : tag.close;
    edits.push_back({insertAt, insertAt, " value=\"" + Escape(c.text, true) + "\""});
  }
  return true;
}

std::string ApplyEdits(const std::string& source, std::vector<Edit> edits) {
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(source.size() + 256);
  size_t at = 0;
  for (const Edit& e : edits) {
    out.append(source, at, e.begin - at);
    out += e.text;
    at = e.end;
  }
  out.append(source, at, std::string::npos);
  return out;
}

// Writes `bytes` to a temporary file beside `path` and renames it over `path`. The new file
// takes the permissions of the file it replaces (new files: 0666 less the umask).
bool WriteReplacing(const std::string& path, const std::string& bytes, std::string& error) {
  std::string temp = path + ".saving-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = path + ": cannot create a temporary file beside it: " + std::strerror(errno);
    return false;
  }
  struct stat old;
  mode_t mode;
  if (stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0;
  size_t written = 0;
  while (ok && written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else written += size_t(n);
  }
  if (ok) ok = fsync(fd) == 0;
  const int savedErrno = errno;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
  error = path + ": cannot write: " + std::strerror(ok ? errno : savedErrno);
  unlink(temp.c_str());
  return false;
}

}  // namespace
}  // namespace fxe

FXE_EXPORT int fxe_save_document(FxeDocument* document, const char* path) {
  if (!document) {
    fxe::SetError("fxe_save_document: no document");
    return 0;
  }
  FxeDocument& doc = *document;
  const std::string target = path && *path ? path : doc.name;

  // Inputs that take their value from another element's output are not the document's to write.
  std::vector<bool> sourced(doc.slots.size(), false);
  for (size_t s = 0; s < doc.slots.size(); ++s)
    for (const fxe::SourceCopy& c : doc.copies)
      if (c.to == fxe::ValueOf(doc.slots[s].record)) sourced[s] = true;

  std::vector<std::string> before(doc.slots.size());
  auto candidate = [&](size_t s) {
    const fxe::PropertySlot& slot = doc.slots[s];
    return slot.def->section != "output" && !sourced[s] && fxe::Savable(slot.def->type.kind);
  };
  for (size_t s = 0; s < doc.slots.size(); ++s)
    if (candidate(s)) before[s] = fxe::Snapshot(doc.slots[s]);

  for (const fxe::Node& node : doc.nodes)
    if (node.initialised) node.library->message(node.effect, FX_MESSAGE_SPLINE_WRITE_BACK, 0);

  // Values written back now, and those of an earlier save that failed to write.
  for (size_t s = 0; s < doc.slots.size(); ++s)
    if (candidate(s) && fxe::Snapshot(doc.slots[s]) != before[s] &&
        std::find(doc.unsavedSlots.begin(), doc.unsavedSlots.end(), s) == doc.unsavedSlots.end())
      doc.unsavedSlots.push_back(uint32_t(s));
  std::vector<fxe::Change> changes;
  for (uint32_t s : doc.unsavedSlots)
    changes.push_back({doc.slots[s].element, doc.slots[s].def->name, fxe::TextForm(doc.slots[s])});
  std::vector<fxe::Edit> edits;
  std::string error;
  if (!fxe::PlanEdits(doc.source, doc.name, changes, doc.nodes.size(), edits, error)) {
    fxe::SetError(error);
    return 0;
  }
  std::string text = fxe::ApplyEdits(doc.source, std::move(edits));
  if (!fxe::WriteReplacing(target, text, error)) {
    fxe::SetError(error);
    return 0;
  }
  doc.source = std::move(text);
  doc.unsavedSlots.clear();
  return 1;
}
