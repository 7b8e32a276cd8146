// catalogue.h - a definition document read into plain structures for tests.
//
// The reader is strict about the document's shape: it reports, with the type
// name and the element, any element or attribute it does not know, children
// out of order, and property definitions that are not empty elements. What it
// accepts it lays out the way effects see it: inputs are the init properties
// followed by the runtime properties, outputs the output properties, each
// numbered from 0 in document order.
#ifndef FX_TESTS_DEFINITIONS_CATALOGUE_H
#define FX_TESTS_DEFINITIONS_CATALOGUE_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fxtest {

struct PropertyDef {
  std::string section;  // "init", "runtime" or "output"
  std::string name;
  std::string type;
  std::optional<std::string> defaultText;
  std::optional<std::string> description;
  std::vector<std::string> attributeOrder;  // attribute names as written
};

struct Declaration {
  std::string element;  // "contextdef" or "effectdef"
  std::vector<std::pair<std::string, std::string>> attributes;  // as written, in order
  std::vector<std::string> children;                            // child element names, in order
  std::optional<std::string> description;
  std::optional<std::string> help;
  std::vector<PropertyDef> inputs;   // init then runtime
  std::vector<PropertyDef> outputs;  // output

  const std::string* attribute(const std::string& name) const;
  std::string type() const;
};

struct Catalogue {
  std::vector<Declaration> declarations;  // document order
  const Declaration* find(const std::string& type) const;
};

// Reads a definition document. Returns false and sets `error` (naming the
// declaration and element at fault) when the text does not parse or does not
// have the document's shape; `out` is then incomplete.
bool ReadCatalogue(const char* text, Catalogue& out, std::string& error);

// Whether `text` is a valid default for a property of type `type`: a number
// for float, a whole number for int, three numbers for vector, four for rgba
// and angleaxis, one of the listed names for enum(...), any text for string
// and image. Types whose values are pointers or that have no text form take no
// default at all. Returns false with a reason in `why` otherwise, also for a
// type name that is not a property type.
bool DefaultFitsType(const std::string& type, const std::string& text, std::string& why);

// Whether `type` names a property type; enum types must carry a non-empty,
// comma-separated list of distinct names.
bool IsPropertyType(const std::string& type);

// The names of an "enum(a,b,c)" type, empty for any other type.
std::vector<std::string> EnumNames(const std::string& type);

// Checks the stored text itself, read up to its terminating NUL: printable
// ASCII, tabs and CR LF line ends only, and no XML declaration, comment, doctype,
// processing instruction or entity reference. Returns an empty string when the
// text passes, otherwise what is wrong and at which byte offset.
std::string PlainTextProblem(const char* text);

// Text with every run of blanks and line breaks turned into one blank and the
// ends trimmed, for comparing free text laid out over several lines.
std::string CollapseBlanks(const std::string& text);

}  // namespace fxtest
#endif
