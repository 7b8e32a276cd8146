// "lineshape": a thick polyline facing the screen whose half-thickness and
// colour run from the tail (first point) to the head (last point), or follow
// connected arrays; soft fringes on both sides and rounded-off pointed caps.
#ifndef MAINFX_DRAWING_LINESHAPE_H
#define MAINFX_DRAWING_LINESHAPE_H

#include <cstdint>
#include <memory>

#include "framework/effectbase.h"
#include "framework/math3d.h"

namespace mainfx {

class LineShape : public fx::EffectBase {
 public:
  enum Input : uint32_t {
    kVertices = 0,   // vector-array: the points, model coordinates
    kHeadWidth = 1,  // float ".1": half-thickness at the last point
    kTailWidth = 2,  // float ".1": half-thickness at the first point
    kWidths = 3,     // float-array: half-thickness along the line, replaces the two above
    kHeadColor = 4,  // rgba "1 1 1 1": colour at the last point
    kTailColor = 5,  // rgba "1 1 1 1": colour at the first point
    kColors = 6,     // rgba-array: colours along the line, replaces the two above
    kSoftness = 7,   // float ".1"
    kColorMask = 8,  // enum, 16 masks, "rgba"
    kBlendMode = 9,  // enum(none,add,mult,alphamix,alphamask) "none"
  };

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
#endif  // MAINFX_DRAWING_LINESHAPE_H
