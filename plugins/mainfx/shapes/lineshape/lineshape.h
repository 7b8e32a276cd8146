// "lineshape": a thick polyline facing the screen whose half-thickness and
// colour run from the tail (first point) to the head (last point), or follow
// connected arrays; soft fringes on both sides and rounded-off pointed caps.
#ifndef PLUGINS_MAINFX_SHAPES_LINESHAPE_LINESHAPE_H
#define PLUGINS_MAINFX_SHAPES_LINESHAPE_LINESHAPE_H

#include <cstdint>
#include <memory>

#include "vintra/effectbase.h"
#include "vintra/math3d.h"

namespace mainfx {

class LineShape : public fx::EffectBase {
 public:
  // Properties (mainfx/properties.h, props::lineshape): "vertices" are the points in model
  // coordinates; "tailwidth"/"headwidth" the half-thickness and "tailcolor"/"headcolor" the
  // colour at the first and last point, replaced by connected "widths" and "colors" arrays.

  // Draws nothing with fewer than two points (or no array) and returns 1.
  // Returns 0, drawing nothing, when its buffers cannot be enlarged.
  int32_t render(float time, int32_t unused) override;

  // Elements in each of the two scratch buffers: 0 until the first drawing,
  // then the largest point count seen plus 10. The buffers only ever grow.
  int64_t capacity() const { return capacity_; }

 private:
  bool reserve(int64_t points);

  std::unique_ptr<fx::Vec3[]> points_;      // the points in eye space
  std::unique_ptr<fx::Vec3[]> directions_;  // screen directions of the line at each point
  int64_t capacity_ = 0;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_SHAPES_LINESHAPE_LINESHAPE_H
