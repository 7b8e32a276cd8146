// "extrudeklegg": lit, reflection-mapped tubes grown by five command texts
// (an axiom and four functions, see libs/turtle/turtle_commands.h) that move a
// turtle and extrude a 16-sided ring at every draw step. The eight variables
// v0..v7 feed the commands, so animating them animates the shape; the whole
// structure is rebuilt every frame.
#ifndef PLUGINS_EXTRAFX_EXTRUDEKLEGG_EXTRUDEKLEGG_H
#define PLUGINS_EXTRAFX_EXTRUDEKLEGG_EXTRUDEKLEGG_H

#include <vector>

#include <GL/gl.h>

#include "libs/turtle/turtle.h"
#include "vintra/effectbase.h"
#include "vintra/stream_buffer.h"

namespace extrafx {

class Extrudeklegg : public fx::EffectBase {
 public:
  // Reads the five command texts once; later changes of the texts are not
  // read again. Returns 1.
  int32_t init(FxHostServices* host) override;

  // Runs the axiom at depth rec and draws every step as the 32 triangles of a
  // strip of 34 vertices joining two rings (normals and positions; texture
  // coordinates come from sphere mapping of map0), drawn in batches of
  // indexed triangles that share the rings between steps. A run that reaches the turtle's limits
  // (250,000 steps, 4,000,000 commands or 65,536 nested calls) stops there, keeps what it drew and
  // says so once on the standard output; so do brackets nested deeper than 32 and variable or list
  // numbers out of range. Returns 1.
  int32_t render(float time, int32_t unused) override;

 private:
  // Gathers the strips of a run and draws them in batches, as triangles over the rings: a ring
  // is stored once (16 vertices of normal and position) and each strip's 32 triangles index
  // the two rings it joins, in the order and winding of the strip the steps describe.
  class StripBatch final : public turtle::SegmentSink {
   public:
    void segment(const turtle::Ring& from, const turtle::Ring& to) override;
    void flush();

   private:
    // Appends a ring's 16 vertices. -> the number of its first vertex.
    uint32_t addRing(const turtle::Ring& ring);

    std::vector<float> vertices_;    // normal and position per vertex, 16 per ring
    std::vector<uint32_t> indices_;  // 96 per strip
    turtle::Ring
        lastRing_{};  // the ring added last, found again when the next strip starts from it
    int64_t lastRingFirst_ = -1;  // its first vertex, -1 when none in this batch
    fx::StreamBuffer vertexBuffer_{GL_ARRAY_BUFFER}, indexBuffer_{GL_ELEMENT_ARRAY_BUFFER};
  };

  void reportOnce(const turtle::RunReport& report);

  turtle::CommandLists lists_;
  turtle::Turtle turtle_;
  StripBatch batch_;
  bool saidLimit_ = false, saidStack_ = false, saidIndex_ = false;
};

}  // namespace extrafx
#endif  // PLUGINS_EXTRAFX_EXTRUDEKLEGG_EXTRUDEKLEGG_H
