// Fuzz target: curve texts. The first byte picks the dimension, the type, the time factor and the
// loop mode; the rest is read as an effect key text and as a shape description, the curves are
// evaluated and sampled around their keys, and the written form (plain, and with the time factor)
// is read back and compared. Give it inputs long enough for key lists out of time order
// (-max_len=65536; the seed shuffled.txt holds 500 keys in random order).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "libs/curves/key_text.h"
#include "libs/curves/loop_time.h"
#include "libs/curves/shape_spline.h"
#include "libs/violib/violib.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_curves: %s\n", what);
    std::abort();
  }
}

void Probe(VioSpline* s, float around) {
  const float times[] = {around - 1, around, around + 0.5f, around + 1e6f, -1e30f, NAN, INFINITY};
  for (float t : times) {
    const float* v = vio_spline_evaluate(s, t);
    Check(v != nullptr, "evaluate returned null");
    if (s->kind == VIO_SPLINE_ROTATION && std::isfinite(v[0] + v[1] + v[2] + v[3]))
      Check(std::fabs(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3] - 1) < 1e-3f,
            "rotation not unit");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const int kDimensions[] = {1, 3, 4, 4};
  const uint8_t control = data[0];
  const int dimension = kDimensions[control & 3];
  const bool rotation = (control & 3) == 3;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);  // cut at a 0 byte

  VioSpline* s = vio_spline_create(rotation ? VIO_SPLINE_ROTATION : VIO_SPLINE_CURVE, dimension);
  s->type = 1 + (control >> 2) % 3;
  const float factor = (control & 0x20) ? 2.0f : 1.0f;
  const float largest = curves::ReadKeyText(text.c_str(), s, factor, false);
  Probe(s, largest);
  const float looped = curves::MapLoopTime(largest * 3 + 1, (control >> 6) % 3, 0, largest);
  vio_spline_evaluate(s, looped);

  // The written form reads back into the same keys.
  const std::string written = curves::WriteKeyText(s);
  VioSpline* back = vio_spline_create(s->kind, dimension);
  curves::ReadKeyText(written.c_str(), back, 1, false);
  Check(curves::WriteKeyText(back) == written, "written form does not read back");
  vio_spline_release(back);

  // Written with its time factor (as a save writes a timescaled curve), the text settles at once:
  // read back with that factor and written again, it does not change.
  const std::string authored = curves::WriteKeyText(s, factor);
  VioSpline* reread = vio_spline_create(s->kind, dimension);
  curves::ReadKeyText(authored.c_str(), reread, factor, false);
  const std::string again = curves::WriteKeyText(reread, factor);
  VioSpline* third = vio_spline_create(s->kind, dimension);
  curves::ReadKeyText(again.c_str(), third, factor, false);
  Check(curves::WriteKeyText(third, factor) == again, "a timescaled written form keeps changing");
  vio_spline_release(third);
  vio_spline_release(reread);
  vio_spline_release(s);

  curves::ShapeSpline shape(text.c_str(), dimension);
  float out[4];
  for (float t : {shape.loopStart - 1, shape.loopEnd, shape.loopEnd * 2 + 1, shape.largestKeyTime})
    shape.sample(t, out);
  return 0;
}
