// spline_effects.h - the effects that play keyframed curves over time and publish the current
// value for other effects to take as a source: "spline" (float), "vectorspline" (vector),
// "rgbaspline" (rgba), "vectorsplinehistory" (a vector and the values at later steps) and
// "quaternionspline" (a rotation). They draw nothing.
//
// Keys come from the "data" text once, in init (key text: see libs/curves/key_text.h); "timescale"
// stretches the key times then, and the loop points on every render. On message 264 the first four
// write their keys, interpolation type and loop mode back into their "data", "type" and "loop"
// inputs, so that a curve edited in place (by the spline editor) can be saved with the document.
#ifndef PLUGINS_MAINFX_SPLINES_SPLINE_EFFECTS_SPLINE_EFFECTS_H
#define PLUGINS_MAINFX_SPLINES_SPLINE_EFFECTS_SPLINE_EFFECTS_H

#include <cstdint>
#include <vector>

#include "libs/violib/violib.h"
#include "vintra/effectbase.h"

namespace mainfx {

// The class of "spline", "vectorspline", "rgbaspline" and "vectorsplinehistory". The spline
// editor works on these fields and on the curve directly.
class QSpline : public fx::EffectBase {
 public:
  explicit QSpline(int32_t dimension) : dimension(dimension) {}
  ~QSpline() override;

  // Writes "QSpline init\n"; creates the curve (interpolation from "type"), reads "data" with
  // "timescale" as the time factor ("QSpline got key\n" per key), takes the loop mode from
  // "loop", and writes the largest key time into "loopend" when that is exactly 0 (-1 for a
  // curve without keys). Returns 0 only when the curve cannot be created.
  int32_t init(FxHostServices* hostServices) override;

  // 264: "type" = interpolation type - 1, "loop" = loop mode, "data" = the keys in their written
  // form (through the host's setPropertyText), with the times divided by the timescale again so
  // that the text reads back into the same curve (a timescale of 0 leaves "data" alone). Other
  // codes are ignored.
  void message(int32_t code, int32_t parameter) override;

  float* currentValues = nullptr;  // the curve's buffer after the last evaluation
  int32_t loopMode = 0;            // curves::LoopMode
  int32_t dimension;               // values per key: 1, 3 or 4
  VioSpline* curve = nullptr;      // created in init
  float largestKeyTime = -1;       // after the timescale
  float editorTimeRange = 20.0f;   // the spline editor's visible time span
  float editorValueRange = 20.0f;  // the spline editor's visible value span
  float timescale = 1;             // "timescale", taken in init
  int32_t editorDragAll = 0;       // the spline editor's drag-all setting

 protected:
  // The curve at `time`: looped between loopstart and loopend (both times the timescale) when
  // looping is on, each value multiplied by "scale" in place. Points into the curve's buffer;
  // zeros when there is no curve.
  const float* evaluate(float time);

  // This type's "data" text (the declared default of this type when nothing is bound).
  virtual const char* dataText() const = 0;

 private:
  std::vector<float> noCurve_;  // evaluate's result without a curve
};

class Spline : public QSpline {
 public:
  Spline() : QSpline(1) {}
  // Writes the curve's value to "output". Returns 1.
  int32_t render(float time, int32_t unused) override;

 protected:
  const char* dataText() const override;
};

class VectorSpline : public QSpline {
 public:
  VectorSpline() : QSpline(3) {}
  int32_t render(float time, int32_t unused) override;

 protected:
  const char* dataText() const override;
};

class RgbaSpline : public QSpline {
 public:
  RgbaSpline() : QSpline(4) {}
  int32_t render(float time, int32_t unused) override;

 protected:
  const char* dataText() const override;
};

// Publishes the curve at the render time and at "values" - 1 later times, "step" apart, as the
// vector-array "history" (entry 0 is now, also written to "output"). Each time is looped on its
// own. "values" is taken once, in init: fewer than 1 gives an empty array and no writes; more
// than kMaxHistory is cut to kMaxHistory.
class VectorSplineHistory : public QSpline {
 public:
  static constexpr int32_t kMaxHistory = 1 << 20;

  VectorSplineHistory() : QSpline(3) {}
  int32_t init(FxHostServices* hostServices) override;
  int32_t render(float time, int32_t unused) override;

  int32_t historyCount = 0;
  FxArray* history = &historyHeader_;  // the published value of "history"

 protected:
  const char* dataText() const override;

 private:
  FxArray historyHeader_{0, nullptr};
  std::vector<float> historyElements_;
};

// "quaternionspline": a rotation curve of four values per key (x, y, z, w), smooth through the
// keys and always a unit quaternion before "scale" multiplies it. No progress lines; loop points
// are not scaled; "timescale" is not used.
class QuaternionSpline : public fx::EffectBase {
 public:
  ~QuaternionSpline() override;
  int32_t init(FxHostServices* hostServices) override;
  int32_t render(float time, int32_t unused) override;

  float* currentValues = nullptr;
  int32_t loopMode = 0;
  int32_t dimension = 4;
  VioSpline* curve = nullptr;
};

}  // namespace mainfx

#endif  // PLUGINS_MAINFX_SPLINES_SPLINE_EFFECTS_SPLINE_EFFECTS_H
