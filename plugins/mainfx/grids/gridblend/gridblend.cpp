/*
 * Checks both inputs before touching its own grid, so a refused render changes nothing; an
 * accepted one sizes, publishes and then fills that grid.
 */
#include "gridblend.h"

#include "plugins/mainfx/common/grid_nodes.h"
#include "mainfx/properties.h"

namespace mainfx {

namespace P = props::gridblend;

int32_t GridBlend::init(FxHostServices* hostServices) {
  host = hostServices;
  out(P::kOutput, nullptr);
  return 1;
}

int32_t GridBlend::render(float, int32_t) {
  const FxFloatGrid* a = in(P::kGridA);
  const FxFloatGrid* b = in(P::kGridB);
  if (!ReadableGrid(a) || !ReadableGrid(b)) return 0;
  if (a->rows != b->rows || a->columns != b->columns) return 0;
  FxFloatGrid& mixed = *grid_.record();
  if (!created_) {
    created_ = true;
    // Set once, by the first accepted render: flags 1 and 3 give 3.
    mixed.flags = (b->flags != a->flags && b->flags > a->flags) ? b->flags : a->flags;
  }
  grid_.resize(a->rows, a->columns, "gridblend");
  out(P::kOutput, &mixed);
  gridnodes::Blend(mixed, *a, *b, in(P::kBlend));
  return 1;
}

}  // namespace mainfx
