#include "mandelzoom.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "morefx/properties.h"

namespace morefx {

namespace P = morefx::props::mandelzoom;

int32_t Mandelzoom::init(FxHostServices*) {
  std::string error;
  ready_ = field_.init(in(P::kLevel), in(P::kXsize), in(P::kYsize), &error);
  if (!ready_) std::fprintf(stderr, "mandelzoom: %s; nothing is drawn\n", error.c_str());
  return 1;
}

int32_t Mandelzoom::render(float time, int32_t) {
  if (!ready_) return 0;
  const float rate = in(P::kRate);
  if (rate > 0 && std::isfinite(rate)) {
    // Driven by time: the picture at a time is the same at any frame rate. The step of time 0
    // is the first; the small allowance keeps a frame that lands on a step's time (k / rate,
    // rounded to a float) from falling one step short.
    const double due = std::floor(std::max(0.0, double(time)) * rate + 1e-3);
    field_.advanceTo(int64_t(std::min(due, 1e15)) + 1, in(P::kScale));
  } else {
    field_.step(in(P::kScale));
  }
  glRotatef(-45, 1, 0, 0);
  glRotatef(time * 10, 0, 0, 1);
  const std::vector<uint32_t>& quads = field_.quads();
  if (!quads.empty()) {
    // One array of coloured vertices and the quads' corner numbers instead of
    // a call per corner; the client arrays are switched off again for the
    // effects that follow.
    // Copied into buffer objects, the draw can run on a threaded driver's own thread; the
    // range spares the driver a search of the indices for it.
    const std::vector<zoom::GridVertex>& vertices = field_.vertices();
    fx::DrawInterleavedElements(vertexBuffer_, indexBuffer_, GL_C3F_V3F, vertices.data(),
                                vertices.size() * sizeof(zoom::GridVertex), GL_QUADS, quads.data(),
                                quads.size(), uint32_t(vertices.size() - 1));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  return 1;
}

int32_t Mandelzoom::stateReach(FxStateReach* reach) {
  const float rate = in(P::kRate);
  if (!(rate > 0 && std::isfinite(rate))) return 0;
  *reach = FxStateReach{FX_STATE_SECONDS, double(zoom::kRingRows) / rate + 1.0 / rate, nullptr};
  return 1;
}

}  // namespace morefx
