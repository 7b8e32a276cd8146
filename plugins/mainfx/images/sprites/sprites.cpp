/*
 * Builds a camera-facing quad for each positively weighted point and draws them all in one call.
 * The inputs are checked before any GL state changes; the view axes are then read once and shared
 * by every quad. Corners collect in a member vector that is refilled on each render.
 */
#include "sprites.h"

#include <GL/gl.h>

#include <algorithm>

#include "mainfx/properties.h"
#include "plugins/mainfx/common/sampler.h"
#include "plugins/mainfx/common/vertex_arrays.h"
#include "plugins/mainfx/common/viewaxes.h"
#include "vintra/blendmode.h"

namespace mainfx {

namespace {
namespace P = props::sprites;
}  // namespace

int32_t Sprites::render(float, int32_t) {
  const FxArray* positions = ConnectedArray(in(P::kPositions));
  const FxArray* weights = ConnectedArray(in(P::kWeights));
  if (!positions || !weights) return 0;

  fx::ApplyBlendMode(in(P::kBlendmode), in(P::kColormask), 0.5f);
  glEnable(GL_TEXTURE_2D);
  if (in(P::kDepthtest))
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  GLboolean savedDepthMask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &savedDepthMask);
  if (!in(P::kDepthwrite)) glDepthMask(GL_FALSE);

  glBindTexture(GL_TEXTURE_2D, in(P::kImage));
  const ViewAxes axes = ReadViewAxes();
  const float headSize = in(P::kHeadsize), tailSize = in(P::kTailsize);
  const FxRGBA head = in(P::kHeadcolor);
  const FxRGBA tail = in(P::kTailcolor);
  // Corners C1..C4 = -R - U, R - U, R + U, -R + U with their texture coordinates.
  static const int kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

  // The shorter array sets the limit, so neither is read past its end.
  const int32_t count = std::min(positions->count, weights->count);
  vertices_.clear();  // keeps its room: no allocation once the largest frame has been seen
  for (int32_t i = 0; i < count; ++i) {
    const double w = weights->elements[i];
    // Written as a negation so that a NaN weight is skipped too.
    if (!(w > 0)) continue;
    // With tail size 1, head size 3 and w = 0.25 the edge is 1.5, so half is 0.75. Weights above 1
    // are not clamped and extrapolate beyond the head values.
    const double half = ((1 - w) * tailSize + w * headSize) / 2;
    const float colour[4] = {
        float((1 - w) * tail.r + w * head.r), float((1 - w) * tail.g + w * head.g),
        float((1 - w) * tail.b + w * head.b), float((1 - w) * tail.a + w * head.a)};
    // Three floats per point; the 64-bit index keeps the product from overflowing.
    const float* e = positions->elements + 3 * int64_t(i);
    const fx::Vec3 p{e[0], e[1], e[2]};
    for (const auto& k : kCorners) {
      const fx::Vec3 v = PointOnBillboard(p, axes, k[0] * half, k[1] * half);
      vertices_.push_back({{float(k[0] > 0), float(k[1] > 0)},
                           {colour[0], colour[1], colour[2], colour[3]},
                           {v.x, v.y, v.z}});
    }
  }
  // Taking the address of element 0 needs at least one vertex.
  if (!vertices_.empty()) {
    constexpr int kStride = sizeof(SpriteVertex);
    VertexArrays a;
    a.positions = {vertices_[0].position, 3, kStride};
    a.texcoords = {vertices_[0].texcoord, 2, kStride};
    a.colours = {vertices_[0].colour, 4, kStride};
    DrawVertexArrays(GL_QUADS, a, int64_t(vertices_.size()), 4);
  }
  glDepthMask(savedDepthMask);
  glDisable(GL_TEXTURE_2D);
  return 1;
}

}  // namespace mainfx
