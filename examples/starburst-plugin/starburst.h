// "starburst": a star of coloured rays that turns with time, drawn as a fan of triangles.
//
// A plug-in is its effect classes and its definition document, starburst.xml, which names each
// type's class and header: vintra_add_plugin(... FACTORY) generates the factory table from it and
// adds the exports, the effect frame and the document, and generates "starburst/properties.h",
// whose constants name every declared property (P::kRays reads input "rays").
#ifndef STARBURST_H
#define STARBURST_H

#include "vintra/effectbase.h"

namespace starburst {

class Starburst : public fx::EffectBase {
 public:
  // Draws the rays at the turn spin * time, long and short in turn, and publishes the turn.
  int32_t render(float time, int32_t /*unused*/) override;
};

}  // namespace starburst

#endif  // STARBURST_H
