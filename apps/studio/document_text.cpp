// A demo document's text and the studio's edits of it; see document_text.h.
//
// Sections:
//   1. Scanning tags in the raw text
//   2. Reading a text
//   3. Writing: escapes, lines and indentation
//   4. Edits
#include "document_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <set>

#include "libs/markup/markup_text.h"

namespace studio {

namespace {

// ---------------------------------------------------------------------------
// 1. Scanning tags
// ---------------------------------------------------------------------------

// One past the end of the element whose start tag is at `open`, past nested elements, comments,
// CDATA sections and processing instructions. npos when the text ends first.
size_t ElementEnd(const std::string& s, size_t open) {
  // The scan works on the raw text because edits need byte offsets into it. It counts open
  // elements: a start tag that is not empty adds one, an end tag takes one off, and the element is
  // over when the count is back at zero. End tags are not matched by name, so the nesting must
  // already be well formed; read() has pugixml accept the text before it comes here.
  markup::StartTag tag;
  if (!markup::ReadStartTag(s, open, tag)) return std::string::npos;
  // An empty element has no end tag, so its start tag is the whole of it.
  if (tag.empty) return tag.end;
  int depth = 1;
  size_t p = tag.end;
  while (depth > 0) {
    p = s.find('<', p);
    if (p == std::string::npos) return p;
    // Gives the offset just past the next `close` at or after p, or npos, which the check at the
    // end of the loop turns into a failed scan.
    auto skip = [&](const char* close) {
      const size_t e = s.find(close, p);
      return e == std::string::npos ? e : e + std::strlen(close);
    };
    // The order of these tests matters. Comments and CDATA sections also begin with the two
    // characters of the general declaration case, which stops at the first closing bracket; tested
    // later, a comment holding a tag would end too early and the tag inside it would be counted.
    if (s.compare(p, 4, "<!--") == 0)
      p = skip("-->");
    else if (s.compare(p, 9, "<![CDATA[") == 0)
      p = skip("]]>");
    else if (s.compare(p, 2, "<?") == 0 || s.compare(p, 2, "<!") == 0)
      p = skip(">");
    else if (s.compare(p, 2, "</") == 0) {
      p = skip(">");
      --depth;
    } else {
      markup::StartTag inner;
      if (!markup::ReadStartTag(s, p, inner)) return std::string::npos;
      // An empty inner element opens and closes at once, so it leaves the depth alone.
      if (!inner.empty) ++depth;
      p = inner.end;
    }
    if (p == std::string::npos) return p;
  }
  return p;
}

// ---------------------------------------------------------------------------
// 3. Writing
// ---------------------------------------------------------------------------

std::string LineEnd(const std::string& s) {
  // A single CR LF anywhere makes every inserted line end in CR LF; a text without one gets plain
  // line feeds.
  return s.find("\r\n") != std::string::npos ? "\r\n" : "\n";
}

// One step of indentation as the document uses it: the difference between the first nested
// element's indentation and its context's; two blanks when nothing tells.
std::string IndentStep(const DocumentText& d) {
  const std::string& s = d.text();
  // Only an indentation that extends the parent's own counts. With the parent at one tab and the
  // child at two, the step is one tab; a child on its parent's line, or indented with other
  // characters, tells nothing and the search goes on.
  for (const TextElement& e : d.elements()) {
    if (e.parent < 0) continue;
    const std::string inner = markup::IndentAt(s, e.open);
    const std::string outer = markup::IndentAt(s, d.elements()[size_t(e.parent)].open);
    if (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0)
      return inner.substr(outer.size());
  }
  // A document without usable nesting may still show its step between an element and its first
  // set.
  for (const TextElement& e : d.elements())
    if (!e.sets.empty()) {
      const std::string inner = markup::IndentAt(s, e.sets[0].open);
      const std::string outer = markup::IndentAt(s, e.open);
      if (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0)
        return inner.substr(outer.size());
    }
  return "  ";
}

// The range [begin, end) holds an element or set: when it stands alone on its lines, the range
// grown to whole lines (its indentation and its line end), so that removing it leaves no gap.
std::pair<size_t, size_t> WholeLines(const std::string& s, size_t begin, size_t end) {
  // Two ways out return the range unchanged: something other than blanks before it on its first
  // line, or something after it on its last. Then only the element itself is cut and its
  // neighbours on the line stay.
  const size_t lineStart = markup::LineStart(s, begin);
  for (size_t p = lineStart; p < begin; ++p)
    if (s[p] != ' ' && s[p] != '\t') return {begin, end};
  // The carriage return is skipped like a blank, so a CR LF line end goes as a whole and no lone
  // CR is left behind.
  size_t p = end;
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r')) ++p;
  if (p < s.size() && s[p] != '\n') return {begin, end};
  // At the end of the text there may be no line feed to take; the range then stops at the text's
  // size.
  return {lineStart, p < s.size() ? p + 1 : p};
}

// The edits build their results with this. Offsets refer to `s`, which stays as it is, so offsets
// taken before the call do not fit the returned text behind the change. Equal `begin` and `end`
// make a pure insertion; `begin` must not be greater than `end`.
std::string Replace(const std::string& s, size_t begin, size_t end, const std::string& with) {
  std::string out;
  out.reserve(s.size() - (end - begin) + with.size());
  out.append(s, 0, begin);
  out += with;
  out.append(s, end, std::string::npos);
  return out;
}

// True for a line that starts (after blanks) with markup. Other lines continue a text value
// written over several lines (a formula, a script: markup there would be escaped), whose blanks
// belong to the value and are never changed.
bool MarkupLine(const std::string& line) {
  // A blank line gives false, so it never gains or loses indentation.
  const size_t b = line.find_first_not_of(" \t");
  return b != std::string::npos && line[b] == '<';
}

// `text` (lines written at depth 0) with every markup line indented by `indent`.
std::string Indented(const std::string& text, const std::string& indent, const std::string& eol) {
  std::string out;
  size_t p = 0;
  // The bound includes the size itself, so a text that ends in a line feed yields a last empty
  // line and keeps that line feed.
  while (p <= text.size()) {
    size_t nl = text.find('\n', p);
    std::string line = text.substr(p, nl == std::string::npos ? std::string::npos : nl - p);
    // A CR from the source is dropped and `eol` written instead, so a snippet with either kind of
    // line end takes on the document's.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (p > 0) out += eol;
    // The first line is indented whatever it holds, because callers put it right after a line end
    // they wrote themselves. Later lines follow the markup rule: with an indent of two blanks, a
    // context's start and end tags both move in by two, while a script line between them stays
    // put.
    if (p == 0 || MarkupLine(line)) out += indent;
    out += line;
    if (nl == std::string::npos) break;
    p = nl + 1;
  }
  return out;
}

// The element's text with its own indentation taken off every line (so that it reads at depth
// 0), for moving and copying.
std::string Dedented(const std::string& s, const TextElement& e) {
  const std::string indent = markup::IndentAt(s, e.open);
  // The copy begins at the tag itself, so its first line carries no indentation to take off.
  std::string text = s.substr(e.open, e.close - e.open);
  std::string out;
  size_t p = 0;
  while (p <= text.size()) {
    const size_t nl = text.find('\n', p);
    std::string line = text.substr(p, nl == std::string::npos ? std::string::npos : nl - p);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A markup line that does not begin with the element's full indentation is left as it is, so
    // nothing but that indentation is cut.
    if (MarkupLine(line) && line.compare(0, indent.size(), indent) == 0)
      line.erase(0, indent.size());
    // Lines are joined with a plain line feed here; Indented puts the document's own line end back
    // when the snippet is inserted.
    if (p > 0) out += '\n';
    out += line;
    if (nl == std::string::npos) break;
    p = nl + 1;
  }
  return out;
}

// Element numbers are indexes into elements() of this very text. After an edit has been read
// again, the same number may mean another element.
bool ValidElement(const DocumentText& d, int element, std::string& error) {
  if (element >= 0 && size_t(element) < d.elements().size()) return true;
  error = "no element number " + std::to_string(element);
  return false;
}

// The text `line` inserted as the element's new last child (after its last set when `afterSets`
// and it has sets, else after its start tag). An empty element gets an end tag.
std::string AddChild(const DocumentText& d, const TextElement& e, const std::string& line) {
  const std::string& s = d.text();
  const std::string eol = LineEnd(s);
  const std::string indent = markup::IndentAt(s, e.open);
  const std::string inner = indent + IndentStep(d);
  if (e.empty) {
    markup::StartTag tag;
    markup::ReadStartTag(s, e.open, tag);
    const std::string kind = e.context ? "context" : "effect";
    // "<effect .../>" -> "<effect ...>" line "</effect>"
    size_t slash = tag.end - 2;
    while (slash > tag.open && markup::IsSpace(s[slash - 1])) --slash;
    return Replace(s, slash, tag.end,
                   ">" + eol + Indented(line, inner, eol) + eol + indent + "</" + kind + ">");
  }
  // Going in behind the last set keeps the sets together in front of nested elements. The line end
  // is written before the new line and none after it, since what followed this spot, usually a
  // line end, still follows.
  const size_t at = e.sets.empty() ? e.tagEnd : e.sets.back().close;
  return Replace(s, at, at, eol + Indented(line, inner, eol));
}

// A value with line breaks has to be written as the element's content: an XML reader turns a raw
// line break inside an attribute into a blank, which would join the lines of a script. Other
// values take the short attribute form.
std::string SetText(const std::string& property, const std::string& value) {
  if (value.find('\n') != std::string::npos)
    return "<set property=\"" + markup::Escape(property, true) + "\">" +
           markup::Escape(value, false) + "</set>";
  return "<set property=\"" + markup::Escape(property, true) + "\" value=\"" +
         markup::Escape(value, true) + "\"/>";
}

// Replaces source="old.x" by source="new.x" in the source attributes of sets that lie in
// [begin, end) of `s` (found by scanning for set tags).
std::string RenameSources(const std::string& s, size_t begin, size_t end, const std::string& from,
                          const std::string& to) {
  // `copied` marks how far `s` has been taken over into `out`. Each hit copies the stretch up to
  // the attribute's value and then writes the new value, so the text outside the changed values,
  // including that outside the range, comes through unchanged.
  std::string out;
  size_t copied = 0;
  size_t p = begin;
  while ((p = s.find("<set", p)) != std::string::npos && p < end) {
    markup::StartTag tag;
    if (!markup::ReadStartTag(s, p, tag)) {
      // Stepping past the matched characters keeps the search from finding the same spot again.
      p += 4;
      continue;
    }
    if (const markup::StartTag::Attribute* a = tag.find("source")) {
      const std::string value = s.substr(a->valueBegin, a->valueEnd - a->valueBegin);
      // The last dot parts the element's name from the property, so a name may hold dots itself.
      // The whole name must match: renaming a to b turns a.x into b.x but leaves ab.x alone. The
      // new name is compared and written in escaped form because `value` is raw text.
      const size_t dot = value.rfind('.');
      if (dot != std::string::npos && value.compare(0, dot, markup::Escape(from, true)) == 0 &&
          dot == markup::Escape(from, true).size()) {
        out.append(s, copied, a->valueBegin - copied);
        out += markup::Escape(to, true) + value.substr(dot);
        copied = a->valueEnd;
      }
    }
    p = tag.end;
  }
  out.append(s, copied, std::string::npos);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// 2. Reading a text
// ---------------------------------------------------------------------------

const TextSet* TextElement::set(const std::string& property) const {
  // When a property is set twice, the first set is the one found and so the one that edits change.
  // The pointer goes into `sets` and lasts only as long as that vector is unchanged.
  for (const TextSet& s : sets)
    if (s.property == property) return &s;
  return nullptr;
}

std::string TextElement::label() const { return name.empty() ? type : type + " '" + name + "'"; }

// Two readers share the work: pugixml checks the text and gives decoded names and values, while
// the raw scan gives the offsets that edits cut at. Results gather in local variables and replace
// the members only at the end, so a failed read leaves the earlier document in place.
bool DocumentText::read(std::string text, std::string& error) {
  pugi::xml_document xml;
  const pugi::xml_parse_result parsed =
      xml.load_buffer(text.data(), text.size(), pugi::parse_default);
  // Counts line feeds up to the offset, which is enough for the single message of an early
  // failure. The offset is clamped to the text's size.
  auto lineOf = [&](size_t offset) {
    return int(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n')) + 1;
  };
  if (!parsed) {
    error = "line " + std::to_string(lineOf(size_t(parsed.offset))) +
            ": malformed XML: " + parsed.description();
    return false;
  }
  pugi::xml_node root = xml.document_element();
  // Duplicate wraps its copy in a demo element so that the copy can be read here too.
  if (std::strcmp(root.name(), "demo") != 0) {
    error = "line " + std::to_string(lineOf(size_t(root.offset_debug()))) +
            ": the root element is <" + root.name() + ">, not <demo>";
    return false;
  }
  std::vector<TextElement> elements;
  std::vector<TextClock> clocks;
  // Line numbers by offset, counted once.
  std::vector<size_t> lineStarts{0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') lineStarts.push_back(i + 1);
  auto line = [&](size_t offset) {
    return int(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin());
  };
  // Keeps a missing attribute apart from one that is present but empty.
  auto optional = [](pugi::xml_node n, const char* name) -> std::optional<std::string> {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return std::nullopt;
    return std::string(a.value());
  };
  bool ok = true;
  // Walks in document order, adding each element before its children, so a parent's number is
  // always smaller than its children's. The lambda gets itself as `self` to recurse. Once `ok` is
  // false, the loops still open on the way up do nothing more.
  auto walk = [&](auto&& self, pugi::xml_node node, int parent, int depth) -> void {
    for (pugi::xml_node child : node.children()) {
      if (!ok || child.type() != pugi::node_element) continue;
      const std::string tag = child.name();
      // Clocks count at the top level only; one nested in an element falls through to the next
      // test and is passed over.
      if (tag == "clock" && parent < 0) {
        TextClock c;
        c.name = child.attribute("name").value();
        c.tempo = child.attribute("tempo") ? child.attribute("tempo").as_float(1.0f) : 1.0f;
        clocks.push_back(c);
        continue;
      }
      // Other tags are skipped with all they contain; sets are read below, together with the
      // element they belong to.
      if (tag != "context" && tag != "effect") continue;
      TextElement e;
      e.context = tag == "context";
      e.type = child.attribute("type").value();
      e.name = child.attribute("name").value();
      e.start = optional(child, "start");
      e.end = optional(child, "end");
      e.clock = optional(child, "clock");
      e.parent = parent;
      e.depth = depth;
      // For an element, pugixml's offset is that of its name, one past the opening bracket.
      e.open = size_t(child.offset_debug()) - 1;
      markup::StartTag raw;
      if (!markup::ReadStartTag(text, e.open, raw)) {
        error = "line " + std::to_string(line(e.open)) + ": cannot read the start tag";
        ok = false;
        return;
      }
      e.tagEnd = raw.end;
      e.empty = raw.empty;
      // This can be npos; the check after the walk refuses the document then, before any edit
      // could cut at such an offset.
      e.close = ElementEnd(text, e.open);
      e.line = line(e.open);
      for (pugi::xml_node s : child.children("set")) {
        TextSet ts;
        ts.property = s.attribute("property").value();
        ts.open = size_t(s.offset_debug()) - 1;
        ts.close = ElementEnd(text, ts.open);
        ts.line = line(ts.open);
        // A value attribute wins over content. Content counts as the value only without a source,
        // and is marked so that SetValue rewrites it in place. A set with neither has an empty
        // value, while one with only a source keeps `value` unset, which tells a link from an
        // empty text.
        if (pugi::xml_attribute v = s.attribute("value"))
          ts.value = v.value();
        else if (!s.attribute("source") && s.first_child()) {
          ts.value = s.text().get();
          ts.valueIsText = true;
        } else if (!s.attribute("source")) {
          ts.value = std::string();
        }
        if (pugi::xml_attribute src = s.attribute("source")) ts.source = src.value();
        e.sets.push_back(std::move(ts));
      }
      // The element is reached by number after the recursion, not by reference, because adding its
      // descendants may move the vector's storage.
      const int index = int(elements.size());
      elements.push_back(std::move(e));
      self(self, child, index, depth + 1);
      // One past the last descendant: a context numbered 0 that holds effects 1 and 2 gets 3. In
      // document order the numbers from the element up to here are exactly its subtree, which Move
      // relies on.
      elements[size_t(index)].subtreeEnd = int(elements.size());
    }
  };
  walk(walk, root, -1, 0);
  if (!ok) return false;
  for (const TextElement& e : elements) {
    if (e.close == std::string::npos) {
      error = "line " + std::to_string(e.line) + ": cannot find the end of " + e.label();
      return false;
    }
  }
  text_ = std::move(text);
  elements_ = std::move(elements);
  clocks_ = std::move(clocks);
  return true;
}

int DocumentText::find(const std::string& name) const {
  // Without this test an empty name would match the first unnamed element.
  if (name.empty()) return -1;
  for (size_t i = 0; i < elements_.size(); ++i)
    if (elements_[i].name == name) return int(i);
  return -1;
}

// Gives direct children only, in document order; -1 asks for the top level.
std::vector<int> DocumentText::children(int parent) const {
  std::vector<int> out;
  for (size_t i = 0; i < elements_.size(); ++i)
    if (elements_[i].parent == parent) out.push_back(int(i));
  return out;
}

// Tries the base as it is, then with 2, 3 and so on: with glow and glow2 present, the result is
// glow3. An empty base comes back empty.
std::string DocumentText::unusedName(const std::string& base) const {
  if (find(base) < 0) return base;
  for (int n = 2;; ++n) {
    const std::string name = base + std::to_string(n);
    if (find(name) < 0) return name;
  }
}

// ---------------------------------------------------------------------------
// 4. Edits
// ---------------------------------------------------------------------------

std::optional<std::string> SetValue(const DocumentText& d, int element, const std::string& property,
                                    const std::string& value, std::string& error) {
  // Like the other edits, this returns a whole new text and leaves `d` alone; the caller has to
  // read the result before it edits further, since numbers and offsets belong to the old text. The
  // smallest possible part is replaced to keep the author's layout.
  if (!ValidElement(d, element, error)) return std::nullopt;
  const TextElement& e = d.elements()[size_t(element)];
  const std::string& s = d.text();
  const TextSet* set = e.set(property);
  if (!set) return AddChild(d, e, SetText(property, value));
  markup::StartTag tag;
  if (!markup::ReadStartTag(s, set->open, tag)) {
    error = "line " + std::to_string(set->line) + ": cannot read the set of '" + property + "'";
    return std::nullopt;
  }
  const bool multiLine = value.find('\n') != std::string::npos;
  // Here the set's form no longer fits and it is written anew: a link has to lose its source, and
  // a value with line breaks cannot stay in an attribute. A set linked to a.x that is given 3
  // becomes a plain set with the value 3.
  if (set->source || (multiLine && !set->valueIsText) || (set->valueIsText && tag.find("value"))) {
    return Replace(s, set->open, set->close, SetText(property, value));
  }
  if (const markup::StartTag::Attribute* a = tag.find("value")) {
    std::string escaped = markup::Escape(value, true);
    if (a->quote == '\'') {
      // Keep the author's quotes: within single quotes only they need escaping.
      std::string e2;
      // An apostrophe would end a value in single quotes, while a double quote may stand in it as
      // it is; the loop below therefore turns the escaped double quotes back.
      for (char c : escaped) e2 += c == '\'' ? std::string("&apos;") : std::string(1, c);
      escaped = e2;
      size_t at;
      while ((at = escaped.find("&quot;")) != std::string::npos) escaped.replace(at, 6, "\"");
    }
    return Replace(s, a->valueBegin, a->valueEnd, escaped);
  }
  if (set->valueIsText) {
    // The last end tag before the set's end is the set's own, so the content lies between its
    // start tag and this spot. The start tag and the content form stay, even when the new value
    // fits on one line.
    const size_t contentEnd = s.rfind("</", set->close - 1);
    return Replace(s, tag.end, contentEnd, markup::Escape(value, false));
  }
  // An empty <set property="p"/> or <set property="p"></set>.
  return Replace(s, set->open, set->close, SetText(property, value));
}

std::optional<std::string> SetLink(const DocumentText& d, int element, const std::string& property,
                                   const std::string& source, std::string& error) {
  if (!ValidElement(d, element, error)) return std::nullopt;
  const TextElement& e = d.elements()[size_t(element)];
  const std::string text = "<set property=\"" + markup::Escape(property, true) + "\" source=\"" +
                           markup::Escape(source, true) + "\"/>";
  // The whole set gives way, so no earlier value or source stays beside the new link.
  if (const TextSet* set = e.set(property)) return Replace(d.text(), set->open, set->close, text);
  return AddChild(d, e, text);
}

std::optional<std::string> ClearSet(const DocumentText& d, int element, const std::string& property,
                                    std::string& error) {
  if (!ValidElement(d, element, error)) return std::nullopt;
  const TextSet* set = d.elements()[size_t(element)].set(property);
  // The unchanged text counts as success; an empty result is kept for errors.
  if (!set) return d.text();  // already the default
  const auto [b, e] = WholeLines(d.text(), set->open, set->close);
  return Replace(d.text(), b, e, "");
}

std::optional<std::string> SetAttribute(const DocumentText& d, int element,
                                        const std::string& attribute,
                                        const std::optional<std::string>& value,
                                        std::string& error) {
  if (!ValidElement(d, element, error)) return std::nullopt;
  const TextElement& e = d.elements()[size_t(element)];
  const std::string& s = d.text();
  markup::StartTag tag;
  if (!markup::ReadStartTag(s, e.open, tag)) {
    error = "line " + std::to_string(e.line) + ": cannot read the start tag";
    return std::nullopt;
  }
  const markup::StartTag::Attribute* a = tag.find(attribute);
  // No value means remove the attribute, while an empty string is written as an empty attribute.
  // Removing one that is absent succeeds with the text unchanged.
  if (!value) {
    if (!a) return s;
    // The blanks before the attribute go with it, so the tag keeps single spacing between what is
    // left.
    size_t b = a->begin;
    while (b > tag.open && markup::IsSpace(s[b - 1])) --b;
    return Replace(s, b, a->end, "");
  }
  if (a) return Replace(s, a->valueBegin, a->valueEnd, markup::Escape(*value, true));
  // A new attribute after the last one (or the tag name), before "/>" or ">".
  size_t at = tag.attributes.empty() ? 0 : tag.attributes.back().end;
  // Zero can stand for "no attributes" because an attribute never ends at offset 0. The insertion
  // point is then the end of the tag name, found by going on to the first blank, slash or closing
  // bracket.
  if (!at) {
    at = tag.open + 1;
    while (at < s.size() && !markup::IsSpace(s[at]) && s[at] != '>' && s[at] != '/') ++at;
  }
  return Replace(s, at, at, " " + attribute + "=\"" + markup::Escape(*value, true) + "\"");
}

std::optional<std::string> Rename(const DocumentText& d, int element, const std::string& name,
                                  std::string& error) {
  if (!ValidElement(d, element, error)) return std::nullopt;
  const std::string old = d.elements()[size_t(element)].name;
  auto renamed = SetAttribute(
      d, element, "name", name.empty() ? std::nullopt : std::optional<std::string>(name), error);
  // Without an old name there is nothing for sources to refer to, and without a new one there is
  // nothing to point them at, so in both cases only the attribute changes.
  if (!renamed || old.empty() || name.empty()) return renamed;
  return RenameSources(*renamed, 0, renamed->size(), old, name);
}

std::optional<std::string> Remove(const DocumentText& d, int element, std::string& error) {
  if (!ValidElement(d, element, error)) return std::nullopt;
  const TextElement& e = d.elements()[size_t(element)];
  // Nested elements lie inside this range and go too. Links elsewhere that name a removed element
  // are not touched.
  const auto [b, end] = WholeLines(d.text(), e.open, e.close);
  return Replace(d.text(), b, end, "");
}

std::optional<std::string> Insert(const DocumentText& d, const std::string& snippet, Place place,
                                  std::string& error) {
  const auto& elements = d.elements();
  const std::string& s = d.text();
  const std::string eol = LineEnd(s);
  // -1 is the top level. Below, a sibling in `after` decides first; without one the snippet
  // becomes the first element of the parent or of the document.
  if (place.parent >= int(elements.size()) || place.parent < -1) {
    error = "no context number " + std::to_string(place.parent);
    return std::nullopt;
  }
  // The sibling must lie directly in the given parent, so a place whose two numbers disagree is
  // refused instead of one of them being quietly ignored.
  if (place.after >= 0) {
    if (place.after >= int(elements.size()) ||
        elements[size_t(place.after)].parent != place.parent) {
      error = "element number " + std::to_string(place.after) +
              " is not directly inside the place given";
      return std::nullopt;
    }
    const TextElement& sibling = elements[size_t(place.after)];
    return Replace(s, sibling.close, sibling.close,
                   eol + Indented(snippet, markup::IndentAt(s, sibling.open), eol));
  }
  if (place.parent >= 0) {
    const TextElement& p = elements[size_t(place.parent)];
    if (!p.context) {
      error = p.label() + " is an effect; elements go into contexts";
      return std::nullopt;
    }
    // A context written as an empty tag has no inside yet; AddChild gives it an end tag first.
    if (p.empty) return AddChild(d, p, snippet);
    // As the first element: after the context's sets, which belong to it.
    const size_t at = p.sets.empty() ? p.tagEnd : p.sets.back().close;
    return Replace(s, at, at,
                   eol + Indented(snippet, markup::IndentAt(s, p.open) + IndentStep(d), eol));
  }
  // The top level, first: after the root's start tag and its clocks.
  pugi::xml_document xml;
  // DocumentText keeps no offset for the root or its clocks, so they are looked up again in the
  // text.
  xml.load_buffer(s.data(), s.size());
  pugi::xml_node root = xml.document_element();
  markup::StartTag rootTag;
  if (!root || !markup::ReadStartTag(s, size_t(root.offset_debug()) - 1, rootTag)) {
    error = "cannot find the document's root";
    return std::nullopt;
  }
  size_t at = rootTag.end;
  std::string indent = markup::IndentAt(s, rootTag.open) + IndentStep(d);
  for (pugi::xml_node c : root.children("clock")) {
    const size_t open = size_t(c.offset_debug()) - 1;
    const size_t end = ElementEnd(s, open);
    // Ends at the last clock's end, wherever the clocks stand among the root's children.
    if (end != std::string::npos && end > at) at = end;
  }
  if (rootTag.empty) {
    error = "the document's root is empty";
    return std::nullopt;
  }
  return Replace(s, at, at, eol + Indented(snippet, indent, eol));
}

std::optional<std::string> Move(const DocumentText& d, int element, Place place,
                                std::string& error) {
  if (!ValidElement(d, element, error)) return std::nullopt;
  const TextElement& e = d.elements()[size_t(element)];
  // The subtree is the half-open range from the element to subtreeEnd: for element 2 with
  // subtreeEnd 5, the places 2, 3 and 4 are refused. A -1 lies below any element number and
  // passes.
  if ((place.parent >= element && place.parent < e.subtreeEnd) ||
      (place.after >= element && place.after < e.subtreeEnd)) {
    error = e.label() + " cannot move into itself";
    return std::nullopt;
  }
  // Taken before the removal, while the offsets in `e` still fit the text.
  const std::string snippet = Dedented(d.text(), e);
  auto removed = Remove(d, element, error);
  if (!removed) return std::nullopt;
  DocumentText rest;
  if (!rest.read(*removed, error)) return std::nullopt;
  // Numbers after the moved subtree shift down by its size.
  const int size = e.subtreeEnd - element;
  // With elements 2 to 4 moved, 6 becomes 3 and 1 stays 1. A number past the end stays past the
  // end of the shorter document, so Insert still refuses it.
  auto renumber = [&](int i) { return i >= e.subtreeEnd ? i - size : i; };
  return Insert(rest, snippet,
                {place.parent < 0 ? -1 : renumber(place.parent),
                 place.after < 0 ? -1 : renumber(place.after)},
                error);
}

std::optional<std::string> Duplicate(const DocumentText& d, int element, const std::string& name,
                                     std::string& error) {
  if (!ValidElement(d, element, error)) return std::nullopt;
  const TextElement& e = d.elements()[size_t(element)];
  // The copy as a document of its own, renamed inside, then placed after the original.
  std::string copy = "<demo>\n" + Dedented(d.text(), e) + "\n</demo>";
  // Starts with every name in the document and the copy's new one. The names inside the copy are
  // therefore all taken and get a number: glow becomes glow2, or glow3 if glow2 exists too.
  std::set<std::string> taken;
  for (const TextElement& x : d.elements())
    if (!x.name.empty()) taken.insert(x.name);
  taken.insert(name);
  DocumentText inner;
  if (!inner.read(copy, error)) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> renames;
  for (size_t i = 0; i < inner.elements().size(); ++i) {
    const std::string& old = inner.elements()[i].name;
    if (i == 0) {
      renames.push_back({old, name});
      continue;
    }
    if (old.empty()) continue;
    std::string fresh = old;
    for (int n = 2; taken.count(fresh); ++n) fresh = old + std::to_string(n);
    // Recorded at once so that the next element of the copy cannot be given the same name.
    taken.insert(fresh);
    renames.push_back({old, fresh});
  }
  // One rename at a time, reading the copy again after each (offsets move).
  std::string text = copy;
  for (size_t k = 0; k < renames.size(); ++k) {
    DocumentText now;
    if (!now.read(text, error)) return std::nullopt;
    // Find the element that still carries the old name (the top one is element 0).
    int index = k == 0 ? 0 : now.find(renames[k].first);
    if (index < 0) continue;
    auto next = SetAttribute(
        now, index, "name",
        renames[k].second.empty() ? std::nullopt : std::optional<std::string>(renames[k].second),
        error);
    if (!next) return std::nullopt;
    // Sources inside the copy follow the copy's names; those to the outside stay.
    if (!renames[k].first.empty())
      text = RenameSources(*next, 0, next->size(), renames[k].first, renames[k].second);
    else
      text = *next;
  }
  // Cuts the wrapping demo lines off again. The original's number and parent are still right for
  // the insertion because `d` has not changed.
  const size_t b = text.find('\n') + 1;
  const size_t end = text.rfind("\n</demo>");
  return Insert(d, text.substr(b, end - b), {e.parent, element}, error);
}

// The text comes at depth 0 with plain line feeds, the form Insert takes as a snippet. A number
// out of range gives an empty text, not an error.
std::string ElementText(const DocumentText& d, int element) {
  if (element < 0 || size_t(element) >= d.elements().size()) return "";
  return Dedented(d.text(), d.elements()[size_t(element)]);
}

std::string NewElementText(bool context, const std::string& type, const std::string& name) {
  const std::string kind = context ? "context" : "effect";
  std::string head = "<" + kind + " type=\"" + markup::Escape(type, true) + "\"";
  if (!name.empty()) head += " name=\"" + markup::Escape(name, true) + "\"";
  // A context gets its end tag on a line of its own, ready for children; an effect stays an empty
  // tag until AddChild opens it for its first set.
  return context ? head + ">\n</" + kind + ">" : head + "/>";
}

std::string FormatSeconds(double seconds) {
  if (!std::isfinite(seconds)) return "0";
  char text[64];
  // Four decimals, then trailing zeros and a bare dot go: 1.5 gives 1.5000 and then 1.5, and 10
  // gives 10.0000 and then 10. The dot stops the stripping, so the zero of 10 is kept.
  std::snprintf(text, sizeof text, "%.4f", seconds);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative time such as -0.00001 rounds to -0.0000 and is stripped to -0; it is written
  // as plain 0.
  if (s == "-0") s = "0";
  return s;
}

}  // namespace studio
