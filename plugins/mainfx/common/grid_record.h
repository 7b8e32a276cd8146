// grid_record.h - a grid record owned by the effect that publishes it.
//
// Generators and gridblend keep one OwnedGrid each: the record's address is
// what they publish, and it stays the same for the effect's whole life; only
// the arrays behind it are replaced when the size changes.
#ifndef PLUGINS_MAINFX_COMMON_GRID_RECORD_H
#define PLUGINS_MAINFX_COMMON_GRID_RECORD_H

#include <cstdint>
#include <memory>

#include "vintra/records.h"

namespace mainfx {

class OwnedGrid {
 public:
  OwnedGrid() = default;
  OwnedGrid(const OwnedGrid&) = delete;
  OwnedGrid& operator=(const OwnedGrid&) = delete;

  // Gives the grid `rows` x `columns` nodes, both arrays sized for them and
  // zero-filled; flags are left as they are. Negative sizes count as 0 (no
  // nodes, null arrays). A size over FX_GRID_MAX_NODES, or arrays that cannot
  // be allocated, print "<who>: a grid of R x C nodes ..." on standard error,
  // leave the grid 0 x 0 with null arrays, and return false. Asking for the
  // size the grid already has changes nothing.
  bool resize(int32_t rows, int32_t columns, const char* who);

  FxFloatGrid* record() { return &grid_; }
  const FxFloatGrid& get() const { return grid_; }
  int64_t nodes() const { return int64_t(grid_.rows) * grid_.columns; }

 private:
  FxFloatGrid grid_{0, 0, FX_GRID_TEXCOORDS, nullptr, nullptr};
  std::unique_ptr<float[]> texcoords_;
  std::unique_ptr<float[]> colours_;
};

// True when `grid` can be read: not null, rows and columns not negative, and,
// when it has nodes, texture coordinates present and colours present when
// its flags say they hold data.
bool ReadableGrid(const FxFloatGrid* grid);

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_COMMON_GRID_RECORD_H
