// catalogue.h - the effect types that a plug-in set declares.
//
// Each plug-in's definition document (a `defdoc` of `contextdef` and
// `effectdef` elements) is read into TypeDefs. Inputs are the `init`
// properties followed by the `runtime` properties, outputs the `output`
// properties, each numbered from 0 in document order: the numbers the effects
// find their records by. This is the one reader of these documents: the
// engine, the build's property header generator and the tests all use it.
#ifndef SDK_DEFINITIONS_CATALOGUE_H
#define SDK_DEFINITIONS_CATALOGUE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "values.h"

namespace fxe {

struct PropertyDef {
  std::string name;
  std::string section;  // "init", "runtime" or "output"
  PropertyType type;
  std::optional<std::string> defaultText;
  std::optional<std::string> description;  // the attribute, when written
  // An int input's upper bound, the `max` attribute: a larger value is used as this one (a
  // count of things drawn or computed, so that no value can stall a frame).
  std::optional<int32_t> maximum;
  uint32_t number = 0;  // input number, or output number for "output"
  // The default as value bytes, for the plain kinds (see ParseValue).
  uint8_t defaultValue[kMaxPlainValue] = {};
};

// How far back an element's picture or outputs depend on the frames drawn before: the `state`
// attribute of its definition (grammar in vintra/definitions.h). The kinds are FxStateKind's
// (vintra/qfx.h).
struct StateDecl {
  int kind = 0;       // FxStateKind; 0 (FX_STATE_NONE) when the definition says nothing
  double amount = 0;  // seconds or frames for those kinds
  std::string input;  // FX_STATE_SECONDS read from this float input ("input:NAME"), or ""
};

// Reads a `state` text ("none", "unbounded", "global", "clocks", "picture", "clears", "seconds:S",
// "frames:N", "input:NAME"). -> false with the reason in `error`.
bool ParseStateText(std::string_view text, StateDecl& out, std::string& error);

struct TypeDef {
  std::string name;
  bool isContext = false;
  std::string compatible;  // as written
  std::string provides;    // contexts: the kind offered to nested elements
  std::string options;     // "recvmsg" or ""
  std::string version;
  StateDecl state;                         // the `state` attribute; none when absent
  std::optional<std::string> description;  // the one-line <description>, when written
  std::optional<std::string> help;         // the free text of <help> as written, when written
  std::vector<std::string> children;       // the child elements in order ("description" ... "help")
  int library = 0;                         // index of the declaring library in the plug-in set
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
// library number `library`. The grammar is written down for plug-in authors in the installed
// vintra/definitions.h; in short, the document must have exactly this shape:
//  - plain ASCII text (tabs and line breaks aside) without an XML declaration,
//    comments, doctype, processing instructions, CDATA sections or entity
//    references;
//  - one root <defdoc>, without attributes or text, holding <contextdef> and
//    <effectdef> elements in any order;
//  - a definition has the attributes type (not empty), compatible and version;
//    a contextdef also provides (empty: it provides no context), an effectdef
//    optionally options, and optionally state (see ParseStateText); each once, in any
//    order, and no others;
//  - its children, each optional and at most once, come in the order
//    <description> (one line of text), <init>, <runtime>, <output>, <help>
//    (free text); none of them has attributes;
//  - a section holds only empty <propertydef> elements with the attributes
//    name (not empty), type and optionally default and description;
//  - property types are known (see ParsePropertyType), defaults fit their type
//    (see ParseDefault), no two inputs and no two outputs of a type share a
//    name, and no type is declared twice.
// Line ends may be LF or CR LF. Returns false with one line in `error` that
// says where and what ("line 4: effectdef 'oval', propertydef 'width': default
// 'wide' is not a number"; `libraryNames`, indexed by library number, name the
// earlier declarer of a type declared again). On failure the catalogue is
// left as it was.
bool ReadDefinitions(std::string_view text, int library, Catalogue& catalogue, std::string& error,
                     const std::vector<std::string>& libraryNames = {});

// Reads the `default` text of a property of `type`, in the written form a
// definition document uses, which is stricter than a demo document's value
// texts: numbers are plain decimals ("1.0", ".5", "-4"; no exponent, no '+',
// no blanks around them), vectors, rgba and angleaxis values numbers separated
// by single blanks, an enum default one of the names exactly as declared.
// string and image take any text; quaternion, resource and the pointer types
// take no default. Fills `out` as ParseValue does (all zero for string and
// image). Returns false with the reason in `error` ("default '1e3' is not a
// number in plain decimals", "a geom property takes no default").
bool ParseDefault(const PropertyType& type, std::string_view text, uint8_t out[kMaxPlainValue],
                  std::string& error);

// The placement rule: can an element of `type` stand where the enclosing
// context provides `provides` ("document" at the top level)? "all" and "ALL"
// fit anywhere; "GL" counts as "openglcontext".
bool PlacementAllowed(const TypeDef& type, std::string_view provides);

}  // namespace fxe
#endif
