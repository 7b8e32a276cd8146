// "mandelzoom": an endless zoom into the Mandelbrot set shown as a coloured
// height field, a grid of quads turned 45 degrees back and spinning slowly.
// Each step computes one new circle of 256 escape-time counts and moves the
// picture in by 43/42 (see libs/zoom/zoom_field.h): one step per frame, or,
// with "rate" above 0, rate steps per second of the effect's time, so that
// the picture at a given time does not depend on the frame rate.
#ifndef PLUGINS_MOREFX_MANDELZOOM_MANDELZOOM_H
#define PLUGINS_MOREFX_MANDELZOOM_MANDELZOOM_H

#include <GL/gl.h>

#include "libs/zoom/zoom_field.h"
#include "vintra/effectbase.h"
#include "vintra/stream_buffer.h"

namespace morefx {

class Mandelzoom : public fx::EffectBase {
 public:
  // Reads level, xsize and ysize and computes the first circles. A level
  // outside 1..65536 or a side outside 1..1024 writes one line saying so to
  // the standard output; the effect then draws nothing. Returns 1.
  int32_t init(FxHostServices* host) override;

  // Takes this frame's step (or, with a rate, the steps due by `time`) and
  // draws the grid: rotated -45 degrees about x and time x 10 degrees about z,
  // heights count/level x scale. Returns 1, or 0 when init refused the sizes.
  int32_t render(float time, int32_t unused) override;

  // With a rate, the picture is the ring of the last circles, each a function of its step: the
  // seconds those circles take (FX_STATE_SECONDS); without one, every frame since the start
  // counts (the declared FX_STATE_UNBOUNDED).
  int32_t stateReach(FxStateReach* reach) override;

 private:
  zoom::ZoomField field_;
  fx::StreamBuffer vertexBuffer_{GL_ARRAY_BUFFER}, indexBuffer_{GL_ELEMENT_ARRAY_BUFFER};
  bool ready_ = false;
};

}  // namespace morefx
#endif  // PLUGINS_MOREFX_MANDELZOOM_MANDELZOOM_H
