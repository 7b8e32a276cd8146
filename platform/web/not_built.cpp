/*
 * Effects that add nothing to EffectBase but a note of their type name: init files it in one
 * shared list, which NotBuiltTypes hands out.
 */
#include "not_built.h"

#include <new>

namespace fxweb {
namespace {

std::vector<std::string>& Recorded() {
  static std::vector<std::string> types;
  return types;
}

class NotBuilt : public fx::EffectBase {
 public:
  explicit NotBuilt(const char* type) : type_(type) {}
  int32_t init(FxHostServices* hostServices) override {
    std::vector<std::string>& types = Recorded();
    if (std::find(types.begin(), types.end(), type_) == types.end()) types.push_back(type_);
    return fx::EffectBase::init(hostServices);
  }

 private:
  std::string type_;
};

}  // namespace

fx::EffectBase* NewNotBuilt(const char* type) noexcept {
  try {
    // Allocation and the name's copy can both throw, which noexcept would turn into termination.
    return new NotBuilt(type);
  } catch (...) {
    return nullptr;
  }
}

const std::vector<std::string>& NotBuiltTypes() { return Recorded(); }

}  // namespace fxweb
