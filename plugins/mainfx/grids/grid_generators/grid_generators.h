// The grid generators: "gridclassic" (sine interference), "gridtwirl" (a
// swirl about the centre), "gridcustom" (two formulas per node) and
// "gridraycast" (rays cast onto a plane, with distance shading).
//
// Each owns one grid of `segment` rows and `column` columns (init inputs 0
// and 1), publishes its address as output 0 "grid" at init, and fills every
// node at each render. The node computations are in grid_nodes.h.
#ifndef PLUGINS_MAINFX_GRIDS_GRID_GENERATORS_GRID_GENERATORS_H
#define PLUGINS_MAINFX_GRIDS_GRID_GENERATORS_GRID_GENERATORS_H

#include "plugins/mainfx/common/grid_nodes.h"
#include "plugins/mainfx/common/grid_record.h"
#include "vintra/effectbase.h"

namespace mainfx {

class GridGenerator : public fx::EffectBase {
 public:
  // Allocates the grid for the bound `segment` x `column` (negative sizes
  // give an empty grid; a size too large for memory prints why and gives an
  // empty grid), sets its flags and publishes it. Returns 1.
  int32_t init(FxHostServices* hostServices) override;
  // When `segment` or `column` is re-bound to a value other than the grid's
  // size, the grid is resized (its address stays, its arrays are replaced).
  void changed(int32_t kind, uint32_t index) override;

 protected:
  GridGenerator(const char* type, int32_t flags) : type_(type), flags_(flags) {}
  FxFloatGrid& grid() { return *grid_.record(); }

 private:
  // The current values of the size inputs, and whether `index` is one of them.
  virtual void readSize(int32_t& rows, int32_t& columns) const = 0;
  virtual bool isSizeInput(uint32_t index) const = 0;
  virtual void publish() = 0;

  const char* type_;
  int32_t flags_;
  OwnedGrid grid_;
};

class GridClassic : public GridGenerator {
 public:
  GridClassic() : GridGenerator("gridclassic", FX_GRID_TEXCOORDS) {}
  int32_t render(float time, int32_t unused) override;  // returns 1

 private:
  void readSize(int32_t& rows, int32_t& columns) const override;
  bool isSizeInput(uint32_t index) const override;
  void publish() override;
};

class GridTwirl : public GridGenerator {
 public:
  GridTwirl() : GridGenerator("gridtwirl", FX_GRID_TEXCOORDS) {}
  int32_t render(float time, int32_t unused) override;  // returns 1

 private:
  void readSize(int32_t& rows, int32_t& columns) const override;
  bool isSizeInput(uint32_t index) const override;
  void publish() override;
};

class GridCustom : public GridGenerator {
 public:
  GridCustom() : GridGenerator("gridcustom", FX_GRID_TEXCOORDS) {}
  // Checks the two formulas first when the host takes faults
  // (common/formula_faults.h).
  int32_t init(FxHostServices* hostServices) override;
  // Evaluates "xdist" and "ydist" for every node with t = `time`; a formula
  // that does not parse ends the process ("parse error"), or gives 0 where the
  // host takes the fault. Returns 1.
  int32_t render(float time, int32_t unused) override;
  // Global when a formula calls rand (the shared generator); else the declared none.
  int32_t stateReach(FxStateReach* reach) override;

 private:
  void readSize(int32_t& rows, int32_t& columns) const override;
  bool isSizeInput(uint32_t index) const override;
  void publish() override;

  gridnodes::CustomFormulas formulas_;  // compiled when the texts change
};

class GridRaycast : public GridGenerator {
 public:
  GridRaycast() : GridGenerator("gridraycast", FX_GRID_TEXCOORDS | FX_GRID_COLOURS) {}
  int32_t render(float time, int32_t unused) override;  // returns 1

 private:
  void readSize(int32_t& rows, int32_t& columns) const override;
  bool isSizeInput(uint32_t index) const override;
  void publish() override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_GRIDS_GRID_GENERATORS_GRID_GENERATORS_H
