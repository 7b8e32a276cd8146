// What prepare computes for a spline and evaluate reads; private to the library.
#pragma once

#include <cstdint>
#include <vector>

#include "violib.h"

namespace vio {

// Shared by a spline and the keys it made, so that a key can be freed before or after its
// spline: the spline pointer goes null when the spline is released, the cell goes with the
// last of them.
struct SplineOwner {
  VioSpline* spline;
  size_t holders;  // live keys, plus one while the spline lives
};

// Per segment (key i to key i+1) the stored floats, kSegmentStride per value of the key.
enum { kSegmentStride = 4 };

}  // namespace vio

struct VioSplineIndex {
  vio::SplineOwner* owner = nullptr;
  VioSplineKey* tail = nullptr;  // add_key's append shortcut (validated before use)
  bool prepared = false;

  // Filled by prepare.
  int count = 0;             // keys in the index
  std::vector<float> times;  // count key times, rising
  // Curve kind and smooth rotations: per segment and value, the cubic ((a u + b) u + c) u + d
  // in the segment's parameter u (0 at key i, 1 at key i+1). Linear rotations: per segment the
  // two unit quaternions, the arc angle and 1 / sin(angle).
  std::vector<float> segments;
  std::vector<uint32_t> buckets;  // bucket k: last key index with time <= start of bucket k
  float bucketOrigin = 0;         // time of bucket 0's start
  float bucketScale = 0;          // buckets per second (0: one bucket)
  std::vector<float> before;      // result before the first key (or for no keys)
  std::vector<float> after;       // result at and after the last key
  bool rotation = false;
  bool slerp = false;         // linear rotation
  bool axisAngle = false;     // rotation results as axis and angle
  std::vector<float> result;  // evaluate's buffer
};

namespace vio {

// Rebuilds the index from the key list. Throws std::bad_alloc when memory runs out.
void BuildSplineIndex(VioSpline* spline);

// Clears the index to the no-keys result (zeros, or no rotation).
void ClearSplineIndex(VioSpline* spline);

}  // namespace vio
