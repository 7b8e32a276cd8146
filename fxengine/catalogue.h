// catalogue.h - the effect types that a plug-in set declares.
//
// Each plug-in's definition document (a `defdoc` of `contextdef` and
// `effectdef` elements) is read into TypeDefs. Inputs are the `init`
// properties followed by the `runtime` properties, outputs the `output`
// properties, each numbered from 0 in document order: the numbers the effects
// find their records by.
#ifndef FXENGINE_CATALOGUE_H
#define FXENGINE_CATALOGUE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fxengine/values.h"

namespace fxe {

struct PropertyDef {
  std::string name;
  std::string section;  // "init", "runtime" or "output"
  PropertyType type;
  std::optional<std::string> defaultText;
  std::string description;
  uint32_t number = 0;  // input number, or output number for "output"
  // The default as value bytes, for the plain kinds (see ParseValue).
  uint8_t defaultValue[kMaxPlainValue] = {};
};

struct TypeDef {
  std::string name;
  bool isContext = false;
  std::string compatible;  // as written
  std::string provides;    // contexts: the kind offered to nested elements
  std::string options;     // "recvmsg" or ""
  std::string version;
  std::string description;
  int library = 0;  // index of the declaring library in the plug-in set
  std::vector<PropertyDef> inputs;
  std::vector<PropertyDef> outputs;

  bool receivesMessages() const { return options == "recvmsg"; }
  const PropertyDef* findInput(std::string_view name) const;
  const PropertyDef* findOutput(std::string_view name) const;
};

struct Catalogue {
  std::vector<std::unique_ptr<TypeDef>> types;  // in load order; addresses stay put
  std::unordered_map<std::string, const TypeDef*> byName;

  const TypeDef* find(std::string_view name) const;
};

// Adds the types of one definition document to `catalogue`, declared by
// library number `library`. Returns false with a reason in `error` ("line 4:
// ...") when the text does not parse, does not have the document's shape, a
// property type or default does not fit, or a type is already declared
// (`libraryNames`, indexed by library number, name the earlier declarer).
// On failure the catalogue is left as it was.
bool ReadDefinitions(std::string_view text, int library, Catalogue& catalogue, std::string& error,
                     const std::vector<std::string>& libraryNames = {});

// The placement rule: can an element of `type` stand where the enclosing
// context provides `provides` ("document" at the top level)? "all" and "ALL"
// fit anywhere; "GL" counts as "openglcontext".
bool PlacementAllowed(const TypeDef& type, std::string_view provides);

}  // namespace fxe
#endif
