// What tools that show and edit a document need of it: its elements (fxe_element_count,
// fxe_element), its length (fxe_document_length), the state of its elements
// (fxe_element_state), and silencing its music while they pause (fxe_stop_streams).
#include <cmath>
#include <cstring>
#include <string>

#include "engine_internal.h"

namespace {

// fxe_element's texts; valid until the next call.
thread_local std::string elementType, elementName;
thread_local std::string stateClocks;  // fxe_element_state's clock names

}  // namespace

FXE_EXPORT double fxe_document_length(FxeDocument* doc) { return doc ? doc->length : 0.0; }

FXE_EXPORT int fxe_element_count(FxeDocument* doc) {
  return doc ? static_cast<int>(doc->nodes.size()) : 0;
}

FXE_EXPORT int fxe_element(FxeDocument* doc, int index, FxeElement* element) {
  if (!doc || !element || index < 0 || static_cast<size_t>(index) >= doc->nodes.size()) return 0;
  const size_t i = static_cast<size_t>(index);
  const fxe::Node& node = doc->nodes[i];
  // The label is "type 'name'" or "type"; a type name holds no blank.
  const std::string& label = doc->labels[i];
  const size_t blank = label.find(' ');
  elementType = label.substr(0, blank);
  elementName = blank == std::string::npos || label.size() < blank + 3
                    ? ""
                    : label.substr(blank + 2, label.size() - blank - 3);
  int depth = 0;
  for (size_t j = 0; j < i; ++j) {
    if (doc->nodes[j].subtreeEnd > i) ++depth;
  }
  *element = FxeElement{};
  element->type = elementType.c_str();
  element->name = elementName.c_str();
  element->depth = depth;
  element->line = static_cast<int>(doc->lines[i]);
  element->context = node.postRender ? 1 : 0;
  element->start = node.start;
  element->end = node.end;
  element->clock = doc->clocks[node.clock].name.c_str();
  element->effect = node.effect;
  element->editorCreate = node.library->edCreate;
  element->editorDispose = node.library->edDispose;
  return 1;
}

FXE_EXPORT int fxe_element_state(FxeDocument* doc, int index, int* kind, double* amount,
                                 const char** clocks) {
  if (!doc || !kind || !amount || index < 0 || static_cast<size_t>(index) >= doc->nodes.size())
    return 0;
  const uint32_t i = static_cast<uint32_t>(index);
  const fxe::Node& node = doc->nodes[i];
  FxStateReach reach{FX_STATE_NONE, 0, nullptr};
  if (node.type) {
    const fxe::StateDecl& decl = node.type->state;
    reach = FxStateReach{decl.kind, decl.amount, nullptr};
    if (!decl.input.empty()) {
      reach = FxStateReach{FX_STATE_UNBOUNDED, 0, nullptr};
      for (const fxe::PropertySlot& slot : doc->slots) {
        if (slot.element != i || !slot.def || slot.def->name != decl.input ||
            slot.def->section == "output")
          continue;
        const uint8_t* value = reinterpret_cast<const uint8_t*>(slot.record) + FX_VALUE_OFFSET;
        bool sourced = false;
        for (uint32_t c = node.copyBegin; c < node.copyEnd; ++c)
          sourced = sourced || doc->copies[c].to == value;
        float seconds = 0;
        std::memcpy(&seconds, value, sizeof seconds);
        if (!sourced && std::isfinite(seconds) && seconds >= 0)
          reach = FxStateReach{FX_STATE_SECONDS, seconds, nullptr};
      }
    }
  }
  stateClocks.clear();
  if (node.library->stateReach && node.initialised) {
    FxStateReach refined = reach;
    fxe::running = {doc, i};
    if (node.library->stateReach(node.effect, &refined) && refined.kind >= FX_STATE_NONE &&
        refined.kind <= FX_STATE_CLOCKS && std::isfinite(refined.amount) && refined.amount >= 0)
      reach = refined;
    stateClocks = reach.kind == FX_STATE_CLOCKS && reach.clocks ? reach.clocks : "";
    fxe::running = {};
  }
  if (reach.kind != FX_STATE_CLOCKS) stateClocks.clear();
  if (clocks) *clocks = stateClocks.c_str();
  *kind = reach.kind;
  *amount = reach.kind == FX_STATE_SECONDS || reach.kind == FX_STATE_FRAMES ? reach.amount : 0;
  return 1;
}

FXE_EXPORT void fxe_stop_streams(FxeDocument* doc) {
  if (doc) fxe::StopStreams(*doc);
}
