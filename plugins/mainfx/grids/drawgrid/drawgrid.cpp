/*
 * Draws the connected grid from two sources: positions and quad indices cached in the object, and
 * texture coordinates and colours read straight from the grid's own arrays at each draw. init
 * empties the cache, and render refills it when the row or column count differs, so the cached
 * size and both arrays must change together.
 */
#include "drawgrid.h"

#include <GL/gl.h>

#include <cstdio>
#include <new>

#include "plugins/mainfx/common/grid_nodes.h"
#include "plugins/mainfx/common/grid_record.h"
#include "mainfx/properties.h"
#include "vintra/blendmode.h"

namespace mainfx {

namespace P = props::drawgrid;

int32_t DrawGrid::init(FxHostServices* hostServices) {
  host = hostServices;
  rows_ = columns_ = 0;
  vertices_.reset();
  indices_.reset();
  return 1;
}

int32_t DrawGrid::render(float, int32_t) {
  const FxFloatGrid* grid = in(P::kGrid);
  if (!ReadableGrid(grid)) return 0;
  const int32_t R = grid->rows, C = grid->columns;

  // Set ahead of the size check, so a grid too small for quads still changes the blend, mask and
  // depth state.
  fx::ApplyBlendMode(in(P::kBlendmode), in(P::kColormask), 0.5f);
  if (in(P::kDepthtest))
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  if (R < 2 || C < 2) return 1;  // no quads

  if (R != rows_ || C != columns_ || !vertices_) {
    vertices_.reset();
    indices_.reset();
    // A zero size marks the cache as empty, so a failed allocation is tried again at the next
    // render.
    rows_ = columns_ = 0;
    const size_t nodes = size_t(R) * size_t(C);
    const size_t quads = size_t(R - 1) * size_t(C - 1);
    vertices_.reset(new (std::nothrow) float[nodes * 3]);
    indices_.reset(new (std::nothrow) uint32_t[quads * 4]);
    if (!vertices_ || !indices_) {
      vertices_.reset();
      indices_.reset();
      std::fprintf(
          stderr, "drawgrid: the mesh of a %d x %d grid does not fit in memory; nothing is drawn\n",
          R, C);
      return 0;
    }
    rows_ = R;
    columns_ = C;
    gridnodes::BuildMesh(R, C, in(P::kWidth), in(P::kHeight), vertices_.get(), indices_.get());
  }

  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, in(P::kImage));
  const FxRGBA color = in(P::kColor);
  glColor4f(color.r, color.g, color.b, color.a);

  const bool colours = (grid->flags & FX_GRID_COLOURS) && grid->colours;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  if (colours) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, grid->colours);
  }
  glTexCoordPointer(2, GL_FLOAT, 0, grid->texcoords);
  glVertexPointer(3, GL_FLOAT, 0, vertices_.get());
  // Four indices per quad: a 3 x 3 grid has 2 x 2 quads and sends 16.
  glDrawElements(GL_QUADS, GLsizei(4 * size_t(R - 1) * size_t(C - 1)), GL_UNSIGNED_INT,
                 indices_.get());
  if (colours) glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  return 1;
}

}  // namespace mainfx
