/*
 * Keys stay sorted on insertion, which lets evaluation find the segment around a time by a forward
 * scan and blend its two end keys with tangents taken from the keys on either side.
 */
#include "palette_spline.h"

#include <algorithm>

namespace zoom {

void PaletteSpline::setKey(float time, const Colour& value) {
  auto at = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const Key& k) { return t < k.time; });
  keys_.insert(at, Key{time, value});
}

namespace {
// d / (d + neighbour), or 0 where both spacings are 0.
double Weight(double d, double neighbour) {
  const double sum = d + neighbour;
  return sum != 0 ? d / sum : 0.0;
}
}  // namespace

PaletteSpline::Colour PaletteSpline::evaluate(float time) const {
  const size_t n = keys_.size();
  if (n == 0) return {0, 0, 0};
  if (n == 1) return keys_[0].value;

  size_t i;
  double u;
  if (time <= keys_[0].time) {
    i = 0;
    u = 0;
  } else if (!(time < keys_[n - 1].time)) {
    // A NaN time also lands here, since it fails both comparisons; u = 1 then yields p1.
    i = n - 2;
    u = 1;
  } else {
    // The branch above guarantees a later key, so the scan stops in range and the divisor below is
    // positive.
    i = 0;
    while (!(time < keys_[i + 1].time)) ++i;  // time_i <= time < time_(i+1)
    u = (double(time) - keys_[i].time) / (double(keys_[i + 1].time) - keys_[i].time);
  }

  auto spacing = [&](size_t k) { return double(keys_[k + 1].time) - double(keys_[k].time); };
  const double d = spacing(i);
  const bool first = i == 0, last = i + 2 == n;
  Colour result;
  for (int c = 0; c < 3; ++c) {
    const double p0 = keys_[i].value[c], p1 = keys_[i + 1].value[c];
    double q = 0, s = 0;
    if (first && last) {
      q = s = p1 - p0;
    } else {
      // Tangents are scaled to this segment's length: spacing 1 beside 3 gives weight 0.25.
      if (!first) q = Weight(d, spacing(i - 1)) * (p1 - keys_[i - 1].value[c]);
      if (!last) s = Weight(d, spacing(i + 1)) * (keys_[i + 2].value[c] - p0);
      // Makes the second derivative zero at the open end; needs s from the line above.
      if (first) q = 1.5 * (p1 - p0) - 0.5 * s;
      if (last) s = 1.5 * (p1 - p0) - 0.5 * q;
    }
    const double u2 = u * u, u3 = u2 * u;
    result[c] = float((u3 - 2 * u2 + u) * q + (2 * u3 - 3 * u2 + 1) * p0 + (3 * u2 - 2 * u3) * p1 +
                      (u3 - u2) * s);
  }
  return result;
}

}  // namespace zoom
