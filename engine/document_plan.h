// document_plan.h - a demo document read and checked against a catalogue.
//
// PlanDocument does everything about a document that needs neither plug-in
// code, files nor OpenGL: it parses the XML, checks every element, attribute,
// type, placement, property, value text, name, clock and source, and lays the
// tree out flat in document order. Every failure names the document, the line
// and the element. The loader then reads files, creates the effects and binds
// their records from the plan.
//
// Document format (root `demo`, optionally `<demo length="30">`: the demo's length in seconds):
//   <clock name="beat" tempo="2"/>                 a named clock ("main" always exists)
//   <context type="T" [name] [start] [end] [clock]> contexts nest elements
//   <effect type="T" [name] [start] [end] [clock]>
//   <set property="p" value="text"/>  or  <set property="p">text</set>
//   <set property="p" source="element.output"/>
#ifndef ENGINE_DOCUMENT_PLAN_H
#define ENGINE_DOCUMENT_PLAN_H

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/definitions/catalogue.h"

namespace fxe {

struct InputPlan {
  enum class From : uint8_t {
    kNothing,  // no set, no default: zero, the empty text, null
    kDefault,  // the declared default
    kSet,      // a set value
    kSource,   // copied from another element's output
  };
  From from = From::kNothing;
  std::string text;            // kSet, kDefault: the value text
  uint32_t sourceElement = 0;  // kSource: producer element
  uint32_t sourceOutput = 0;   // kSource: its output number
  int line = 0;                // the set, or the element for defaults
};

struct ElementPlan {
  const TypeDef* type = nullptr;
  std::string name;  // "" when unnamed
  int line = 0;
  int32_t parent = -1;      // enclosing context element, -1 at the top level
  uint32_t subtreeEnd = 0;  // index just past the last element nested in this one
  uint32_t clock = 0;       // index into DocumentPlan::clocks; 0 is "main"
  float start = 0;
  float end = std::numeric_limits<float>::infinity();
  std::vector<InputPlan> inputs;  // one per input of the type, by input number
};

struct ClockPlan {
  std::string name;
  float tempo = 1;
};

struct DocumentPlan {
  std::vector<ClockPlan> clocks;      // [0] is "main"
  std::vector<ElementPlan> elements;  // document order (pre-order)
  uint32_t maxDepth = 0;              // deepest nesting of contexts
  float length = 0;                   // the root's `length` in seconds; 0 when it gives none
};

// Reads `text` (the document named `documentName` in messages). Returns false
// with "<documentName>:<line>: <what>" in `error` on the first failure. Texts
// quoted from the document are cut and escaped (vio::printable).
bool PlanDocument(std::string_view documentName, std::string_view text, const Catalogue& catalogue,
                  DocumentPlan& plan, std::string& error);

// The same over `size` bytes that the XML parser may rewrite in place, so that
// a large document is not copied once more: `text` is left unusable as a text.
bool PlanDocumentInPlace(std::string_view documentName, char* text, size_t size,
                         const Catalogue& catalogue, DocumentPlan& plan, std::string& error);

// Whether an output of type `output` may be the source of an input of type
// `input`: the same declared type (for enums, the same list of names), or the
// two names of one geometry list, "geom" and "trivertexarray", either way.
bool LinkCompatible(const PropertyType& output, const PropertyType& input);

// "oval 'ball'" or "oval" for an unnamed element, for messages.
std::string DescribeElement(const ElementPlan& element);

}  // namespace fxe
#endif
