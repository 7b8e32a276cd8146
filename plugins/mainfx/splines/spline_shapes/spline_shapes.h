// spline_shapes.h - "splineshape", "vectorsplineshape" and "rgbasplineshape": sample a curve
// over a window of time around now and publish the samples as a float, vector or rgba array
// (oldest first), for drawing effects to turn into trails, ribbons and rows of colours. They
// draw nothing.
//
// Init reads the "data" description once (see libs/curves/shape_spline.h) and allocates the output
// array with "values" elements (fewer than 1: an empty array; more than kMaxSamples: kMaxSamples).
// Each render samples evenly from centre - backward (element 0) to centre + forward
// (element n - 1), the centre being the render time ("realtime" true) or the "time" input; each
// sample is looped on its own. n follows "values" on every render but never exceeds the array
// allocated in init; with n = 1 the one sample is at the centre.
#ifndef PLUGINS_MAINFX_SPLINES_SPLINE_SHAPES_SPLINE_SHAPES_H
#define PLUGINS_MAINFX_SPLINES_SPLINE_SHAPES_SPLINE_SHAPES_H

#include <cstdint>
#include <memory>
#include <vector>

#include "libs/curves/shape_spline.h"
#include "vintra/effectbase.h"

namespace mainfx {

class SplineShapeBase : public fx::EffectBase {
 public:
  static constexpr int32_t kMaxSamples = 1 << 20;

  int32_t init(FxHostServices* hostServices) override;
  int32_t render(float time, int32_t unused) override;

  std::unique_ptr<curves::ShapeSpline> shape;  // built in init

 protected:
  explicit SplineShapeBase(int32_t dimension) : dimension_(dimension) {}

 private:
  int32_t dimension_;
  FxArray array_{0, nullptr};
  std::vector<float> elements_;
};

class SplineShape : public SplineShapeBase {
 public:
  SplineShape() : SplineShapeBase(1) {}
};

class VectorSplineShape : public SplineShapeBase {
 public:
  VectorSplineShape() : SplineShapeBase(3) {}
};

class RgbaSplineShape : public SplineShapeBase {
 public:
  RgbaSplineShape() : SplineShapeBase(4) {}
};

}  // namespace mainfx

#endif  // PLUGINS_MAINFX_SPLINES_SPLINE_SHAPES_SPLINE_SHAPES_H
