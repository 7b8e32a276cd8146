// zoom_field.h - the numbers behind the endless zoom, apart from OpenGL.
//
// Escape-time counts are computed on concentric circles around one point of
// the complex plane, each circle 42/43 of the radius of the one before, and
// kept in a ring of 1024 rows of 256 counts. A polar map gives every grid
// vertex a ring index: the circle by the logarithm of its distance from the
// grid centre, the column by its angle. Moving the map one row per frame while
// one new circle is computed makes the picture zoom in by 43/42 per frame.
#ifndef LIBS_ZOOM_ZOOM_FIELD_H
#define LIBS_ZOOM_ZOOM_FIELD_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zoom {

inline constexpr int kColumns = 256;    // points per circle
inline constexpr int kRingRows = 1024;  // circles the ring holds
inline constexpr int kRingSize = kColumns * kRingRows;
inline constexpr int kCosineEntries = 4 * kColumns;
inline constexpr double kCentreRe = 0.23341130100000002;  // the point the zoom approaches
inline constexpr double kCentreIm = -0.529701993;
inline constexpr double kFirstRadius = 2.5;
inline constexpr double kZoomFactor = 42.0 / 43.0;  // ratio of consecutive radii
inline constexpr double kEscapeBound = 4.0;         // squared magnitude of an escaped point

// Limits of the init properties; outside them the effect draws nothing.
inline constexpr int32_t kMaxLevel = 65536;
inline constexpr int32_t kMaxSide = 1024;

using Rgb = std::array<float, 3>;

// The palette of `level` entries: entry 0 black, entry j (1 .. level - 1) the
// colour curve through (20, 77, 204), (200, 150, 60), (160, 32, 32),
// (20, 77, 204), (164, 164, 164) at times 1, level/4, level*2/4, level*3/4,
// level (integer divisions), evaluated at j and scaled by 1/256. Empty for
// level < 1.
std::vector<Rgb> BuildPalette(int32_t level);

// cos(i * 2 pi / columns) for i = 0 .. 4 * columns - 1 into `table`.
void FillCosineTable(double* table, int columns);

// Fills map[y * xsize + x] (xsize * ysize entries) with each vertex's ring
// index relative to the draw row: circle * columns + angle column, 0 where
// that is negative (the outer corners). Returns the largest index / columns:
// the number of circles that must exist before the first frame. Sizes below 1
// fill nothing and return 0.
int32_t BuildPolarMap(int32_t* map, int32_t xsize, int32_t ysize, int columns, double zoomFactor);

// The escape-time count of c = (cre, cim): how many steps z -> z^2 + c, from
// z = 0, keep |z|^2 <= 4 (tested before each step), up to maxIter. A plain
// loop, one point at a time: the reference that ComputeCircle must match.
int32_t EscapeCount(double cre, double cim, int32_t maxIter);

// Stores the escape counts of one circle into `out` (n entries): a count of
// maxIter or more (the point did not escape) as 0; an escaped point's count
// also over its left neighbour out[j - 1] when fewer than three points before
// it did not escape. out[-1] is written only when `hasPrevious` (it is the
// last entry of the row before).
void StoreCircle(int32_t* out, const int32_t* counts, int n, bool hasPrevious, int32_t maxIter);

// Writes the counts of one circle of radius `radius` about (cx, cy) into ring
// row `row` (taken modulo kRingRows), with the counts of points that reach
// maxIter stored as 0. An escaped point's count is also written over its left
// neighbour when fewer than three points before it did not escape; the left
// neighbour of column 0 is the last column of the row before, except for row 0,
// which has none. Points are iterated several at a time in independent lanes.
void ComputeCircle(int32_t* ring, int32_t row, double cx, double cy, double radius,
                   const double* cosine, int32_t maxIter);

// The smoothed count of a ring index: the mean of entries idx - 1 .. idx + 2
// (indices wrapping around the ring), truncated.
inline int32_t SmoothedCount(const int32_t* ring, uint32_t idx) {
  constexpr uint32_t mask = kRingSize - 1;
  const int64_t sum = int64_t(ring[idx & mask]) + ring[(idx + 1) & mask] + ring[(idx - 1) & mask] +
                      ring[(idx + 2) & mask];
  return int32_t(double(sum) * 0.25);
}

// One vertex of the drawn grid, laid out for glInterleavedArrays(GL_C3F_V3F).
struct GridVertex {
  float r, g, b;
  float x, y, z;
};

// The grid's vertices for this frame, row by row (xsize * ysize): vertex
// (x, y) at (2x/xsize - 1, 2y/ysize - 1), height count/level * scale, coloured
// by the palette entry of its smoothed count. `vertices` is resized to
// xsize * ysize (no allocation once it has that capacity); nothing for a size
// below 1 or an empty palette.
void BuildGrid(std::vector<GridVertex>& vertices, const int32_t* ring, const int32_t* map,
               int32_t xsize, int32_t ysize, int32_t drawRow, const std::vector<Rgb>& palette,
               float scale);

// The quads of the grid as vertex numbers: for grid row i = 0 .. ysize - 2
// and column j = 0 .. xsize - 2, the corners (j, i), (j+1, i), (j+1, i+1),
// (j, i+1). Empty for sizes below 2.
std::vector<uint32_t> QuadIndices(int32_t xsize, int32_t ysize);

// The whole zoom: ring, cosine table, polar map, palette and the rows that move
// every frame.
class ZoomField {
 public:
  // Sets everything up for level, xsize and ysize and computes the circles
  // the map needs before the first frame. False, with `error` saying why, for
  // a level outside 1 .. kMaxLevel or a side outside 1 .. kMaxSide; nothing is
  // drawn then.
  bool init(int32_t level, int32_t xsize, int32_t ysize, std::string* error);

  // One frame: computes the next circle, fills vertices() for the current
  // draw row with heights count/level * scale, then moves radius and both
  // rows on by one (rows modulo kRingRows). Does nothing before a successful
  // init.
  void step(float scale);

  // The zoom driven by time rather than by frames: brings the field to the
  // state that `steps` calls of step() after init leave (steps below 1 count
  // as 1), and fills vertices() for it with heights count/level * scale.
  // Steps already taken are kept; going back starts again from init's state;
  // the same count again only refills the vertices. Of a long way forward
  // only the circles the ring still holds are computed: the result is the
  // same, bit for bit, as stepping all the way. Does nothing before a
  // successful init.
  void advanceTo(int64_t steps, float scale);

  // How many steps the field has taken since init.
  int64_t steps() const { return steps_; }

  // The grid drawn as quads() (four vertex numbers each) over vertices().
  const std::vector<GridVertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& quads() const { return quads_; }
  const std::vector<Rgb>& palette() const { return palette_; }
  const std::vector<int32_t>& ring() const { return ring_; }
  const std::vector<int32_t>& polarMap() const { return map_; }
  int32_t depth() const { return depth_; }
  int32_t drawRow() const { return drawRow_; }
  int32_t nextRow() const { return nextRow_; }
  double radius() const { return radius_; }

 private:
  std::vector<int32_t> ring_, map_;
  std::vector<double> cosine_;
  std::vector<Rgb> palette_;
  std::vector<GridVertex> vertices_;
  std::vector<uint32_t> quads_;
  int32_t level_ = 0, xsize_ = 0, ysize_ = 0, depth_ = 0, drawRow_ = 0, nextRow_ = 0;
  double radius_ = kFirstRadius;
  int64_t steps_ = 0;
  bool ready_ = false;

  // Computes init's circles from the first radius on.
  void restart();
  // Moves radius and rows on by `count` circles without computing them.
  void skip(int64_t count);
};

}  // namespace zoom
#endif  // LIBS_ZOOM_ZOOM_FIELD_H
