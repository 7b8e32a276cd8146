// The demo's length on the document's root; see document_length.h.
#include "document_length.h"

#include <charconv>
#include <cmath>

#include "libs/markup/markup_text.h"

namespace studio {

namespace {

// The root's start tag: the first element tag after the prolog, comments and doctype.
bool RootTag(const std::string& s, markup::StartTag& tag) {
  size_t at = 0;
  while ((at = s.find('<', at)) != std::string::npos) {
    // A comment is skipped as a whole, since it may contain a "<demo" of its own. The search
    // resumes at its "-->"; an unclosed comment means there is no root to find.
    if (s.compare(at, 4, "<!--") == 0) {
      at = s.find("-->", at);
      if (at == std::string::npos) return false;
      continue;
    }
    // For declarations and processing instructions only the "<" is passed; the next "<" is then
    // judged afresh, which also steps through the declarations inside a doctype.
    if (at + 1 < s.size() && (s[at + 1] == '?' || s[at + 1] == '!')) {
      ++at;
      continue;
    }
    return markup::ReadStartTag(s, at, tag);
  }
  return false;
}

}  // namespace

std::optional<double> DocumentLength(const DocumentText& d) {
  markup::StartTag tag;
  if (!RootTag(d.text(), tag)) return std::nullopt;
  const markup::StartTag::Attribute* a = tag.find("length");
  if (!a) return std::nullopt;
  std::string text = d.text().substr(a->valueBegin, a->valueEnd - a->valueBegin);
  const size_t b = text.find_first_not_of(" \t\r\n");
  const size_t e = text.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(text.data() + b, text.data() + e + 1, v);
  // The number must fill the whole trimmed value: "30s" gives no length rather than 30. "inf",
  // "nan", 0 and negative values give none either.
  if (r.ec != std::errc() || r.ptr != text.data() + e + 1 || !std::isfinite(v) || !(v > 0))
    return std::nullopt;
  return v;
}

double PlayedLength(const DocumentText& d) {
  return DocumentLength(d).value_or(kDefaultDocumentLength);
}

// The attribute is edited in place through the offsets of the parsed start tag, so the rest of the
// text stays as it was. There are three cases: remove it, replace its value, or add it.
std::optional<std::string> SetDocumentLength(const DocumentText& d,
                                             const std::optional<double>& seconds,
                                             std::string& error) {
  if (seconds && (!std::isfinite(*seconds) || !(*seconds > 0))) {
    error = "the demo's length is a number of seconds above 0";
    return std::nullopt;
  }
  const std::string& s = d.text();
  markup::StartTag tag;
  if (!RootTag(s, tag)) {
    error = "cannot find the document's root";
    return std::nullopt;
  }
  const markup::StartTag::Attribute* a = tag.find("length");
  if (!seconds) {
    // Removing a length that is not there succeeds with the text unchanged; an empty result is
    // kept for refusals.
    if (!a) return s;
    // The spaces before the attribute go with it, so that removal leaves no double gap between its
    // neighbours or before the ">".
    size_t b = a->begin;
    while (b > tag.open && markup::IsSpace(s[b - 1])) --b;
    return s.substr(0, b) + s.substr(a->end);
  }
  const std::string value = FormatSeconds(*seconds);
  if (a) return s.substr(0, a->valueBegin) + value + s.substr(a->valueEnd);
  // After the root's name.
  size_t at = tag.open + 1;
  while (at < s.size() && !markup::IsSpace(s[at]) && s[at] != '>' && s[at] != '/') ++at;
  // The scan above stops at "/" as well as at a space or ">", so a root written as <demo/> gets
  // the attribute before its slash.
  return s.substr(0, at) + " length=\"" + value + "\"" + s.substr(at);
}

}  // namespace studio
