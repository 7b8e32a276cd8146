/*
 * Plays keyframed curves: init turns the "data" text into a curve, each render evaluates that
 * curve at a time and publishes the result, and message 264 turns the curve back into text and
 * input values. QSpline holds the common work, while its subclasses supply the number of values
 * per key, their own "data" text and the copy into a typed output. Because QSpline reads the
 * inputs of four types through one set of numbers, static assertions tie those numbers together.
 * QuaternionSpline follows the same path on its own, without the timescale and without a
 * write-back.
 */
#include "spline_effects.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "libs/curves/key_text.h"
#include "libs/curves/loop_time.h"
#include "libs/curves/message_place.h"
#include "mainfx/properties.h"
#include "vintra/debug.h"
#include "vintra/engine_notes.h"

namespace mainfx {

namespace P = props::spline;
namespace PV = props::vectorspline;
namespace PR = props::rgbaspline;
namespace PH = props::vectorsplinehistory;
namespace PQ = props::quaternionspline;
using curves::kLoopNone, curves::kLoopPingPong, curves::kLoopRestart;
using curves::MapLoopTime, curves::ReadKeyText, curves::WriteKeyText;

namespace {

// Messages about key texts and shape descriptions name the element and its document line.
const bool kCurveMessagesPlaced = (curves::SetMessagePlace(fx::RunningElementPrefix), true);

// The four QSpline types read their common inputs through the "spline" numbers.
template <typename A, typename B>
constexpr bool sameNumber(const A& a, const B& b) {
  return a.index == b.index;
}
// QSpline reads through P for each of its subclasses, so an input declared at a different number
// would make it read another property. The assertion stops the build instead.
#define SAME_INPUTS(Q)                                                                        \
  static_assert(sameNumber(P::kType, Q::kType) && sameNumber(P::kLoop, Q::kLoop) &&           \
                sameNumber(P::kData, Q::kData) && sameNumber(P::kLoopstart, Q::kLoopstart) && \
                sameNumber(P::kLoopend, Q::kLoopend) && sameNumber(P::kScale, Q::kScale) &&   \
                sameNumber(P::kTimescale, Q::kTimescale));
SAME_INPUTS(PV)
SAME_INPUTS(PR)
SAME_INPUTS(PH)
#undef SAME_INPUTS

int32_t LoopModeOf(int32_t loopInput) {
  // An unknown loop number counts as no looping, so evaluation passes MapLoopTime one of the two
  // real modes.
  return loopInput == kLoopRestart || loopInput == kLoopPingPong ? loopInput : kLoopNone;
}

}  // namespace

QSpline::~QSpline() { vio_spline_release(curve); }

int32_t QSpline::init(FxHostServices* hostServices) {
  host = hostServices;
  fx::DebugPrint("QSpline init\n");
  vio_spline_release(curve);  // a second init starts over
  // This pointed into the buffer of the curve just released.
  currentValues = nullptr;
  curve = vio_spline_create(VIO_SPLINE_CURVE, dimension);
  if (!curve) return 0;
  // Numbers other than 0 and 2 select Hermite, so 1 and an unknown 7 behave alike. The write-back
  // in message is the inverse of this mapping.
  switch (in(P::kType)) {
    case 0: curve->type = VIO_SPLINE_LINEAR; break;
    case 2: curve->type = VIO_SPLINE_BSPLINE; break;
    default: curve->type = VIO_SPLINE_HERMITE; break;
  }
  // Kept from init on, so that evaluate and message use the factor the keys were read with even if
  // the input changes later.
  timescale = in(P::kTimescale);
  // A key text that does not read as written is refused, so that no key goes missing unseen.
  if (std::string problem; !curves::CheckKeyText(dataText(), dimension, problem)) {
    fx::NoteInitFailure(("key text: " + problem).c_str());
    return 0;
  }
  largestKeyTime = ReadKeyText(dataText(), curve, timescale, true);
  loopMode = LoopModeOf(in(P::kLoop));
  // This changes the bound input itself; evaluate reads it from there, and a later init keeps
  // whatever nonzero value it finds.
  if (float* loopEnd = inputValue(P::kLoopend); loopEnd && *loopEnd == 0) *loopEnd = largestKeyTime;
  return 1;
}

const float* QSpline::evaluate(float time) {
  if (!curve) {
    // Sized to the dimension, so the render methods can index every component here too.
    noCurve_.assign(size_t(dimension), 0.0f);
    return noCurve_.data();
  }
  if (loopMode != kLoopNone)
    time = MapLoopTime(time, loopMode, in(P::kLoopstart)*timescale, in(P::kLoopend)*timescale);
  currentValues = vio_spline_evaluate(curve, time);
  const float scale = in(P::kScale);
  // Scaling in place relies on the evaluation above filling the buffer afresh; otherwise the scale
  // would build up from call to call.
  for (int32_t j = 0; j < dimension; ++j) currentValues[j] *= scale;
  return currentValues;
}

void QSpline::message(int32_t code, int32_t) {
  if (code != FX_MESSAGE_SPLINE_WRITE_BACK || !curve) return;
  // A B-spline goes back as 2; a type outside the known range goes back as 1, the Hermite number.
  if (int32_t* type = inputValue(P::kType))
    *type =
        curve->type >= VIO_SPLINE_LINEAR && curve->type <= VIO_SPLINE_BSPLINE ? curve->type - 1 : 1;
  if (int32_t* loop = inputValue(P::kLoop)) *loop = loopMode;
  // The key times go back as the author wrote them, before the timescale that init applied; a
  // timescale of 0 (or not a number) cannot be undone, and the author's text stays as it is.
  FxPropertyRecord* data = input(P::kData.index);
  const bool undoable = std::isfinite(timescale) && timescale != 0;
  if (data && host && host->setPropertyText && undoable) {
    const std::string text = WriteKeyText(curve, timescale);
    host->setPropertyText(host, data, text.c_str());
  }
}

int32_t Spline::render(float time, int32_t) {
  out(P::kOutput, evaluate(time)[0]);
  return 1;
}
const char* Spline::dataText() const { return in(P::kData); }

int32_t VectorSpline::render(float time, int32_t) {
  const float* v = evaluate(time);
  out(PV::kOutput, FxVector{v[0], v[1], v[2]});
  return 1;
}
const char* VectorSpline::dataText() const { return in(PV::kData); }

int32_t RgbaSpline::render(float time, int32_t) {
  const float* v = evaluate(time);
  out(PR::kOutput, FxRGBA{v[0], v[1], v[2], v[3]});
  return 1;
}
const char* RgbaSpline::dataText() const { return in(PR::kData); }

int32_t VectorSplineHistory::init(FxHostServices* hostServices) {
  const int32_t n = in(PH::kValues);
  // Sizes the array for all later renders: 3 values make 9 floats, and -3 makes an empty array.
  historyCount = n < 0 ? 0 : (n > kMaxHistory ? kMaxHistory : n);
  historyElements_.assign(size_t(historyCount) * 3, 0.0f);
  // Set after the assign, which can move the elements to new storage.
  historyHeader_ = {historyCount, historyElements_.data()};
  out(PH::kHistory, history);
  return QSpline::init(hostServices);
}

int32_t VectorSplineHistory::render(float time, int32_t) {
  const float step = in(PH::kStep);
  for (int32_t i = 0; i < historyCount; ++i) {
    // With time 1 and step 2 the entries are taken at 1, 3 and 5; a negative step looks back in
    // time.
    const float* v = evaluate(float(i) * step + time);
    if (i == 0) out(PH::kOutput, FxVector{v[0], v[1], v[2]});
    // Copied at once, because the next evaluate reuses the same buffer.
    std::memcpy(&historyElements_[size_t(i) * 3], v, 3 * sizeof(float));
  }
  return 1;
}
const char* VectorSplineHistory::dataText() const { return in(PH::kData); }

QuaternionSpline::~QuaternionSpline() { vio_spline_release(curve); }

int32_t QuaternionSpline::init(FxHostServices* hostServices) {
  host = hostServices;
  vio_spline_release(curve);
  currentValues = nullptr;
  curve = vio_spline_create(VIO_SPLINE_ROTATION, 4);
  if (!curve) return 0;
  if (std::string problem; !curves::CheckKeyText(in(PQ::kData), 4, problem)) {
    fx::NoteInitFailure(("key text: " + problem).c_str());
    return 0;
  }
  // The factor 1 keeps the key times as written, which is why render passes the loop points
  // unscaled as well.
  const float largest = ReadKeyText(in(PQ::kData), curve, 1, false);
  loopMode = LoopModeOf(in(PQ::kLoop));
  if (float* loopEnd = inputValue(PQ::kLoopend); loopEnd && *loopEnd == 0) *loopEnd = largest;
  return 1;
}

int32_t QuaternionSpline::render(float time, int32_t) {
  // Unlike QSpline, which publishes zeros, this leaves "output" untouched and reports 0.
  if (!curve) return 0;
  if (loopMode != kLoopNone)
    time = MapLoopTime(time, loopMode, in(PQ::kLoopstart), in(PQ::kLoopend));
  currentValues = vio_spline_evaluate(curve, time);
  const float scale = in(PQ::kScale);
  for (int c = 0; c < 4; ++c) currentValues[c] *= scale;
  out(PQ::kOutput,
      FxQuaternion{{currentValues[0], currentValues[1], currentValues[2], currentValues[3]}});
  return 1;
}

}  // namespace mainfx
