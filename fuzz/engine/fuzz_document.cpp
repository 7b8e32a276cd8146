// Fuzz target: the demo document parser and checker, against the recorder
// plug-in's definitions (every property type, contexts of several kinds).
// Whatever the bytes, planning ends in a plan or a message naming a line of
// the document; a plan's tree must be consistent.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/document_plan.h"

extern const char fxDefinitionDocument[];

namespace {

const fxe::Catalogue& SharedCatalogue() {
  static const fxe::Catalogue* cat = [] {
    auto* c = new fxe::Catalogue;
    std::string error;
    if (!fxe::ReadDefinitions(fxDefinitionDocument, 0, *c, error)) std::abort();
    return c;
  }();
  return *cat;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fxe::DocumentPlan plan;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!fxe::PlanDocument("fuzz.qap", text, SharedCatalogue(), plan, error)) {
    if (error.rfind("fuzz.qap:", 0) != 0) std::abort();  // every message names the document
    return 0;
  }
  const uint32_t n = static_cast<uint32_t>(plan.elements.size());
  for (uint32_t i = 0; i < n; ++i) {
    const fxe::ElementPlan& e = plan.elements[i];
    if (e.subtreeEnd <= i || e.subtreeEnd > n || e.clock >= plan.clocks.size()) std::abort();
    if (e.parent >= static_cast<int32_t>(i) || e.inputs.size() != e.type->inputs.size())
      std::abort();
    for (const fxe::InputPlan& in : e.inputs) {
      if (in.from == fxe::InputPlan::From::kSource &&
          (in.sourceElement >= n ||
           in.sourceOutput >= plan.elements[in.sourceElement].type->outputs.size()))
        std::abort();
    }
  }
  return 0;
}
