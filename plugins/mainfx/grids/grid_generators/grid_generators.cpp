/*
 * Sizes, publishes and fills the grids of four effects that share one base class. The base init
 * asks the subclass for its size inputs, resizes the owned grid, sets the flags and has the
 * subclass publish the record; changed repeats only the reading and resizing. Each render then
 * hands its inputs to a gridnodes function that fills that same record, so init has to come first.
 */
#include "grid_generators.h"

#include "plugins/mainfx/common/grid_nodes.h"
#include "mainfx/properties.h"
#include "libs/formula/formula.h"
#include "plugins/mainfx/common/formula_faults.h"

namespace mainfx {

int32_t GridGenerator::init(FxHostServices* hostServices) {
  host = hostServices;
  int32_t rows = 0, columns = 0;
  readSize(rows, columns);
  grid_.resize(rows, columns, type_);
  grid().flags = flags_;
  publish();
  return 1;
}

void GridGenerator::changed(int32_t kind, uint32_t index) {
  // Both sizes are read again even when one input changed, since resize takes the pair. The output
  // needs no second publish because it holds the record's address, which resizing keeps.
  if (kind != fx::kBindInput || !isSizeInput(index)) return;
  int32_t rows = 0, columns = 0;
  readSize(rows, columns);
  grid_.resize(rows, columns, type_);
}

// The four generators share the size inputs' names and numbers; each reads
// them through its own declarations so that a change to one type's
// definition shows up here.
#define FX_GRID_GENERATOR_SIZE(Class, props)                                \
  void Class::readSize(int32_t& rows, int32_t& columns) const {             \
    rows = in(props::kSegment);                                             \
    columns = in(props::kColumn);                                           \
  }                                                                         \
  bool Class::isSizeInput(uint32_t index) const {                           \
    return index == props::kSegment.index || index == props::kColumn.index; \
  }                                                                         \
  void Class::publish() { out(props::kGrid, &grid()); }

FX_GRID_GENERATOR_SIZE(GridClassic, props::gridclassic)
FX_GRID_GENERATOR_SIZE(GridTwirl, props::gridtwirl)
FX_GRID_GENERATOR_SIZE(GridCustom, props::gridcustom)
FX_GRID_GENERATOR_SIZE(GridRaycast, props::gridraycast)
#undef FX_GRID_GENERATOR_SIZE

int32_t GridClassic::render(float, int32_t) {
  namespace P = props::gridclassic;
  // The values are matched by position, so their order must follow the parameter type's fields.
  // Time comes from the "time" input; render's own time argument is ignored.
  gridnodes::FillClassic(grid(), {in(P::kXfactor1), in(P::kXfactor2), in(P::kYfactor1),
                                  in(P::kYfactor2), in(P::kXdist), in(P::kYdist), in(P::kTime)});
  return 1;
}

int32_t GridTwirl::render(float, int32_t) {
  namespace P = props::gridtwirl;
  gridnodes::FillTwirl(grid(), {in(P::kRadfactor), in(P::kAngfactor), in(P::kXdist), in(P::kYdist),
                                in(P::kTimefactor)});
  return 1;
}

int32_t GridCustom::init(FxHostServices* hostServices) {
  namespace P = props::gridcustom;
  // A refusal returns before the base init, so this call neither sizes nor publishes a grid.
  if (!CheckFormulas(hostServices, {in(P::kXdist), in(P::kYdist)})) return 0;
  return GridGenerator::init(hostServices);
}

int32_t GridCustom::stateReach(FxStateReach* reach) {
  namespace P = props::gridcustom;
  // Nulls are replaced just as in render, so the report covers the texts that render evaluates.
  const char* u = in(P::kXdist);
  const char* v = in(P::kYdist);
  return RandomStateReach({u ? u : P::kXdist.fallback, v ? v : P::kYdist.fallback},
                          formula::GridNameResolver, reach);
}

int32_t GridCustom::render(float time, int32_t) {
  namespace P = props::gridcustom;
  // A text left null by a half-bound effect reads as the declared default.
  const char* u = in(P::kXdist);
  const char* v = in(P::kYdist);
  // Named so that it lives until render returns; an unnamed temporary would be gone before
  // FillCustom runs.
  const FormulaHost scope(host);
  gridnodes::FillCustom(grid(), formulas_, u ? u : P::kXdist.fallback, v ? v : P::kYdist.fallback,
                        time);
  return 1;
}

int32_t GridRaycast::render(float, int32_t) {
  namespace P = props::gridraycast;
  gridnodes::FillRaycast(grid(), {in(P::kNormal), in(P::kDfactor), in(P::kPosition),
                                  in(P::kRotation), in(P::kLightfactor)});
  return 1;
}

}  // namespace mainfx
