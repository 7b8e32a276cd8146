// What tools that show and edit a document need of it: its elements (fxe_element_count,
// fxe_element), its length (fxe_document_length), and silencing its music while they pause
// (fxe_stop_streams).
#include <string>

#include "engine_internal.h"

namespace {

// fxe_element's texts; valid until the next call.
thread_local std::string elementType, elementName;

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

FXE_EXPORT void fxe_stop_streams(FxeDocument* doc) {
  if (doc) fxe::StopStreams(*doc);
}
