// Spline evaluation: finds the segment through the bucket index and evaluates the stored cubic
// (or arc) into the record's buffer. Reads only what prepare stored, never the keys.
#include <cmath>

#include "spline_index.h"

namespace vio {

void StoreRotation(const VioSplineIndex& index, const double q[4], float* out) {
  if (!index.axisAngle) {
    for (int c = 0; c < 4; ++c) out[c] = float(q[c]);
    return;
  }
  const double w = q[3] > 1 ? 1 : (q[3] < -1 ? -1 : q[3]);
  const double half = std::acos(w);
  const double s = std::sin(half);
  if (std::fabs(s) < 1e-7) {
    // No rotation (or a full turn, which is the same): axis (0, 0, 1) and the angle.
    out[0] = 0;
    out[1] = 0;
    out[2] = 1;
    out[3] = float(2 * half);
    if (half < 1) out[3] = 0;
    return;
  }
  out[0] = float(q[0] / s);
  out[1] = float(q[1] / s);
  out[2] = float(q[2] / s);
  out[3] = float(2 * half);
}

}  // namespace vio

namespace {

// The last key index whose time is <= t, for t >= times[0].
int FindKey(const VioSplineIndex& index, float t) {
  const float* times = index.times.data();
  const int last = index.count - 1;
  const size_t used = index.buckets.size() - 1;
  size_t bucket = 0;
  const float position = (t - index.bucketOrigin) * index.bucketScale;
  if (position >= float(used))
    bucket = used - 1;
  else if (position > 0)
    bucket = size_t(position);
  int lo = int(index.buckets[bucket]);
  int hi = int(index.buckets[bucket + 1]);
  // Rounding at a bucket's edge can leave t just outside [lo, hi]: widen rather than trust it.
  if (times[lo] > t) lo = 0;
  if (hi < last && times[hi + 1] <= t) hi = last;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (times[mid] <= t)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace

extern "C" float* vio_spline_evaluate(VioSpline* spline, float time) {
  if (!spline) return nullptr;
  VioSplineIndex& index = *spline->index;
  if (!index.prepared) vio_spline_prepare(spline);
  float* out = index.result.data();
  const int dim = spline->dimension;
  if (index.count == 0 || !(time >= index.times[0])) {
    for (int j = 0; j < dim; ++j) out[j] = index.before[size_t(j)];
    return out;
  }
  const int i = FindKey(index, time);
  if (i >= index.count - 1) {
    for (int j = 0; j < dim; ++j) out[j] = index.after[size_t(j)];
    return out;
  }
  const float t0 = index.times[size_t(i)];
  float u = (time - t0) / (index.times[size_t(i) + 1] - t0);
  if (u > 1) u = 1;
  const float* s = &index.segments[size_t(i) * size_t(dim) * vio::kSegmentStride];

  if (index.slerp) {
    const float angle = s[8];
    float a = 1 - u, b = u;
    if (s[9] != 0) {
      a = std::sin((1 - u) * angle) * s[9];
      b = std::sin(u * angle) * s[9];
    }
    double q[4], norm = 0;
    for (int c = 0; c < 4; ++c) {
      q[c] = double(a) * s[c] + double(b) * s[4 + c];
      norm += q[c] * q[c];
    }
    norm = std::sqrt(norm);
    for (double& c : q) c /= norm;
    vio::StoreRotation(index, q, out);
    return out;
  }

  for (int j = 0; j < dim; ++j, s += vio::kSegmentStride)
    out[j] = ((s[0] * u + s[1]) * u + s[2]) * u + s[3];

  if (index.rotation) {
    double q[4] = {out[0], out[1], out[2], out[3]};
    double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(norm > 1e-12)) {
      // A curve through the origin (only with extreme tangents): fall back to the start key.
      const float* start = &index.segments[size_t(i) * size_t(dim) * vio::kSegmentStride];
      for (int c = 0; c < 4; ++c) q[c] = start[c * vio::kSegmentStride + 3];
      norm = 1;
    }
    for (double& c : q) c /= norm;
    vio::StoreRotation(index, q, out);
  }
  return out;
}
