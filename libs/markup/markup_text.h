// markup_text.h - reading and writing the raw text of an XML document edited in place.
//
// A document that an author keeps by hand is changed by replacing byte ranges of its text, so that
// comments, layout, quoting and order stay as they were. These helpers find those ranges: a start
// tag with the offsets of each attribute and its value, the indentation of a line, and the escapes
// a new value needs. They do not check well-formedness; the caller parses the text with a real
// XML reader first and uses these only to locate what it found.
#ifndef LIBS_MARKUP_MARKUP_TEXT_H
#define LIBS_MARKUP_MARKUP_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

namespace markup {

// An XML blank: space, tab, carriage return or line feed.
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The parts of a start tag in the text, as offsets into it.
struct StartTag {
  struct Attribute {
    std::string name;
    size_t begin = 0, end = 0;  // the whole attribute, from its name to past its closing quote
    size_t valueBegin = 0, valueEnd = 0;  // inside the quotes
    char quote = '"';
  };
  size_t open = 0;     // the '<'
  size_t end = 0;      // one past the '>'
  bool empty = false;  // ends with "/>"
  std::vector<Attribute> attributes;

  // The attribute called `name`, or null. The pointer lives as long as the tag.
  const Attribute* find(const std::string& name) const;
};

// Reads the start tag whose '<' is at `open` of `text` into `tag`. Returns false when no complete
// start tag stands there (the text ends first, or an attribute has no quoted value).
bool ReadStartTag(const std::string& text, size_t open, StartTag& tag);

// `text` with the characters XML reserves written as references. In an attribute value
// (`attribute` true) quotes, line ends and tabs become references too, as a reader would
// otherwise turn them into blanks; in element content they stay as they are.
std::string Escape(const std::string& text, bool attribute);

// The offset of the first character of the line that holds offset `at`.
size_t LineStart(const std::string& text, size_t at);

// The blanks (spaces and tabs) that start the line holding offset `at`, up to `at` at most.
std::string IndentAt(const std::string& text, size_t at);

}  // namespace markup

#endif  // LIBS_MARKUP_MARKUP_TEXT_H
