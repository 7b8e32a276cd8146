#include "mandelzoom.h"

#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "morefx/properties.h"

namespace morefx {

namespace P = morefx::props::mandelzoom;

int32_t Mandelzoom::init(FxHostServices*) {
  std::string error;
  ready_ = field_.init(in(P::kLevel), in(P::kXsize), in(P::kYsize), &error);
  if (!ready_) std::printf("mandelzoom: %s; nothing is drawn\n", error.c_str());
  return 1;
}

int32_t Mandelzoom::render(float time, int32_t) {
  if (!ready_) return 0;
  field_.step(in(P::kScale));
  glRotatef(-45, 1, 0, 0);
  glRotatef(time * 10, 0, 0, 1);
  const std::vector<uint32_t>& quads = field_.quads();
  if (!quads.empty()) {
    // One array of coloured vertices and the quads' corner numbers instead of
    // a call per corner; the client arrays are switched off again for the
    // effects that follow.
    glInterleavedArrays(GL_C3F_V3F, 0, field_.vertices().data());
    glDrawElements(GL_QUADS, GLsizei(quads.size()), GL_UNSIGNED_INT, quads.data());
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  return 1;
}

}  // namespace morefx
