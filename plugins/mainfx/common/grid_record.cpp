/*
 * Sizes the two float arrays behind a grid record and checks records handed in from elsewhere. A
 * resize drops the old arrays first and fills in the record last, so a failure at any point leaves
 * a 0 x 0 grid with null pointers.
 */
#include "grid_record.h"

#include <cstdio>
#include <new>

namespace mainfx {

bool OwnedGrid::resize(int32_t rows, int32_t columns, const char* who) {
  if (rows < 0) rows = 0;
  if (columns < 0) columns = 0;
  // After a failed resize the grid is 0 x 0, so asking for the same nonzero size again makes a new
  // attempt.
  if (rows == grid_.rows && columns == grid_.columns && (rows == 0 || columns == 0 || texcoords_))
    return true;
  // Widened before multiplying: 65536 x 65536 would overflow 32 bits and slip past the limit
  // check.
  const int64_t nodes = int64_t(rows) * columns;
  texcoords_.reset();
  colours_.reset();
  grid_.rows = grid_.columns = 0;
  grid_.texcoords = grid_.colours = nullptr;
  if (nodes == 0) {
    grid_.rows = rows;
    grid_.columns = columns;
    return true;
  }
  if (nodes > FX_GRID_MAX_NODES) {
    std::fprintf(
        stderr,
        "%s: a grid of %d x %d nodes is larger than the limit of %d nodes; the grid is left empty\n",
        who, rows, columns, FX_GRID_MAX_NODES);
    return false;
  }
  texcoords_.reset(new (std::nothrow) float[size_t(nodes) * 2]());
  colours_.reset(new (std::nothrow) float[size_t(nodes) * 3]());
  if (!texcoords_ || !colours_) {
    texcoords_.reset();
    colours_.reset();
    std::fprintf(stderr,
                 "%s: a grid of %d x %d nodes does not fit in memory; the grid is left empty\n",
                 who, rows, columns);
    return false;
  }
  grid_.rows = rows;
  grid_.columns = columns;
  grid_.texcoords = texcoords_.get();
  grid_.colours = colours_.get();
  return true;
}

bool ReadableGrid(const FxFloatGrid* grid) {
  if (!grid || grid->rows < 0 || grid->columns < 0) return false;
  if (grid->rows == 0 || grid->columns == 0) return true;
  return grid->texcoords && (!(grid->flags & FX_GRID_COLOURS) || grid->colours);
}

}  // namespace mainfx
