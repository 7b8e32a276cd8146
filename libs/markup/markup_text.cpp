/*
 * Finds pieces of XML markup by byte offset and escapes new text, so that a caller can splice a
 * change into a document. ReadStartTag records the offsets, find looks among them, and IndentAt
 * builds on LineStart. The offsets fit only the text that was scanned: an edit that shifts bytes
 * makes the later ones stale.
 */
#include "markup_text.h"

namespace markup {

const StartTag::Attribute* StartTag::find(const std::string& name) const {
  for (const Attribute& a : attributes)
    if (a.name == name) return &a;
  return nullptr;
}

bool ReadStartTag(const std::string& s, size_t open, StartTag& tag) {
  if (open >= s.size() || s[open] != '<') return false;
  // From here on a false return can leave the tag partly filled.
  tag = StartTag{};
  tag.open = open;
  size_t p = open + 1;
  while (p < s.size() && !IsSpace(s[p]) && s[p] != '>' && s[p] != '/') ++p;
  for (;;) {
    while (p < s.size() && IsSpace(s[p])) ++p;
    if (p >= s.size()) return false;
    if (s[p] == '>') {
      tag.end = p + 1;
      return true;
    }
    if (s[p] == '/') {
      if (p + 1 >= s.size() || s[p + 1] != '>') return false;
      tag.empty = true;
      tag.end = p + 2;
      return true;
    }
    StartTag::Attribute a;
    a.begin = p;
    while (p < s.size() && !IsSpace(s[p]) && s[p] != '=') ++p;
    a.name = s.substr(a.begin, p - a.begin);
    while (p < s.size() && IsSpace(s[p])) ++p;
    if (p >= s.size() || s[p] != '=') return false;
    ++p;
    while (p < s.size() && IsSpace(s[p])) ++p;
    if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) return false;
    a.quote = s[p++];
    a.valueBegin = p;
    while (p < s.size() && s[p] != a.quote) ++p;
    if (p >= s.size()) return false;
    // With b="c" starting at offset 3, valueBegin is 6, valueEnd 7 (the closing quote) and end 8.
    a.valueEnd = p++;
    a.end = p;
    tag.attributes.push_back(a);
  }
}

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
      // A reader turns raw line ends and tabs of an attribute value into blanks; references keep
      // them.
      case '\n': out += attribute ? "&#10;" : "\n"; break;
      // Written as a reference in element content too, where a reader would turn a raw carriage
      // return into a line feed.
      case '\r': out += "&#13;"; break;
      case '\t': out += attribute ? "&#9;" : "\t"; break;
      default: out += c;
    }
  }
  return out;
}

size_t LineStart(const std::string& s, size_t at) {
  // At offset 0, at - 1 would wrap and search the whole text. A line feed belongs to the line it
  // ends: in "ab\ncd" offset 2 gives 0 and offset 3 gives 3.
  const size_t nl = at == 0 ? std::string::npos : s.rfind('\n', at - 1);
  return nl == std::string::npos ? 0 : nl + 1;
}

std::string IndentAt(const std::string& s, size_t at) {
  const size_t b = LineStart(s, at);
  size_t p = b;
  while (p < at && p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  return s.substr(b, p - b);
}

}  // namespace markup
