#include "extrudeklegg.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "extrafx/properties.h"
#include "platform/window/gl_procs.h"
#include "vintra/engine_notes.h"
#include "vintra/sphere_map.h"
#include "vintra/stream_buffer.h"

namespace extrafx {

namespace P = extrafx::props::extrudeklegg;

namespace {
constexpr size_t kRing = turtle::kRingPoints;
constexpr size_t kStripTriangles = 2 * kRing;  // the last two close the tube
constexpr size_t kStripsPerBatch = 2048;
}  // namespace

int32_t Extrudeklegg::init(FxHostServices*) {
  const char* texts[turtle::kLists] = {in(P::kAxiom), in(P::kFunc1), in(P::kFunc2), in(P::kFunc3),
                                       in(P::kFunc4)};
  for (size_t i = 0; i < turtle::kLists; ++i) {
    lists_[i].clear();  // a second init reads the texts afresh
    turtle::ParseCommands(texts[i], lists_[i]);
  }
  return 1;
}

uint32_t Extrudeklegg::StripBatch::addRing(const turtle::Ring& ring) {
  const uint32_t first = uint32_t(vertices_.size() / 6);
  for (size_t k = 0; k < kRing; ++k) {
    const turtle::Point& n = ring.normals[k];
    const turtle::Point& p = ring.points[k];
    vertices_.insert(vertices_.end(), {n.x, n.y, n.z, p.x, p.y, p.z});
  }
  lastRing_ = ring;
  lastRingFirst_ = first;
  return first;
}

void Extrudeklegg::StripBatch::segment(const turtle::Ring& from, const turtle::Ring& to) {
  // A step mostly starts from the ring the step before ended on; after a "]" it starts from a
  // ring restored from the stack, which is stored again. Equal bits draw the same vertices.
  const bool sameRing = lastRingFirst_ >= 0 && std::memcmp(&from, &lastRing_, sizeof from) == 0;
  const uint32_t old = sameRing ? uint32_t(lastRingFirst_) : addRing(from);
  const uint32_t fresh = addRing(to);
  // The strip's vertices alternate new and old ring points, 0 to 15 and 0 again; triangle i of
  // a strip joins its vertices i, i + 1, i + 2, every odd one turned as a strip turns it.
  auto stripVertex = [&](size_t i) {
    const uint32_t k = uint32_t((i / 2) % kRing);
    return (i % 2 ? old : fresh) + k;
  };
  for (size_t i = 0; i < kStripTriangles; ++i) {
    if (i % 2)
      indices_.insert(indices_.end(), {stripVertex(i + 1), stripVertex(i), stripVertex(i + 2)});
    else
      indices_.insert(indices_.end(), {stripVertex(i), stripVertex(i + 1), stripVertex(i + 2)});
  }
  if (indices_.size() >= kStripsPerBatch * kStripTriangles * 3) flush();
}

void Extrudeklegg::StripBatch::flush() {
  if (!indices_.empty()) {
    const GLuint last = GLuint(vertices_.size() / 6 - 1);
    // Copied into buffer objects, the draw can run on a threaded driver's own thread.
    fx::DrawInterleavedElements(vertexBuffer_, indexBuffer_, GL_N3F_V3F, vertices_.data(),
                                vertices_.size() * sizeof(float), GL_TRIANGLES, indices_.data(),
                                indices_.size(), last);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The current normal is the strip's last one, as after sending the vertices one by one.
    glNormal3fv(vertices_.data() + 6 * size_t(indices_.back()));
  }
  vertices_.clear();
  indices_.clear();
  lastRingFirst_ = -1;
}

int32_t Extrudeklegg::render(float, int32_t) {
  const std::array<float, turtle::kVariables> variables = {in(P::kV0), in(P::kV1), in(P::kV2),
                                                           in(P::kV3), in(P::kV4), in(P::kV5),
                                                           in(P::kV6), in(P::kV7)};

  if (fxp_gl_extension("GL_EXT_separate_specular_color"))
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  const GLfloat white[4] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT, GL_SPECULAR, white);
  glMaterialf(GL_FRONT, GL_SHININESS, 20);
  glBindTexture(GL_TEXTURE_2D, in(P::kMap0));
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  fx::EnableSphereMapping();

  const FxVector position = in(P::kPosition), rot = in(P::kRot);
  glTranslatef(position.x, position.y, position.z);
  glRotatef(rot.x, 1, 0, 0);
  glRotatef(rot.y, 0, 1, 0);
  glRotatef(rot.z, 0, 0, 1);

  const turtle::RunReport report = turtle_.run(lists_, variables, in(P::kRec), batch_);
  batch_.flush();
  reportOnce(report);
  return 1;
}

void Extrudeklegg::reportOnce(const turtle::RunReport& report) {
  // Run by the engine, the messages name the element and its document line.
  const char* where = *fx::RunningElement() ? fx::RunningElementPrefix() : "extrudeklegg: ";
  if (report.limitReached && !saidLimit_) {
    saidLimit_ = true;
    const turtle::Limits limits;
    std::fprintf(stderr,
                 "%sthe commands grow past the limit (%lld draw steps, %lld commands or "
                 "%d nested calls a frame); drawing stops there\n",
                 where, static_cast<long long>(limits.segments),
                 static_cast<long long>(limits.commands), static_cast<int>(limits.nesting));
  }
  if ((report.stackOverflow || report.stackUnderflow) && !saidStack_) {
    saidStack_ = true;
    std::fprintf(stderr,
                 "%sbrackets do not pair up within 32 levels; an extra '[' saves "
                 "nothing and an extra ']' restores nothing\n",
                 where);
  }
  if (report.badIndex && !saidIndex_) {
    saidIndex_ = true;
    std::fprintf(stderr,
                 "%sa variable number outside 0..7 or a list number outside 0..4; "
                 "those commands do nothing\n",
                 where);
  }
}

}  // namespace extrafx
