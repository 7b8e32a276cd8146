// Fuzz target: the definition document reader. Whatever the bytes, reading
// ends in types or in one line that names a line of the document, and leaves
// the catalogue untouched on failure; the types read are numbered as effects
// rely on, and a second reading of the same text is refused as a redeclaration.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sdk/definitions/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fxe::Catalogue catalogue;
  std::string error;
  if (!fxe::ReadDefinitions(text, 0, catalogue, error)) {
    if (error.rfind("line ", 0) != 0 || error.find('\n') != std::string::npos) std::abort();
    if (!catalogue.types.empty() || !catalogue.byName.empty()) std::abort();
    return 0;
  }
  if (catalogue.byName.size() != catalogue.types.size()) std::abort();
  for (const auto& t : catalogue.types) {
    if (t->name.empty() || catalogue.find(t->name) != t.get()) std::abort();
    bool runtime = false;
    for (size_t i = 0; i < t->inputs.size(); ++i) {
      const fxe::PropertyDef& p = t->inputs[i];
      if (p.number != i || p.name.empty() || (p.section != "init" && p.section != "runtime"))
        std::abort();
      if (p.section == "init" && runtime) std::abort();  // init inputs come first
      runtime = runtime || p.section == "runtime";
      if (t->findInput(p.name) != &p) std::abort();  // names are unique
    }
    for (size_t i = 0; i < t->outputs.size(); ++i) {
      const fxe::PropertyDef& p = t->outputs[i];
      if (p.number != i || p.section != "output" || t->findOutput(p.name) != &p) std::abort();
    }
  }
  if (!catalogue.types.empty()) {
    const size_t before = catalogue.types.size();
    if (fxe::ReadDefinitions(text, 1, catalogue, error)) std::abort();
    if (error.find("is already declared") == std::string::npos || catalogue.types.size() != before)
      std::abort();
  }
  return 0;
}
