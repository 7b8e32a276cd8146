// Effect types a plug-in declares but the web build does not contain yet (their code needs a
// library the browser lacks: outline fonts, the spline editor's window, ...). The web build's
// type table makes such a type with MakeNotBuilt<"name">: the document still loads, the effect
// draws nothing, and its type is recorded so that the page says which types it leaves out
// instead of drawing a wrong picture silently.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "vintra/effectbase.h"

namespace fxweb {

// A new effect that draws nothing and records `type` when the engine initialises it (so only
// types a document uses are named). Null when memory runs out.
fx::EffectBase* NewNotBuilt(const char* type) noexcept;

// The types recorded so far, each once, in the order they were first met.
const std::vector<std::string>& NotBuiltTypes();

// A type name as a template argument, so that a type table entry can name its type.
template <std::size_t N>
struct TypeName {
  char text[N];
  constexpr TypeName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <TypeName name>
fx::EffectBase* MakeNotBuilt() noexcept {
  return NewNotBuilt(name.text);
}

}  // namespace fxweb
