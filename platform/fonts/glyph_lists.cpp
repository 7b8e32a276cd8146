#include "glyph_lists.h"

#include <GL/gl.h>

#include <cmath>

namespace fxp::fonts {

void EmitGlyph(const GlyphMesh& mesh, float depth) {
  const auto& tri = mesh.triangles;
  if (!tri.empty()) {
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    for (const Point2& p : tri) glVertex3f(p.x, p.y, 0);
    if (depth > 0) {
      glNormal3f(0, 0, -1);
      for (size_t i = 0; i + 2 < tri.size(); i += 3) {  // reversed, to face -z
        glVertex3f(tri[i].x, tri[i].y, -depth);
        glVertex3f(tri[i + 2].x, tri[i + 2].y, -depth);
        glVertex3f(tri[i + 1].x, tri[i + 1].y, -depth);
      }
      // The filled side of each contour is on its left, so the outward
      // normal of an edge points to its right.
      for (const auto& contour : mesh.contours) {
        for (size_t i = 0; i < contour.size(); ++i) {
          const Point2 a = contour[i], b = contour[(i + 1) % contour.size()];
          const float dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
          if (length == 0) continue;
          glNormal3f(dy / length, -dx / length, 0);
          glVertex3f(a.x, a.y, 0);
          glVertex3f(a.x, a.y, -depth);
          glVertex3f(b.x, b.y, -depth);
          glVertex3f(a.x, a.y, 0);
          glVertex3f(b.x, b.y, -depth);
          glVertex3f(b.x, b.y, 0);
        }
      }
    }
    glEnd();
  }
  glTranslatef(mesh.metrics.cellIncX, mesh.metrics.cellIncY, 0);
}

}  // namespace fxp::fonts
