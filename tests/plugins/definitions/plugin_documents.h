// plugin_documents.h - the definition document of each real plug-in, fetched
// through its qfxGetInfo export and read once per test program by the
// engine's definition reader; and the checks of the stored text that the
// reader leaves to the build (line ends, how attributes are written).
#ifndef TESTS_PLUGINS_DEFINITIONS_PLUGIN_DOCUMENTS_H
#define TESTS_PLUGINS_DEFINITIONS_PLUGIN_DOCUMENTS_H

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sdk/definitions/catalogue.h"

namespace fxtest {

struct PluginDocument {
  std::string library;         // "mainfx", "morefx" or "extrafx"
  const char* text = nullptr;  // what qfxGetInfo returned; owned by the library
  fxe::Catalogue catalogue;    // the text read, when `error` is empty; types in document order
  std::string error;           // why the library or its document could not be read
};

// The document of one of the three plug-ins. The libraries stay loaded for the
// test program's lifetime, so `text` stays valid.
const PluginDocument& DocumentOfPlugin(const std::string& library);

// One propertydef of a plug-in's source document, as written there.
struct SourceProperty {
  std::string section;  // "init", "runtime" or "output"
  std::string name, type;
  std::optional<std::string> defaultText, description;
};

// One effectdef or contextdef of a plug-in's source document (plugins/<library>/<library>.xml)
// as written there, with its build-time attributes (class, header, match).
struct SourceDeclaration {
  std::string element;  // "effectdef" or "contextdef"
  std::string type, compatible, version, provides, options;
  std::string className, header, match;  // as given; empty when left out
  std::optional<std::string> description;
  std::vector<SourceProperty> properties;  // in document order
};

// The declarations of one plug-in's source document in document order, read with pugixml apart
// from the engine's reader; `error` says why the file could not be read.
struct SourceDocument {
  std::vector<SourceDeclaration> declarations;
  std::string error;
};
const SourceDocument& SourceOfPlugin(const std::string& library);

// The three plug-ins whose documents the tests read.
inline const char* const kPluginLibraries[] = {"mainfx", "morefx", "extrafx"};

// Calls check(library, declaration, type) for each source declaration of every plug-in with the
// engine's reading of the same type; fails the test when either side cannot be read or the
// embedded document lacks the type.
template <typename Check>
void ForEachDeclaration(Check check) {
  for (const char* library : kPluginLibraries) {
    const SourceDocument& source = SourceOfPlugin(library);
    const PluginDocument& doc = DocumentOfPlugin(library);
    ASSERT_EQ(source.error, "") << library;
    ASSERT_EQ(doc.error, "") << library;
    for (const SourceDeclaration& d : source.declarations) {
      const fxe::TypeDef* t = doc.catalogue.find(d.type);
      ASSERT_NE(t, nullptr) << library << ": " << d.type << " is not in the embedded document";
      check(library, d, *t);
    }
  }
}

// The stored text, read up to its terminating NUL, must end every line with
// CR LF (the reader takes LF alone as well, as the sources have it). Returns
// an empty string when it does, otherwise what is wrong and at which byte.
std::string LineEndProblem(const char* text);

// The attributes of every contextdef, effectdef and propertydef start tag must
// be double-quoted and written in the listed order: type, compatible,
// version, then provides or options; name, type, default, description. (XML
// gives attribute order no meaning, so the reader takes any order; the stored
// documents keep one.) Returns an empty string, or the first tag at fault.
std::string AttributeLayoutProblem(const char* text);

// Text with every run of blanks and line breaks turned into one blank and the
// ends trimmed, for comparing free text laid out over several lines.
std::string CollapseBlanks(const std::string& text);

}  // namespace fxtest
#endif
