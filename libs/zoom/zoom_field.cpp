#include "zoom_field.h"

#include <algorithm>
#include <cmath>

#include "palette_spline.h"

namespace zoom {

namespace {
constexpr double kPi = 3.141592653589793;
}

std::vector<Rgb> BuildPalette(int32_t level) {
  if (level < 1) return {};
  PaletteSpline spline;
  spline.setKey(1.0f, {20, 77, 204});
  spline.setKey(float(level / 4), {200, 150, 60});
  spline.setKey(float(level * 2 / 4), {160, 32, 32});
  spline.setKey(float(level * 3 / 4), {20, 77, 204});
  spline.setKey(float(level), {164, 164, 164});
  std::vector<Rgb> palette(size_t(level), Rgb{0, 0, 0});
  for (int32_t j = 1; j < level; ++j) {
    const PaletteSpline::Colour c = spline.evaluate(float(j));
    palette[size_t(j)] = {c[0] * 0.00390625f, c[1] * 0.00390625f, c[2] * 0.00390625f};
  }
  return palette;
}

void FillCosineTable(double* table, int columns) {
  for (int i = 0; i < 4 * columns; ++i) table[i] = std::cos(i * 2 * kPi / columns);
}

int32_t BuildPolarMap(int32_t* map, int32_t xsize, int32_t ysize, int columns, double zoomFactor) {
  if (xsize < 1 || ysize < 1) return 0;
  const double d = std::sqrt(double(xsize) * xsize + double(ysize) * ysize) * 0.5;
  const double logZoom = std::log(zoomFactor);
  int32_t largest = 0;
  for (int32_t y = 0; y < ysize; ++y) {
    for (int32_t x = 0; x < xsize; ++x) {
      const double dy = y - ysize * 0.5, dx = x - xsize * 0.5;
      const double r = std::sqrt(dx * dx + dy * dy);
      const double circle = std::floor(std::log((r + 1) / d) / logZoom) * columns;
      const double angle = std::floor((kPi / 2 - std::atan2(dx, dy)) / (2 * kPi) * columns);
      const int32_t index = std::max(int32_t(circle + angle), 0);
      map[size_t(y) * size_t(xsize) + size_t(x)] = index;
      largest = std::max(largest, index);
    }
  }
  return largest / columns;
}

int32_t EscapeCount(double cre, double cim, int32_t maxIter) {
  double a = 0, b = 0;
  int32_t k = 0;
  while (k < maxIter) {
    const double na = a * a - b * b + cre, nb = 2 * a * b + cim;
    if (a * a + b * b > kEscapeBound) break;
    ++k;
    a = na;
    b = nb;
  }
  return k;
}

namespace {

constexpr int kLanes = 16;

// Iterates kLanes points side by side. Every lane runs the same arithmetic as
// EscapeCount; a lane whose point has escaped stops counting for good (its z
// runs on to infinity or NaN unused), which keeps the loop free of branches so
// that the compiler turns it into vector instructions. Whether any lane still
// counts is asked every kSteps iterations only: steps after the last lane has
// escaped add nothing. Built for AVX2 as well where the processor has it.
constexpr int32_t kSteps = 8;

#if defined(__x86_64__)
#define FX_ZOOM_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FX_ZOOM_CLONES  // one build for processors without such variants (the web build)
#endif

FX_ZOOM_CLONES void EscapeLanes(const double* cre, const double* cim, int32_t* out,
                                int32_t maxIter) {
  alignas(64) double a[kLanes] = {}, b[kLanes] = {}, count[kLanes] = {}, counting[kLanes];
  for (int l = 0; l < kLanes; ++l) counting[l] = 1.0;
  for (int32_t it = 0; it < maxIter; it += kSteps) {
    const int32_t steps = std::min(kSteps, maxIter - it);
    for (int32_t s = 0; s < steps; ++s) {
      for (int l = 0; l < kLanes; ++l) {
        const double aa = a[l] * a[l], bb = b[l] * b[l];
        counting[l] = aa + bb <= kEscapeBound ? counting[l] : 0.0;
        count[l] += counting[l];
        const double twoA = 2 * a[l];
        a[l] = aa - bb + cre[l];
        b[l] = twoA * b[l] + cim[l];
      }
    }
    double left = 0;
    for (int l = 0; l < kLanes; ++l) left = std::max(left, counting[l]);
    if (left == 0) break;
  }
  for (int l = 0; l < kLanes; ++l) out[l] = int32_t(count[l]);
}

}  // namespace

void ComputeCircle(int32_t* ring, int32_t row, double cx, double cy, double radius,
                   const double* cosine, int32_t maxIter) {
  constexpr int n = kColumns;
  static_assert(n % kLanes == 0);
  row = ((row % kRingRows) + kRingRows) % kRingRows;
  int32_t* out = ring + size_t(row) * n;

  int32_t counts[n];
  for (int j = 0; j < n; j += kLanes) {
    double cre[kLanes], cim[kLanes];
    for (int l = 0; l < kLanes; ++l) {
      cre[l] = cx + radius * cosine[j + l];
      cim[l] = cy + radius * cosine[n / 4 + j + l];
    }
    EscapeLanes(cre, cim, counts + j, maxIter);
  }

  StoreCircle(out, counts, n, row > 0, maxIter);
}

void StoreCircle(int32_t* out, const int32_t* counts, int n, bool hasPrevious, int32_t maxIter) {
  int run = 0;  // points in a row that did not escape
  for (int j = 0; j < n; ++j) {
    if (counts[j] >= maxIter) {
      out[j] = 0;
      ++run;
      continue;
    }
    out[j] = counts[j];
    if (run <= 2 && (j > 0 || hasPrevious)) out[j - 1] = counts[j];
    run = 0;
  }
}

void BuildGrid(std::vector<GridVertex>& vertices, const int32_t* ring, const int32_t* map,
               int32_t xsize, int32_t ysize, int32_t drawRow, const std::vector<Rgb>& palette,
               float scale) {
  if (xsize < 1 || ysize < 1 || palette.empty()) {
    vertices.clear();
    return;
  }
  const size_t w = size_t(xsize), h = size_t(ysize);
  vertices.resize(w * h);
  const uint32_t base = uint32_t(((drawRow % kRingRows) + kRingRows) % kRingRows) * kColumns;
  const int32_t top = int32_t(palette.size()) - 1;
  const float invLevel = float(1.0 / double(palette.size()));
  GridVertex* v = vertices.data();
  for (size_t y = 0; y < h; ++y) {
    const float py = float(2 * y) / float(ysize) - 1;
    for (size_t x = 0; x < w; ++x, ++v) {
      const int32_t c = std::min(SmoothedCount(ring, uint32_t(map[y * w + x]) + base), top);
      const Rgb& colour = palette[size_t(c)];
      *v = {colour[0], colour[1],
            colour[2], float(2 * x) / float(xsize) - 1,
            py,        float(c) * invLevel * scale};
    }
  }
}

std::vector<uint32_t> QuadIndices(int32_t xsize, int32_t ysize) {
  std::vector<uint32_t> quads;
  if (xsize < 2 || ysize < 2) return quads;
  const uint32_t w = uint32_t(xsize);
  quads.reserve(4 * size_t(xsize - 1) * size_t(ysize - 1));
  for (uint32_t i = 0; i + 1 < uint32_t(ysize); ++i)
    for (uint32_t j = 0; j + 1 < w; ++j)
      quads.insert(quads.end(), {i * w + j, i * w + j + 1, (i + 1) * w + j + 1, (i + 1) * w + j});
  return quads;
}

bool ZoomField::init(int32_t level, int32_t xsize, int32_t ysize, std::string* error) {
  ready_ = false;
  if (level < 1 || level > kMaxLevel) {
    if (error)
      *error = "level " + std::to_string(level) + " is outside 1.." + std::to_string(kMaxLevel);
    return false;
  }
  if (xsize < 1 || xsize > kMaxSide || ysize < 1 || ysize > kMaxSide) {
    if (error)
      *error = "grid " + std::to_string(xsize) + " x " + std::to_string(ysize) + " is outside 1.." +
               std::to_string(kMaxSide) + " a side";
    return false;
  }
  level_ = level;
  xsize_ = xsize;
  ysize_ = ysize;
  cosine_.assign(kCosineEntries, 0.0);
  map_.assign(size_t(xsize) * size_t(ysize), 0);
  palette_ = BuildPalette(level);
  depth_ = BuildPolarMap(map_.data(), xsize, ysize, kColumns, kZoomFactor);
  quads_ = QuadIndices(xsize, ysize);
  FillCosineTable(cosine_.data(), kColumns);
  restart();
  ready_ = true;
  return true;
}

void ZoomField::restart() {
  radius_ = kFirstRadius;
  steps_ = 0;
  ring_.assign(kRingSize, 0);
  drawRow_ = nextRow_ =
      int32_t(std::floor(std::sqrt(double(xsize_) * xsize_ + double(ysize_) * ysize_)));
  for (int32_t i = 0; i < depth_; ++i) {
    ComputeCircle(ring_.data(), nextRow_, kCentreRe, kCentreIm, radius_, cosine_.data(), level_);
    nextRow_ = nextRow_ + 1;
    radius_ *= kZoomFactor;
  }
  // From here on the rows live modulo the ring.
  drawRow_ %= kRingRows;
  nextRow_ %= kRingRows;
}

void ZoomField::skip(int64_t count) {
  // The same multiplications stepping would do, so the radius stays the same
  // bits; once it has run down to zero it stays there.
  for (int64_t i = 0; i < count && radius_ != 0.0; ++i) radius_ *= kZoomFactor;
  drawRow_ = int32_t((drawRow_ + count) % kRingRows);
  nextRow_ = int32_t((nextRow_ + count) % kRingRows);
  steps_ += count;
}

void ZoomField::step(float scale) {
  if (!ready_) return;
  ComputeCircle(ring_.data(), nextRow_, kCentreRe, kCentreIm, radius_, cosine_.data(), level_);
  BuildGrid(vertices_, ring_.data(), map_.data(), xsize_, ysize_, drawRow_, palette_, scale);
  radius_ *= kZoomFactor;
  drawRow_ = (drawRow_ + 1) % kRingRows;
  nextRow_ = (nextRow_ + 1) % kRingRows;
  ++steps_;
}

void ZoomField::advanceTo(int64_t steps, float scale) {
  if (!ready_) return;
  steps = std::max<int64_t>(steps, 1);
  if (steps < steps_) restart();
  if (steps == steps_) {
    // Already there: the picture of the last step with this frame's scale.
    BuildGrid(vertices_, ring_.data(), map_.data(), xsize_, ysize_,
              (drawRow_ + kRingRows - 1) % kRingRows, palette_, scale);
    return;
  }
  // Every circle overwrites a whole ring row (and the last entry of the row
  // before it, which the next circle rewrites), so circles older than the
  // ring's last kRingRows leave no trace: they are skipped, not computed.
  const int64_t circles = steps - steps_;
  if (circles > kRingRows) skip(circles - kRingRows);
  while (steps_ < steps - 1) {
    ComputeCircle(ring_.data(), nextRow_, kCentreRe, kCentreIm, radius_, cosine_.data(), level_);
    radius_ *= kZoomFactor;
    drawRow_ = (drawRow_ + 1) % kRingRows;
    nextRow_ = (nextRow_ + 1) % kRingRows;
    ++steps_;
  }
  step(scale);
}

}  // namespace zoom
