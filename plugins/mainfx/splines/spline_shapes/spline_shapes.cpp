/*
 * Samples a curve into a float buffer that the published array points at. Init builds the curve,
 * sizes the buffer and publishes the array; render then overwrites the samples in place, so it
 * needs init first. The same code serves one, three or four floats per element through dimension_.
 */
#include "spline_shapes.h"

#include "mainfx/properties.h"

namespace mainfx {

namespace P = props::splineshape;
namespace PV = props::vectorsplineshape;
namespace PR = props::rgbasplineshape;

namespace {
// The three types share their input and output numbers; the base reads them through
// "splineshape"'s.
template <typename A, typename B>
constexpr bool sameNumber(const A& a, const B& b) {
  return a.index == b.index;
}
#define SAME_PROPERTIES(Q)                                                                        \
  static_assert(sameNumber(P::kData, Q::kData) && sameNumber(P::kValues, Q::kValues) &&           \
                sameNumber(P::kForward, Q::kForward) && sameNumber(P::kBackward, Q::kBackward) && \
                sameNumber(P::kTime, Q::kTime) && sameNumber(P::kRealtime, Q::kRealtime) &&       \
                sameNumber(P::kOutput, Q::kOutput));
SAME_PROPERTIES(PV)
SAME_PROPERTIES(PR)
#undef SAME_PROPERTIES
}  // namespace

int32_t SplineShapeBase::init(FxHostServices* hostServices) {
  host = hostServices;
  shape = std::make_unique<curves::ShapeSpline>(in(P::kData), dimension_);
  const int32_t n = in(P::kValues);
  const int32_t count = n < 0 ? 0 : (n > kMaxSamples ? kMaxSamples : n);
  elements_.assign(size_t(count) * size_t(dimension_), 0.0f);
  // array_ keeps a raw pointer into elements_, so resizing the vector later would leave it
  // dangling.
  array_ = {count, elements_.data()};
  out(P::kOutput, &array_);
  return 1;
}

int32_t SplineShapeBase::render(float time, int32_t) {
  if (!shape) return 0;
  int32_t n = in(P::kValues);
  if (n > array_.count) n = array_.count;
  const float forward = in(P::kForward), backward = in(P::kBackward);
  const float centre = in(P::kRealtime) ? time : in(P::kTime);
  const float width = backward + forward, start = centre - backward;
  for (int32_t i = 0; i < n; ++i) {
    // A single sample would divide by n - 1 = 0, hence the separate case. With centre 5, backward
    // 2, forward 1 and n = 4, the times are 3, 4, 5 and 6.
    const float t = n == 1 ? centre : start + float(i) * width / float(n - 1);
    shape->sample(t, &elements_[size_t(i) * size_t(dimension_)]);
  }
  return 1;
}

}  // namespace mainfx
