// Spline preparation: puts the key list in time order, splits it into runs between steps
// (keys with equal times), and stores per segment what evaluation needs: the cubic of each
// value (linear, Kochanek-Bartels hermite, uniform B-spline), or for rotations the Hermite
// cubic on the sphere or the spherical-linear arc. Also builds the bucket index over time.
//
// The maths runs in double precision and is stored as floats. Segment i joins key i and key
// i+1 with the parameter u = (time - t_i) / (t_{i+1} - t_i).
#include <algorithm>
#include <array>
#include <cmath>

#include "spline_index.h"

namespace {

using Quat = std::array<double, 4>;  // x, y, z, w
using Vec3 = std::array<double, 3>;

Quat Multiply(const Quat& a, const Quat& b) {
  return {a[3] * b[0] + b[3] * a[0] + a[1] * b[2] - a[2] * b[1],
          a[3] * b[1] + b[3] * a[1] + a[2] * b[0] - a[0] * b[2],
          a[3] * b[2] + b[3] * a[2] + a[0] * b[1] - a[1] * b[0],
          a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

Quat Conjugate(const Quat& q) { return {-q[0], -q[1], -q[2], q[3]}; }

double Dot(const Quat& a, const Quat& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// A key's four values as a unit quaternion; a zero (or non-finite) rotation is no rotation.
Quat KeyRotation(const float* v, bool axisAngle) {
  Quat q;
  if (axisAngle) {
    const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (!(len > 0) || !std::isfinite(len) || !std::isfinite(v[3])) return {0, 0, 0, 1};
    const double s = std::sin(v[3] * 0.5) / len;
    q = {v[0] * s, v[1] * s, v[2] * s, std::cos(v[3] * 0.5)};
  } else {
    q = {v[0], v[1], v[2], v[3]};
  }
  const double len = std::sqrt(Dot(q, q));
  if (!(len > 0) || !std::isfinite(len)) return {0, 0, 0, 1};
  for (double& c : q) c /= len;
  return q;
}

// The half-angle rotation vector of a unit quaternion with w >= 0 (the logarithm).
Vec3 Logarithm(const Quat& r) {
  const double s = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  if (s < 1e-12) return {r[0], r[1], r[2]};
  const double k = std::atan2(s, r[3]) / s;
  return {r[0] * k, r[1] * k, r[2] * k};
}

// Kochanek-Bartels weights of the differences before and after a key, for the tangent that
// leaves the key (outgoing) and the one that arrives at it (incoming), with the spacing
// correction for uneven key times.
struct TangentWeights {
  double outPrev, outNext, inPrev, inNext;
};

TangentWeights ComputeTangentWeights(const VioSplineKey& key, double spanPrev, double spanNext) {
  const double t = key.tension, c = key.continuity, b = key.bias;
  const double outScale = 2 * spanNext / (spanPrev + spanNext);
  const double inScale = 2 * spanPrev / (spanPrev + spanNext);
  return {(1 - t) * (1 + c) * (1 + b) / 2 * outScale, (1 - t) * (1 - c) * (1 - b) / 2 * outScale,
          (1 - t) * (1 - c) * (1 + b) / 2 * inScale, (1 - t) * (1 + c) * (1 - b) / 2 * inScale};
}

struct Builder {
  VioSpline* spline;
  VioSplineIndex& index;
  const std::vector<VioSplineKey*>& keys;
  int dim;

  float* segment(int i) { return &index.segments[size_t(i) * dim * vio::kSegmentStride]; }

  double value(int key, int j) const { return keys[key]->values[j]; }

  // Runs of keys with rising times: [first, last] with no equal times inside.
  template <typename Fn>
  void forEachRun(Fn fn) {
    const int n = int(keys.size());
    for (int first = 0; first < n;) {
      int last = first;
      while (last + 1 < n && index.times[last + 1] > index.times[last]) ++last;
      fn(first, last);
      first = last + 1;
    }
  }

  double span(int i) const { return double(index.times[i + 1]) - double(index.times[i]); }

  void storeCubic(int i, int j, double a, double b, double c, double d) {
    float* s = segment(i) + j * vio::kSegmentStride;
    s[0] = float(a);
    s[1] = float(b);
    s[2] = float(c);
    s[3] = float(d);
  }

  void linear(int first, int last) {
    for (int i = first; i < last; ++i)
      for (int j = 0; j < dim; ++j)
        storeCubic(i, j, 0, 0, value(i + 1, j) - value(i, j), value(i, j));
  }

  // The differences before and after key k inside its run; at a run's end the missing one is the
  // mirror image of the other.
  void neighbourSpans(int k, int first, int last, double& spanPrev, double& spanNext) const {
    spanPrev = k > first ? span(k - 1) : span(k);
    spanNext = k < last ? span(k) : span(k - 1);
  }

  void hermite(int first, int last) {
    if (first == last) return;
    std::vector<double> outgoing(size_t(last - first + 1) * dim), incoming(outgoing.size());
    for (int k = first; k <= last; ++k) {
      double spanPrev, spanNext;
      neighbourSpans(k, first, last, spanPrev, spanNext);
      const TangentWeights w = ComputeTangentWeights(*keys[k], spanPrev, spanNext);
      for (int j = 0; j < dim; ++j) {
        const double before =
            k > first ? value(k, j) - value(k - 1, j) : value(k + 1, j) - value(k, j);
        const double after = k < last ? value(k + 1, j) - value(k, j) : before;
        outgoing[size_t(k - first) * dim + j] = w.outPrev * before + w.outNext * after;
        incoming[size_t(k - first) * dim + j] = w.inPrev * before + w.inNext * after;
      }
    }
    for (int i = first; i < last; ++i)
      for (int j = 0; j < dim; ++j) {
        const double p0 = value(i, j), p1 = value(i + 1, j);
        const double m0 = outgoing[size_t(i - first) * dim + j];
        const double m1 = incoming[size_t(i + 1 - first) * dim + j];
        storeCubic(i, j, 2 * p0 - 2 * p1 + m0 + m1, -3 * p0 + 3 * p1 - 2 * m0 - m1, m0, p0);
      }
  }

  // Control point k of a run, with mirrored points one beyond each end.
  double control(int k, int j, int first, int last) const {
    if (k < first) return 2 * value(first, j) - value(first + 1, j);
    if (k > last) return 2 * value(last, j) - value(last - 1, j);
    return value(k, j);
  }

  void bspline(int first, int last) {
    for (int i = first; i < last; ++i)
      for (int j = 0; j < dim; ++j) {
        const double p0 = control(i - 1, j, first, last), p1 = value(i, j), p2 = value(i + 1, j),
                     p3 = control(i + 2, j, first, last);
        storeCubic(i, j, (-p0 + 3 * p1 - 3 * p2 + p3) / 6, (3 * p0 - 6 * p1 + 3 * p2) / 6,
                   (-3 * p0 + 3 * p2) / 6, (p0 + 4 * p1 + p2) / 6);
      }
  }

  // Rotations: unit quaternions, each on the side of the one before.
  std::vector<Quat> rotations() const {
    std::vector<Quat> q(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
      q[k] = KeyRotation(keys[k]->values, index.axisAngle);
      if (k > 0 && Dot(q[k - 1], q[k]) < 0)
        for (double& c : q[k]) c = -c;
    }
    return q;
  }

  void rotationArcs(const std::vector<Quat>& q, int first, int last) {
    for (int i = first; i < last; ++i) {
      float* s = segment(i);
      const double angle = std::acos(std::clamp(Dot(q[i], q[i + 1]), -1.0, 1.0));
      for (int c = 0; c < 4; ++c) {
        s[c] = float(q[i][c]);
        s[4 + c] = float(q[i + 1][c]);
      }
      s[8] = float(angle);
      s[9] = angle > 1e-6 ? float(1 / std::sin(angle)) : 0.0f;
    }
  }

  void rotationCurve(const std::vector<Quat>& q, int first, int last) {
    if (first == last) return;
    std::vector<Quat> outgoing(size_t(last - first + 1)), incoming(outgoing.size());
    for (int k = first; k <= last; ++k) {
      double spanPrev, spanNext;
      neighbourSpans(k, first, last, spanPrev, spanNext);
      const TangentWeights w = ComputeTangentWeights(*keys[k], spanPrev, spanNext);
      const Vec3 after = k < last ? Logarithm(Multiply(Conjugate(q[k]), q[k + 1]))
                                  : Logarithm(Multiply(Conjugate(q[k - 1]), q[k]));
      const Vec3 before = k > first ? Logarithm(Multiply(Conjugate(q[k - 1]), q[k])) : after;
      Quat out{0, 0, 0, 0}, in{0, 0, 0, 0};
      for (int c = 0; c < 3; ++c) {
        out[c] = w.outPrev * before[c] + w.outNext * after[c];
        in[c] = w.inPrev * before[c] + w.inNext * after[c];
      }
      // d/du of q exp(u v) at u = 0 is q v: the tangent on the sphere at the key.
      outgoing[size_t(k - first)] = Multiply(q[k], out);
      incoming[size_t(k - first)] = Multiply(q[k], in);
    }
    for (int i = first; i < last; ++i)
      for (int c = 0; c < 4; ++c) {
        const double p0 = q[i][c], p1 = q[i + 1][c];
        const double m0 = outgoing[size_t(i - first)][c], m1 = incoming[size_t(i + 1 - first)][c];
        storeCubic(i, c, 2 * p0 - 2 * p1 + m0 + m1, -3 * p0 + 3 * p1 - 2 * m0 - m1, m0, p0);
      }
  }

  void buckets() {
    const int n = int(keys.size());
    const double origin = index.times[0];
    const double width = double(index.times[n - 1]) - origin;
    const int count = n;
    index.bucketOrigin = index.times[0];
    index.bucketScale = 0;
    if (width > 0 && std::isfinite(width) && std::isfinite(float(count / width)))
      index.bucketScale = float(count / width);
    const int used = index.bucketScale > 0 ? count : 1;
    index.buckets.assign(size_t(used) + 1, 0);
    int k = 0;
    for (int b = 0; b < used; ++b) {
      const double start = origin + b / double(index.bucketScale > 0 ? index.bucketScale : 1);
      while (k + 1 < n && index.times[k + 1] <= start) ++k;
      index.buckets[b] = uint32_t(k);
    }
    index.buckets[used] = uint32_t(n - 1);
  }
};

}  // namespace

namespace vio {

// Stores the result form of one rotation: a quaternion, or axis and angle.
void StoreRotation(const VioSplineIndex& index, const double q[4], float* out);

void ClearSplineIndex(VioSpline* spline) {
  VioSplineIndex& index = *spline->index;
  const size_t dim = size_t(spline->dimension);
  index.count = 0;
  index.times.clear();
  index.segments.clear();
  index.buckets.clear();
  index.rotation = spline->kind == VIO_SPLINE_ROTATION;
  index.axisAngle = index.rotation && spline->rotationForm == VIO_ROTATION_AXIS_ANGLE;
  index.slerp = index.rotation && spline->type == VIO_SPLINE_LINEAR;
  index.before.assign(dim, 0.0f);
  if (index.rotation) {
    const double none[4] = {0, 0, 0, 1};
    StoreRotation(index, none, index.before.data());
  }
  index.after = index.before;
  index.result.assign(dim, 0.0f);
  index.prepared = true;
}

void BuildSplineIndex(VioSpline* spline) {
  VioSplineIndex& index = *spline->index;
  ClearSplineIndex(spline);

  // The list, put back in time order if times were changed in place. At most one step per
  // live key, so a list made circular by hand cannot hang us.
  std::vector<VioSplineKey*> list;
  size_t steps = index.owner->holders;
  for (VioSplineKey* key = spline->first; key && steps-- > 0; key = key->next) list.push_back(key);
  auto order = [](const VioSplineKey* a, const VioSplineKey* b) {
    const float ta = std::isnan(a->time) ? INFINITY : a->time;
    const float tb = std::isnan(b->time) ? INFINITY : b->time;
    return ta < tb;
  };
  if (!std::is_sorted(list.begin(), list.end(), order)) {
    std::stable_sort(list.begin(), list.end(), order);
    VioSplineKey** place = &spline->first;
    for (VioSplineKey* key : list) {
      *place = key;
      key->link = place;
      place = &key->next;
    }
    *place = nullptr;
  }
  index.tail = list.empty() ? nullptr : list.back();

  // Keys whose time was made NaN or infinite in place are left out of the curve.
  std::vector<VioSplineKey*> keys;
  keys.reserve(list.size());
  for (VioSplineKey* key : list)
    if (std::isfinite(key->time)) keys.push_back(key);
  const int n = int(keys.size());
  if (n == 0) return;

  const int dim = spline->dimension;
  index.count = n;
  index.times.resize(size_t(n));
  for (int k = 0; k < n; ++k) index.times[size_t(k)] = keys[size_t(k)]->time;
  index.segments.assign(size_t(n - 1) * size_t(dim) * kSegmentStride, 0.0f);
  Builder builder{spline, index, keys, dim};

  if (index.rotation) {
    const std::vector<Quat> q = builder.rotations();
    builder.forEachRun([&](int first, int last) {
      if (index.slerp)
        builder.rotationArcs(q, first, last);
      else
        builder.rotationCurve(q, first, last);
    });
    StoreRotation(index, q.front().data(), index.before.data());
    StoreRotation(index, q.back().data(), index.after.data());
  } else {
    builder.forEachRun([&](int first, int last) {
      switch (spline->type) {
        case VIO_SPLINE_LINEAR: builder.linear(first, last); break;
        case VIO_SPLINE_BSPLINE: builder.bspline(first, last); break;
        default: builder.hermite(first, last); break;
      }
    });
    for (int j = 0; j < dim; ++j) {
      index.before[size_t(j)] = keys.front()->values[j];
      index.after[size_t(j)] = keys.back()->values[j];
    }
  }
  builder.buckets();
}

}  // namespace vio
