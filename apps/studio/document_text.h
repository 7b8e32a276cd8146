// document_text.h - a demo document's text as the studio edits it.
//
// The studio keeps the document as text and changes only the bytes an edit is about, so that
// comments, blank space, quoting and the order of everything else stay as the author wrote them.
// DocumentText reads a text once (where every context and effect element is, its attributes and
// its `set` children) and answers questions about it; the edit functions below take a read text
// and return the new text, leaving the old one as it was. Elements are numbered in document
// order, contexts and effects alike, nested ones after their context: as the engine numbers them.
//
// New lines are written with the text's own line ends and indented like their neighbours.
// Values that hold a line break are written as the `set` element's text; others as its value
// attribute. Texts are escaped for XML.
#ifndef APPS_STUDIO_DOCUMENT_TEXT_H
#define APPS_STUDIO_DOCUMENT_TEXT_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace studio {

struct TextSet {
  std::string property;
  std::optional<std::string> value;   // the value attribute, or the element's text
  std::optional<std::string> source;  // "element.output"
  size_t open = 0, close = 0;         // '<' of the set, one past its end
  bool valueIsText = false;           // written as <set ...>text</set>
  int line = 0;
};

struct TextElement {
  bool context = false;  // <context> or <effect>
  std::string type, name;
  std::optional<std::string> start, end, clock;  // the attributes as written (unescaped)
  int parent = -1;                               // the enclosing element, -1 at the top level
  int depth = 0;                                 // 0 at the top level
  int subtreeEnd = 0;                            // one past the last element nested in this one
  size_t open = 0;                               // '<' of the start tag
  size_t tagEnd = 0;                             // one past the start tag's '>'
  size_t close = 0;    // one past the end tag (or the "/>" of an empty element)
  bool empty = false;  // written as <effect .../>
  int line = 0;
  std::vector<TextSet> sets;

  const TextSet* set(const std::string& property) const;
  std::string label() const;  // "oval 'ball'" or "oval"
};

struct TextClock {
  std::string name;
  float tempo = 1;
};

class DocumentText {
 public:
  // Reads `text`. Returns false with "line N: what" in `error` for text that is not a well-formed
  // document with a <demo> root. The text itself is checked against the plug-ins' definitions by
  // the engine, not here.
  bool read(std::string text, std::string& error);

  const std::string& text() const { return text_; }
  const std::vector<TextElement>& elements() const { return elements_; }
  const std::vector<TextClock>& clocks() const { return clocks_; }
  // The element of that name, or -1 ("" finds nothing).
  int find(const std::string& name) const;
  // The elements directly inside `parent` (-1: the top level), in order.
  std::vector<int> children(int parent) const;
  // A name no element has: `base`, else base2, base3, ...
  std::string unusedName(const std::string& base) const;

 private:
  std::string text_;
  std::vector<TextElement> elements_;
  std::vector<TextClock> clocks_;
};

// Where an element goes: inside `parent` (-1: the top level), after its child `after` (-1: as
// the first one).
struct Place {
  int parent = -1;
  int after = -1;
};

// ---- Edits. Each returns the new text, or nothing with `error` saying why. ----

// The value of an input: replaces the set's value (a link becomes the value), or adds a set
// after the element's last one.
std::optional<std::string> SetValue(const DocumentText& d, int element, const std::string& property,
                                    const std::string& value, std::string& error);
// A link from another element's output ("ball.value") in place of the input's value.
std::optional<std::string> SetLink(const DocumentText& d, int element, const std::string& property,
                                   const std::string& source, std::string& error);
// Removes the input's set: the input takes its declared default.
std::optional<std::string> ClearSet(const DocumentText& d, int element, const std::string& property,
                                    std::string& error);
// An attribute of the element's start tag (start, end, name, clock): set, or removed for nothing.
std::optional<std::string> SetAttribute(const DocumentText& d, int element,
                                        const std::string& attribute,
                                        const std::optional<std::string>& value,
                                        std::string& error);
// Renames the element and every source that names it.
std::optional<std::string> Rename(const DocumentText& d, int element, const std::string& name,
                                  std::string& error);
// Removes the element with everything nested in it.
std::optional<std::string> Remove(const DocumentText& d, int element, std::string& error);
// Inserts `snippet` (an element's text, written at depth 0) at `place`.
std::optional<std::string> Insert(const DocumentText& d, const std::string& snippet, Place place,
                                  std::string& error);
// Moves the element (with what is nested in it) to `place`, numbered as before the move.
std::optional<std::string> Move(const DocumentText& d, int element, Place place,
                                std::string& error);
// A copy of the element right after it, named `name`; named elements nested in it get unused
// names too, and sources inside the copy that named them follow.
std::optional<std::string> Duplicate(const DocumentText& d, int element, const std::string& name,
                                     std::string& error);

// The element's text (with what is nested in it), its own indentation taken off every markup line
// so that it reads at depth 0, with "\n" line ends: what Insert takes.
std::string ElementText(const DocumentText& d, int element);

// The text of a new element: <effect type="T" name="N"/>, a context with an end tag.
std::string NewElementText(bool context, const std::string& type, const std::string& name);

// A number as the studio writes times: at most 4 decimals, no trailing zeros ("12.5", "3").
std::string FormatSeconds(double seconds);

}  // namespace studio

#endif  // APPS_STUDIO_DOCUMENT_TEXT_H
