/*
 * Edits the connected list's positions directly, so the output published beforehand also shows the
 * moved vertices; the marker is drawn even when there is no list to move.
 */
#include "geompulse.h"

#include <GL/gl.h>

#include <cmath>

#include "mainfx/properties.h"

namespace mainfx {

namespace P = mainfx::props::geompulse;

int32_t GeomPulse::render(float, int32_t) {
  FxGeomList* list = in(P::kFacelist);
  out(P::kOutput, list);
  const FxVector centre = in(P::kPosition);
  if (list && list->count > 0 && list->positions) {
    const double threshold = in(P::kThreshold), force = in(P::kForce),
                 distfactor = in(P::kDistfactor);
    const double push = threshold * force;
    float* p = list->positions;
    for (int64_t i = 0, n = int64_t(list->count) * 3; i < n; ++i, p += 3) {
      const double dx = p[0] - centre.x, dy = p[1] - centre.y, dz = p[2] - centre.z;
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (!(r < threshold)) continue;  // also skips NaN
      const double divisor = distfactor * r;
      if (r == 0 || divisor == 0) continue;
      // The shift's length is push / divisor, so it grows as r shrinks: threshold 2, force 1,
      // distfactor 4 and r 0.5 give push 2, divisor 2 and k 2, which moves the vertex 1 unit.
      const double k = push / divisor / r;  // unit direction times the push
      p[0] = float(p[0] + dx * k);
      p[1] = float(p[1] + dy * k);
      p[2] = float(p[2] + dz * k);
    }
  }
  glPointSize(5.0f);
  glDisable(GL_LIGHTING);
  glBegin(GL_POINTS);
  glColor3f(1, 1, 1);
  glVertex3f(centre.x, centre.y, centre.z);
  glEnd();
  glEnable(GL_LIGHTING);
  return 1;
}

}  // namespace mainfx
