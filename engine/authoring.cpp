// What tools that edit a document while it runs need of the engine: documents from text, the
// source text that Save starts from, values and times changed in place, write-back of one
// element, and the catalogue of types.
//
// Sections:
//   1. Documents from text and their source
//   2. Values and times of the running document
//   3. The catalogue
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "document_plan.h"
#include "engine_internal.h"

namespace fxe {
namespace {

// Shared first step of loading, checking and replacing source text. Every failure path leaves a
// message through SetError and returns false, so callers can return their own failure value
// without adding text.
bool Plan(const char* name, const char* text, size_t size, FxePluginSet* plugins,
          DocumentPlan& plan) {
  // The nested conditionals name only the first missing argument: with both name and text null,
  // the message is "no document name". Callers rely on this test before they use name or plugins
  // themselves.
  if (!name || !text || !plugins) {
    SetError(std::string("no ") + (!name   ? "document name"
                                   : !text ? "document text"
                                           : "plug-in set"));
    return false;
  }
  std::string error;
  if (!PlanDocument(name, std::string_view(text, size), plugins->catalogue, plan, error)) {
    SetError(error);
    return false;
  }
  return true;
}

// Guards every later index into nodes, lines and labels. With three elements, 0 to 2 pass and 3 is
// refused. The null test comes first because the second message reads doc->name.
bool ValidElement(FxeDocument* doc, int element) {
  if (!doc) {
    SetError("no document");
    return false;
  }
  if (element < 0 || static_cast<size_t>(element) >= doc->nodes.size()) {
    SetError(doc->name + ": no element number " + std::to_string(element));
    return false;
  }
  return true;
}

// Builds the "name:line: label" prefix of error messages. The index must already have passed
// ValidElement.
std::string Where(const FxeDocument& doc, size_t element) {
  return doc.name + ":" + std::to_string(doc.lines[element]) + ": " + doc.labels[element];
}

// The slot of an element's input by name; -1 with the error set when there is none. Slots are
// laid out element by element, inputs before outputs.
long InputSlot(FxeDocument& doc, int element, const char* property) {
  // The binary search relies on slots being sorted by element. If the slots belong to elements 0,
  // 0, 2, 2 and element 1 is asked for, it lands on the first slot of element 2; the loop below
  // then ends at once and "no property" is reported.
  const auto first =
      std::lower_bound(doc.slots.begin(), doc.slots.end(), static_cast<uint32_t>(element),
                       [](const PropertySlot& s, uint32_t e) { return s.element < e; });
  for (auto it = first; it != doc.slots.end() && it->element == static_cast<uint32_t>(element);
       ++it) {
    if (property && it->def->name == property) {
      // Since inputs come before outputs, an input with the requested name is returned before an
      // output of the same name is reached.
      if (it->def->section == "output") {
        SetError(Where(doc, size_t(element)) + ": '" + it->def->name +
                 "' is an output; only inputs can be set");
        return -1;
      }
      return it - doc.slots.begin();
    }
  }
  SetError(Where(doc, size_t(element)) + ": no property '" + (property ? property : "") + "'");
  return -1;
}

// A record counts as sourced when some copy of the document writes to its value, which starts
// FX_VALUE_OFFSET bytes into the record. The addresses are compared, not the names.
bool Sourced(const FxeDocument& doc, const FxPropertyRecord* record) {
  const uint8_t* value = reinterpret_cast<const uint8_t*>(record) + FX_VALUE_OFFSET;
  for (const SourceCopy& c : doc.copies)
    if (c.to == value) return true;
  return false;
}

}  // namespace
}  // namespace fxe

// ---------------------------------------------------------------------------
// 1. Documents from text and their source
// ---------------------------------------------------------------------------

FXE_EXPORT FxeDocument* fxe_load_document_text(const char* name, const char* text, size_t size,
                                               FxePluginSet* plugins) {
  try {
    fxe::DocumentPlan plan;
    if (!fxe::Plan(name, text, size, plugins, plan)) return nullptr;
    // This can only follow Plan, which has already turned away a null plug-in set and a null name.
    if (plugins->released) {
      fxe::SetError(std::string(name) + ": the plug-in set is being unloaded");
      return nullptr;
    }
    FxeDocument* document = fxe::BuildDocument(name, plugins, plan);
    if (document) {
      // Keeps the exact bytes, comments and layout included, so that fxe_document_source can hand
      // them back unchanged.
      document->source.assign(text, size);
      fxe::RememberSavedValues(*document);
    }
    return document;
  } catch (const std::bad_alloc&) {
    // The name can still be null here, because composing Plan's message about a missing name may
    // itself run out of memory.
    fxe::SetError(std::string(name ? name : "document") +
                  ": out of memory while loading the document");
    return nullptr;
  }
}

// Stops after planning: no document is built and the set's released flag is not consulted, so 1
// means that the text is acceptable for this catalogue, not that a load is bound to succeed.
FXE_EXPORT int fxe_check_document_text(const char* name, const char* text, size_t size,
                                       FxePluginSet* plugins) {
  try {
    fxe::DocumentPlan plan;
    return fxe::Plan(name, text, size, plugins, plan) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    fxe::SetError(std::string(name ? name : "document") +
                  ": out of memory while checking the document");
    return 0;
  }
}

// The pointer leads into the document's own string and holds until the source is replaced or the
// document goes away. A null document gives "" and size 0; size itself may be null.
FXE_EXPORT const char* fxe_document_source(FxeDocument* doc, size_t* size) {
  if (size) *size = doc ? doc->source.size() : 0;
  return doc ? doc->source.c_str() : "";
}

// Replaces only the stored text; nodes and their values stay as they are. Property values are not
// compared with the text, so the caller must pass text that matches the running state.
FXE_EXPORT int fxe_set_document_source(FxeDocument* doc, const char* text, size_t size) {
  if (!doc) {
    fxe::SetError("fxe_set_document_source: no document");
    return 0;
  }
  try {
    fxe::DocumentPlan plan;
    if (!fxe::Plan(doc->name.c_str(), text, size, doc->plugins, plan)) return 0;
    // Equal counts are required before the loop, which keeps labels[i] in range; the loop stops at
    // the first mismatch, so order matters too.
    bool same = plan.elements.size() == doc->nodes.size();
    for (size_t i = 0; same && i < plan.elements.size(); ++i) {
      const std::string& label = doc->labels[i];
      const std::string& type = plan.elements[i].type->name;
      // The label must be the type name alone or the type name followed by a space. Type "Blur"
      // matches "Blur a" but not "BlurFast a", whose fifth character is 'F'. What follows the
      // space is not compared.
      same = label.compare(0, type.size(), type) == 0 &&
             (label.size() == type.size() || label[type.size()] == ' ');
    }
    if (!same) {
      fxe::SetError(doc->name + ": the text does not describe the loaded document's elements");
      return 0;
    }
    doc->source.assign(text, size);
    fxe::RememberSavedValues(*doc);  // the text holds the values the document runs with
    return 1;
  } catch (const std::bad_alloc&) {
    fxe::SetError(doc->name + ": out of memory");
    return 0;
  }
}

// ---------------------------------------------------------------------------
// 2. Values and times of the running document
// ---------------------------------------------------------------------------

FXE_EXPORT int fxe_set_input_text(FxeDocument* doc, int element, const char* property,
                                  const char* text) {
  if (!fxe::ValidElement(doc, element)) return 0;
  const long s = fxe::InputSlot(*doc, element, property);
  if (s < 0) return 0;
  const fxe::PropertySlot& slot = doc->slots[size_t(s)];
  const std::string at = fxe::Where(*doc, size_t(element)) + ": property '" + slot.def->name + "'";
  // Changing an input outside the "runtime" section in place would have no effect, as its value
  // was already consumed at init.
  if (slot.def->section != "runtime") {
    fxe::SetError(at + ": read at init only; the document must load again to change it");
    return 0;
  }
  // A value written here would be replaced by the next copy from the source, so the edit is
  // refused.
  if (fxe::Sourced(*doc, slot.record)) {
    fxe::SetError(at + ": takes its value from a source");
    return 0;
  }
  if (!text) {
    fxe::SetError(at + ": no text");
    return 0;
  }
  try {
    std::string reason;
    // Converts the text straight into the live record; the stored source text is left alone.
    if (!fxe::WriteValueText(*doc, slot.def->type, text,
                             reinterpret_cast<uint8_t*>(slot.record) + FX_VALUE_OFFSET, reason)) {
      fxe::SetError(at + ": " + reason);
      return 0;
    }
    return 1;
  } catch (const std::bad_alloc&) {
    fxe::SetError(at + ": out of memory");
    return 0;
  }
}

// The result lives in one static string shared by all documents, so callers must copy it before
// the next call. Null means an error, while "" can be a valid answer. Unlike setting, reading also
// works for init-only and sourced inputs.
FXE_EXPORT const char* fxe_input_text(FxeDocument* doc, int element, const char* property) {
  static std::string text;
  if (!fxe::ValidElement(doc, element)) return nullptr;
  const long s = fxe::InputSlot(*doc, element, property);
  if (s < 0) return nullptr;
  const fxe::PropertySlot& slot = doc->slots[size_t(s)];
  // These kinds have no text to show and give "".
  switch (slot.def->type.kind) {
    case fxe::ValueKind::kImage:
    case fxe::ValueKind::kResource:
    case fxe::ValueKind::kPointer: text.clear(); break;
    default: text = fxe::TextForm(slot);
  }
  return text.c_str();
}

FXE_EXPORT int fxe_write_back(FxeDocument* doc, int element) {
  if (element != -1 && !fxe::ValidElement(doc, element)) return 0;
  // Element -1, meaning all elements, bypasses ValidElement, so a null document has to be caught
  // here.
  if (!doc) return 0;
  for (size_t i = 0; i < doc->nodes.size(); ++i) {
    const fxe::Node& node = doc->nodes[i];
    // Elements that are not initialised are skipped silently, and the call still returns 1.
    if ((element == -1 || size_t(element) == i) && node.initialised)
      node.library->message(node.effect, FX_MESSAGE_SPLINE_WRITE_BACK, 0);
  }
  return 1;
}

FXE_EXPORT int fxe_set_element_timing(FxeDocument* doc, int element, float start, float end) {
  if (!fxe::ValidElement(doc, element)) return 0;
  // The end may be positive infinity, the start may not. Equal times are refused: 2 to 2 fails, 2
  // to 2.5 passes.
  if (!std::isfinite(start) || std::isnan(end) || !(end > start)) {
    fxe::SetError(fxe::Where(*doc, size_t(element)) + ": the end must come after the start");
    return 0;
  }
  fxe::Node& node = doc->nodes[size_t(element)];
  node.start = start;
  node.end = end;
  return 1;
}

// ---------------------------------------------------------------------------
// 3. The catalogue
// ---------------------------------------------------------------------------

FXE_EXPORT int fxe_type_count(FxePluginSet* plugins) {
  return plugins ? static_cast<int>(plugins->catalogue.types.size()) : 0;
}

// Fills info with pointers into the plug-in set's own strings, so they must not outlive it. On 0,
// info is untouched.
FXE_EXPORT int fxe_type_info(FxePluginSet* plugins, int index, FxeTypeInfo* info) {
  if (!plugins || !info || index < 0 || size_t(index) >= plugins->catalogue.types.size()) return 0;
  const fxe::TypeDef& t = *plugins->catalogue.types[size_t(index)];
  info->name = t.name.c_str();
  info->library = plugins->libraries[size_t(t.library)].file.c_str();
  info->description = t.description ? t.description->c_str() : "";
  info->compatible = t.compatible.c_str();
  info->provides = t.provides.c_str();
  info->context = t.isContext ? 1 : 0;
  info->inputs = static_cast<int>(t.inputs.size());
  info->outputs = static_cast<int>(t.outputs.size());
  info->options = t.options.c_str();
  // Missing help stays null, whereas a missing description becomes "", so callers must test help
  // before using it.
  info->help = t.help ? t.help->c_str() : nullptr;
  return 1;
}

// Finds out by trying: it creates an effect and at once disposes of it through the same library. A
// library without a create function gives 0.
FXE_EXPORT int fxe_type_creatable(FxePluginSet* plugins, int index) {
  if (!plugins || index < 0 || size_t(index) >= plugins->catalogue.types.size()) return 0;
  const fxe::TypeDef& t = *plugins->catalogue.types[size_t(index)];
  const fxe::Library& library = plugins->libraries[size_t(t.library)];
  QfxEffect* probe = library.create ? library.create(t.name.c_str()) : nullptr;
  if (!probe) return 0;
  library.dispose(probe);
  return 1;
}

// Exact, case-sensitive search; the index returned fits the other type calls.
FXE_EXPORT int fxe_find_type(FxePluginSet* plugins, const char* name) {
  if (!plugins || !name) return -1;
  const auto& types = plugins->catalogue.types;
  for (size_t i = 0; i < types.size(); ++i)
    if (types[i]->name == name) return static_cast<int>(i);
  return -1;
}

FXE_EXPORT int fxe_type_property(FxePluginSet* plugins, int type, int index,
                                 FxePropertyInfo* info) {
  if (!plugins || !info || type < 0 || size_t(type) >= plugins->catalogue.types.size() || index < 0)
    return 0;
  const fxe::TypeDef& t = *plugins->catalogue.types[size_t(type)];
  const size_t i = size_t(index);
  // One index runs over inputs, then outputs. With 3 inputs and 2 outputs, 0 to 2 are inputs, 3
  // and 4 are outputs[0] and outputs[1], and 5 gives null.
  const fxe::PropertyDef* p = i < t.inputs.size() ? &t.inputs[i]
                              : i < t.inputs.size() + t.outputs.size()
                                  ? &t.outputs[i - t.inputs.size()]
                                  : nullptr;
  if (!p) return 0;
  info->name = p->name.c_str();
  info->section = p->section.c_str();
  info->type = p->type.text.c_str();
  info->defaultText = p->defaultText ? p->defaultText->c_str() : nullptr;
  info->description = p->description ? p->description->c_str() : "";
  info->number = static_cast<int>(p->number);
  return 1;
}

FXE_EXPORT int fxe_type_property_max(FxePluginSet* plugins, int type, int index, int* maximum) {
  if (!plugins || !maximum || type < 0 || size_t(type) >= plugins->catalogue.types.size() ||
      index < 0)
    return 0;
  const fxe::TypeDef& t = *plugins->catalogue.types[size_t(type)];
  // Output indexes and inputs without a maximum both give 0 and leave *maximum untouched.
  if (size_t(index) >= t.inputs.size() || !t.inputs[size_t(index)].maximum) return 0;
  *maximum = *t.inputs[size_t(index)].maximum;
  return 1;
}
