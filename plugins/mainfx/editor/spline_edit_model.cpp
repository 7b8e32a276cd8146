// The curve editor's state and actions; see spline_edit_model.h.
#include "spline_edit_model.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <numeric>

#include "libs/violib/violib.h"
#include "mainfx/properties.h"

namespace mainfx::editor {

namespace P =
    mainfx::props::spline;  // loopstart and loopend have the same numbers in all three types

namespace {

// The drawn curve is 49 segments between these 50 evaluations; fitValueRange derives its denser
// sampling from the same number.
constexpr int kCurveSamples = 50;
constexpr float kSampleStep =
    0.020408163f;  // 1/49: samples 0 and 49 fall on 0 and the largest key time
constexpr double kLabelFontSize = 11.0;  // pixels: an 8-point face at 96 dots per inch

// Rounds toward zero, so 2.7 gives 2 and -2.7 gives -2. The value has to fit an int.
int Trunc(double v) { return static_cast<int>(v); }

// Both ranges are divisors in computeScales, so 0, negative numbers, infinity and NaN are refused
// before they reach the scales.
bool UsableRange(float r) { return std::isfinite(r) && r > 0; }

void SetColour(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// A one-pixel line through the centres of the pixels at both ends.
void Line(cairo_t* cr, int x0, int y0, int x1, int y1) {
  // Cairo centres a stroke on its coordinates. The half pixel makes a line of width 1 cover one
  // pixel column or row instead of straddling two.
  cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
  cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
  cairo_stroke(cr);
}

// Draws `text` with its top left corner at (x, y); returns its width.
double Label(cairo_t* cr, int x, int y, const char* text) {
  // cairo_show_text starts at the baseline, so the font's ascent is added to y to hang the text
  // from its top edge.
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text, &extents);
  cairo_move_to(cr, x, y + font.ascent);
  cairo_show_text(cr, text);
  // Showing text leaves a current point behind; dropping it keeps it out of the next path.
  cairo_new_path(cr);
  // The advance, not the inked width; draw makes the left margin from it.
  return extents.x_advance;
}

// "%2.2f" in the C locale, whatever locale the host set; -0 reads "0.00".
std::string Format2(float v) {
  // Enough for any finite float: the largest has 39 digits before the point, and sign, point and
  // two decimals make 43 characters.
  char text[64];
  // Adding +0.0 turns -0 into +0. The value grid's centre line needs it, since its lower label is
  // computed as -0 times the step.
  const auto r = std::to_chars(text, text + sizeof text, static_cast<double>(v) + 0.0,
                               std::chars_format::fixed, 2);
  return std::string(text, r.ptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

void SplineEditModel::load(QSpline* effect) {
  effect_ = effect;
  keys_.clear();
  VioSpline* curve = effect->curve;
  // EditKey holds 16 values, and every copy loop here runs to dimension_, so the clamp keeps those
  // loops inside the array.
  dimension_ = std::clamp<int32_t>(curve ? curve->dimension : effect->dimension, 1, 16);
  loopStart_ = effect->in(P::kLoopstart);
  loopEnd_ = effect->in(P::kLoopend);
  loopMode_ = effect->loopMode;
  for (const VioSplineKey* k = curve ? curve->first : nullptr; k; k = k->next) {
    EditKey e;
    e.dimension = dimension_;
    e.time = k->time;
    std::copy(k->values, k->values + dimension_, e.values.begin());
    e.tension = k->tension;
    e.bias = k->bias;
    e.continuity = k->continuity;
    keys_.push_back(e);
  }
  // Two selections are kept: selectedKey_ is the framed key that drags and deletions act on,
  // barKey_ the one the knot fields act on. A click sets both, but a deletion always clears the
  // bar's.
  selectedKey_ = -1;
  barKey_ = -1;
  selectedComponent_ = 0;
  dragging_ = false;
  horizontalLines_ = verticalLines_ = 10;
  handleHalf_ = 3;
  addPending_ = false;
  // An effect whose stored range is unusable, 0 for instance, opens with a span of 20.
  timeRange_ = UsableRange(effect->editorTimeRange) ? effect->editorTimeRange : 20.0f;
  valueRange_ = UsableRange(effect->editorValueRange) ? effect->editorValueRange : 20.0f;
  dragAll_ = effect->editorDragAll != 0;
  interpolation_ = curve ? curve->type : VIO_SPLINE_HERMITE;
}

// Only the view settings go back here; keys, loop points, loop mode and type reach the effect
// through applyEdits.
void SplineEditModel::storeViewSettings() const {
  if (!effect_) return;
  effect_->editorTimeRange = timeRange_;
  effect_->editorValueRange = valueRange_;
  effect_->editorDragAll = dragAll_ ? 1 : 0;
}

// A mode other than 1 or 2 reads "None".
const char* SplineEditModel::loopModeText(int32_t mode) {
  return mode == 1 ? "Restart" : mode == 2 ? "PingPong" : "None";
}

// A type other than 1 or 3 reads "Hermite".
const char* SplineEditModel::typeText(int32_t type) {
  return type == 1 ? "Linear" : type == 3 ? "BSpline" : "Hermite";
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

void SplineEditModel::computeScales(const PlotRect& plot) {
  // With a plot 200 high and a value range of 20, sy_ is -10: value 3 lies 30 pixels above the
  // centre. With width 430, margin 30 and time range 20, sx_ is 20. The margin must be final
  // before this runs.
  sy_ = -(static_cast<float>(plot.height()) / valueRange_);
  sx_ = (static_cast<float>(plot.width()) - margin_) / timeRange_;
}

// The product is truncated before the margin is added, so the handle stays on the column that
// press computes without the margin. With sx_ 20, time 1.53 and margin 24.7: 30.6 becomes 30, and
// 54.7 becomes 54.
int SplineEditModel::handleX(const EditKey& k) const {
  return Trunc(static_cast<float>(Trunc(sx_ * k.time)) + margin_);
}

// With height 200, top 24 and sy_ -10 the centre is row 124, and value 3 lands on row 94.
int SplineEditModel::handleY(float value, const PlotRect& plot) const {
  return Trunc(sy_ * value + static_cast<float>(plot.height() / 2 + plot.top));
}

// Without a curve, or when the evaluation gives null, the result is all zeros; components past
// dimension_ are zero too.
std::array<float, 16> SplineEditModel::curveAt(float t) const {
  std::array<float, 16> v{};
  if (const float* values =
          effect_ && effect_->curve ? vio_spline_evaluate(effect_->curve, t) : nullptr)
    std::copy(values, values + dimension_, v.begin());
  return v;
}

// The effect's own figure, which applyEdits recomputes after each edit.
float SplineEditModel::largestKeyTime() const { return effect_ ? effect_->largestKeyTime : 0.0f; }

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void SplineEditModel::draw(cairo_t* cr, const PlotRect& plot) {
  cairo_save(cr);
  // Without antialiasing the grid, handles and curve are drawn in whole pixels.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1.0);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kLabelFontSize);
  cairo_set_source_rgb(cr, 0, 0, 0);

  const int H = plot.height(), W = plot.width();
  // The order matters from here: the value labels widen the margin, the time grid is laid out to
  // its right, and computeScales then fixes the scales for everything drawn below.
  margin_ = 0;
  const float valuePerLine = valueRange_ / static_cast<float>(horizontalLines_);
  const float timePerLine = timeRange_ / static_cast<float>(verticalLines_);

  // Value grid: the centre line (value 0) and lines above and below it, labelled at the left.
  for (int i = 0; i < horizontalLines_ / 2; ++i) {
    const int below = Trunc(i * H / horizontalLines_ + H * 0.5 + plot.top);
    Line(cr, 0, below, W, below);
    Label(cr, 0, below, Format2(-static_cast<float>(i) * valuePerLine).c_str());
    const int above = Trunc(H * 0.5 - i * H / horizontalLines_ + plot.top);
    Line(cr, 0, above, W, above);
    const double width = Label(cr, 0, above, Format2(static_cast<float>(i) * valuePerLine).c_str());
    margin_ = std::max(margin_, static_cast<float>(width));
  }
  // Time grid on the keys' scale, so that a line's label is the time of a key drawn on it.
  for (int i = 0; i < verticalLines_; ++i) {
    const int x =
        Trunc((W - margin_) * static_cast<float>(i) / static_cast<float>(verticalLines_) + margin_);
    Line(cr, x, plot.top, x, plot.bottom);
    Label(cr, x, plot.top, Format2(static_cast<float>(i) * timePerLine).c_str());
  }
  computeScales(plot);

  // The music's beats, where they are at least 4 pixels apart, light behind the curve.
  if (beats_.on() && beats_.length * sx_ >= 4) {
    cairo_set_source_rgb(cr, 0.55, 0.62, 0.85);
    // Number of the first beat not before time 0. Offset 1.3 and length 0.5 give ceil(-2.6) = -2,
    // a beat at 0.3.
    const double first = std::ceil((0 - beats_.offset) / beats_.length);
    for (double b = first;; ++b) {
      // Each time is computed from the beat number rather than summed up, so rounding errors do
      // not pile up along the plot.
      const double t = beats_.offset + b * beats_.length;
      if (t > timeRange_) break;
      const int x = Trunc(static_cast<float>(t) * sx_ + margin_);
      Line(cr, x, plot.top, x, plot.bottom);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
  }

  const int n = dimension_;
  if (interpolation_ == VIO_SPLINE_BSPLINE) {  // the control polygon
    for (size_t k = 1; k < keys_.size(); ++k) {
      for (int c = 0; c < n; ++c) {
        // Six colours serve up to 16 components, so component 6 is drawn in the colour of
        // component 0.
        SetColour(cr, kComponentColours[c % 6]);
        Line(cr, handleX(keys_[k - 1]), handleY(keys_[k - 1].values[c], plot), handleX(keys_[k]),
             handleY(keys_[k].values[c], plot));
      }
    }
  }

  // Handles, the selected key framed.
  for (size_t k = 0; k < keys_.size(); ++k) {
    const int X = handleX(keys_[k]);
    for (int c = 0; c < n; ++c) {
      const int Y = handleY(keys_[k].values[c], plot);
      SetColour(cr, kComponentColours[c % 6]);
      // With handleHalf_ 3 the square covers columns X - 3 to X + 2, the same half-open span that
      // press tests.
      cairo_rectangle(cr, X - handleHalf_, Y - handleHalf_, 2 * handleHalf_, 2 * handleHalf_);
      cairo_fill(cr);
      if (static_cast<int>(k) == selectedKey_) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        // The frame runs one pixel outside the square, on columns X - 4 and X + 3 when handleHalf_
        // is 3.
        cairo_rectangle(cr, X - handleHalf_ - 1 + 0.5, Y - handleHalf_ - 1 + 0.5,
                        2 * handleHalf_ + 1, 2 * handleHalf_ + 1);
        cairo_stroke(cr);
      }
    }
  }

  // The curve from time 0 to the largest key time, from 50 evaluations.
  const float tMax = largestKeyTime();
  // The same whole-number centre as in handleY, so curve and handles share one zero row.
  const int centre = H / 2 + plot.top;
  std::array<float, 16> previous{};
  float previousX = 0;
  for (int s = 0; s < kCurveSamples; ++s) {
    const float t = static_cast<float>(s) * tMax * kSampleStep;
    const std::array<float, 16> v = curveAt(t);
    const float x = t * sx_ + margin_;
    // The first sample has no predecessor and only fills previous and previousX.
    if (s > 0) {
      for (int c = 0; c < n; ++c) {
        SetColour(cr, kComponentColours[c % 6]);
        Line(cr, Trunc(x), Trunc(v[c] * sy_ + centre), Trunc(previousX),
             Trunc(previous[c] * sy_ + centre));
      }
    }
    previous = v;
    previousX = x;
  }

  // Loop markers: dashed lines at the loop points (scaled like the key times), an arrow at the
  // end, and in ping-pong mode one at the start.
  if (loopMode_ != 0) {
    SetColour(cr, kLoopMarkerColour);
    const double dashes[] = {4.0, 2.0};
    cairo_set_dash(cr, dashes, 2, 0);
    const float scale = effect_ ? effect_->timescale : 1.0f;
    const float xs = loopStart_ * scale * sx_ + margin_;
    const float xe = loopEnd_ * scale * sx_ + margin_;
    Line(cr, Trunc(xs), plot.top, Trunc(xs), plot.bottom);
    Line(cr, Trunc(xe), plot.top, Trunc(xe), plot.bottom);
    // The arrow runs 15 percent down the plot: row 54 for height 200 and top 24.
    const float y = static_cast<float>(H) * 0.15f + static_cast<float>(plot.top);
    Line(cr, Trunc(xs), Trunc(y), Trunc(xe), Trunc(y));
    // Dashes off again, so that the short strokes of the arrow heads come out solid.
    cairo_set_dash(cr, nullptr, 0, 0);
    Line(cr, Trunc(xe - 4), Trunc(y - 4), Trunc(xe), Trunc(y));
    Line(cr, Trunc(xe - 4), Trunc(y + 4), Trunc(xe), Trunc(y));
    if (loopMode_ == 2) {
      Line(cr, Trunc(xs + 4), Trunc(y - 4), Trunc(xs), Trunc(y));
      Line(cr, Trunc(xs + 4), Trunc(y + 4), Trunc(xs), Trunc(y));
    }
  }
  cairo_restore(cr);
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------

bool SplineEditModel::press(int x, int y, const PlotRect& plot) {
  // A key noted by an earlier press is forgotten, so release can only add one from the latest
  // press.
  addPending_ = false;
  // The margin is taken off the pointer here, which is why cx below is computed without it.
  const int px = Trunc(static_cast<float>(x) - margin_);
  for (size_t k = 0; k < keys_.size(); ++k) {
    const int cx = Trunc(sx_ * keys_[k].time);
    for (int c = 0; c < dimension_; ++c) {
      const int cy = handleY(keys_[k].values[c], plot);
      // A handle at column 50 takes pointer columns 47 to 52. Where handles overlap, the earliest
      // key wins, then its lowest component.
      if (px >= cx - handleHalf_ && px < cx + handleHalf_ && y >= cy - handleHalf_ &&
          y < cy + handleHalf_) {
        selectedKey_ = barKey_ = static_cast<int>(k);
        selectedComponent_ = c;
        dragging_ = true;
        // Taking a handle centred on 50 at column 52 stores -2; motion adds it back, so the key
        // does not jump at the first movement.
        grabX_ = cx - px;
        grabY_ = cy - y;
        return true;
      }
    }
  }
  // No handle was hit. The selection stays, and the point is turned back into time and value to
  // compare it with the curve.
  const float t = static_cast<float>(px) / sx_;
  const std::array<float, 16> v = curveAt(t);
  const float value =
      (static_cast<float>(y - plot.top) - static_cast<float>(plot.height()) * 0.5f) / sy_;
  for (int c = 0; c < dimension_; ++c) {
    // The distance is in value units, so its size on screen follows the zoom: 5 pixels when sy_ is
    // -10. One component close enough suffices, since a new key takes all components from the
    // curve.
    if (std::fabs(v[c] - value) < 0.5f) {
      addPending_ = true;
      pendingTime_ = t;
      break;
    }
  }
  return false;
}

bool SplineEditModel::motion(int x, int y, const PlotRect& plot, int flags) {
  if (!dragging_ || selectedKey_ < 0 || selectedKey_ >= static_cast<int>(keys_.size()))
    return false;
  const size_t i = static_cast<size_t>(selectedKey_);
  const size_t n = keys_.size();
  EditKey& k = keys_[i];
  const int centre = plot.height() / 2 + plot.top;
  if (!dragAll_) {
    // The pixel column the key goes to: the first key never right of time 0, the others strictly
    // between their neighbours' columns, so that the keys keep their order.
    int a = Trunc(static_cast<float>(x + grabX_) - margin_);
    // Open bounds for a side without a neighbour. With neighbours at columns 30.6 and 50.2 the key
    // may take columns 31 to 50.
    double lo = -INFINITY, hi = INFINITY;
    if (i == 0) hi = 0;
    if (i > 0) lo = std::floor(static_cast<double>(sx_ * keys_[i - 1].time)) + 1;
    if (i + 1 < n) hi = std::min(hi, std::ceil(static_cast<double>(sx_ * keys_[i + 1].time)) - 1);
    if (lo <= hi) {
      // A beat is taken when its column lies between the neighbours'; else the nearest column.
      const double beat = SnapToBeat(static_cast<double>(a) / sx_, beats_);
      const double beatColumn = beat * sx_;
      if (beats_.on() && !(flags & kFreeTime) && beatColumn >= lo && beatColumn <= hi) {
        k.time = static_cast<float>(beat);
      } else {
        // The column is clamped as a double because lo and hi can be infinite; the first key's
        // upper bound of 0 keeps the result finite there.
        a = static_cast<int>(std::clamp<double>(a, lo, hi));
        k.time = static_cast<float>(a) / sx_;
      }
    }  // neighbours less than two pixels apart: the key keeps its time
    // The inverse of handleY: row 94 with centre 124 and sy_ -10 gives value 3.
    float v = static_cast<float>(y + grabY_ - centre) / sy_;
    if (flags & kSnapValue) v = SnapToStep(v, valueRange_ / static_cast<float>(horizontalLines_));
    k.values[selectedComponent_] = v;
  } else {
    // Every value moves by the same number of pixels; the time stays.
    const int ySelected = handleY(k.values[selectedComponent_], plot);
    // ySelected was read before the loop because the loop also rewrites the selected value. If
    // that handle goes from row 94 to 104, one at row 60 goes to 70.
    for (int c = 0; c < dimension_; ++c) {
      const int yc = handleY(k.values[c], plot);
      k.values[c] = static_cast<float>(y - ySelected + yc - centre) / sy_;
    }
  }
  applyEdits();
  return true;
}

bool SplineEditModel::release() {
  dragging_ = false;
  // The pending key needs a curve to be evaluated and added to; a plain end of a drag leaves here
  // too.
  if (!addPending_ || !effect_ || !effect_->curve) return false;
  addPending_ = false;  // one key per press
  const std::array<float, 16> v = curveAt(pendingTime_);
  // The new key belongs to this method until vio_spline_add_key accepts it, so a refusal has to
  // free it.
  VioSplineKey* key = vio_spline_new_key(effect_->curve);
  if (!key) return false;
  key->time = pendingTime_;
  std::copy(v.begin(), v.begin() + dimension_, key->values);
  if (!vio_spline_add_key(effect_->curve, key)) {
    vio_spline_free_key(key);
    return false;
  }
  // The copy's tension, bias and continuity stay 0, and applyEdits writes them into the curve's
  // key.
  EditKey e;
  e.dimension = dimension_;
  e.time = pendingTime_;
  e.values = v;
  // Places the copy after keys of equal time. List and copies must have the same length before
  // applyEdits, which pairs them by position.
  const auto at = std::upper_bound(keys_.begin(), keys_.end(), pendingTime_,
                                   [](float t, const EditKey& k) { return t < k.time; });
  const int index = static_cast<int>(at - keys_.begin());
  keys_.insert(at, e);
  // Keys from the insertion point on move up by one: with an insertion at 1, selection 2 becomes
  // 3. An index of -1 is never touched.
  if (selectedKey_ >= index) ++selectedKey_;
  if (barKey_ >= index) ++barKey_;
  applyEdits();
  return true;
}

// ---------------------------------------------------------------------------
// The bar's actions
// ---------------------------------------------------------------------------

bool SplineEditModel::deleteKey() {
  if (!effect_ || !effect_->curve || keys_.empty()) return false;
  const int index = selectedKey_ >= 0 ? selectedKey_ : 0;
  if (index >= static_cast<int>(keys_.size())) return false;
  VioSplineKey* key = effect_->curve->first;
  // The list has no index access; the walk relies on the copies standing in the list's order.
  for (int i = 0; i < index && key; ++i) key = key->next;
  if (!key || !key->next) return false;  // the curve's last key stays
  // Unlinked before it is freed, so that the list never points at freed memory.
  vio_spline_unlink_key(key);
  vio_spline_free_key(key);
  keys_.erase(keys_.begin() + index);
  if (keys_.size() < 3) interpolation_ = VIO_SPLINE_LINEAR;
  barKey_ = -1;  // the knot fields act on no key until one is clicked again
  // The index now names the key that followed the deleted one: after deleting key 1, the former
  // key 2 is selected as key 1.
  if (selectedKey_ >= static_cast<int>(keys_.size())) selectedKey_ = -1;
  applyEdits();
  return true;
}

bool SplineEditModel::fitValueRange() {
  // The keys' values and the curve between them, sampled eight times as densely as it is drawn,
  // so that an overshoot between two drawn samples is taken too.
  const float tMax = largestKeyTime();
  // Starting both extremes at 0 leaves a at least 0 and b at most 0, whichever side the values lie
  // on.
  float a = 0, b = 0;
  for (const EditKey& k : keys_) {
    for (int c = 0; c < dimension_; ++c) {
      a = std::max(a, k.values[c]);
      b = std::min(b, k.values[c]);
    }
  }
  // 49 * 8 + 1 = 393 samples; the extra one puts samples on both ends, and every eighth coincides
  // with a drawn one.
  constexpr int kFitSamples = (kCurveSamples - 1) * 8 + 1;
  for (int s = 0; s < kFitSamples; ++s) {
    const std::array<float, 16> v =
        curveAt(static_cast<float>(s) * tMax / static_cast<float>(kFitSamples - 1));
    for (int c = 0; c < dimension_; ++c) {
      // One infinite sample would make the whole range unusable, so such samples are passed over.
      if (!std::isfinite(v[c])) continue;
      a = std::max(a, v[c]);
      b = std::min(b, v[c]);
    }
  }
  // The range spans both halves of the plot: magnitude 5 gives 10.5, so each half shows 5.25 and
  // leaves a little room. All zeros give 0, which setValueRange refuses.
  return setValueRange(2.1f * std::max(std::fabs(a), std::fabs(b)));
}

// The last copy has the latest time because the copies are in time order.
bool SplineEditModel::fitTimeRange() { return !keys_.empty() && setTimeRange(keys_.back().time); }

// Changes the copy only. Its place in the order and the curve follow with applyEdits, whose sort
// needs comparable times, hence no NaN.
bool SplineEditModel::setKnotTime(float t) {
  if (barKey_ < 0 || !std::isfinite(t)) return false;
  keys_[static_cast<size_t>(barKey_)].time = t;
  return true;
}

// Acts on the component whose handle was clicked last.
bool SplineEditModel::setKnotValue(float v) {
  if (barKey_ < 0) return false;
  keys_[static_cast<size_t>(barKey_)].values[selectedComponent_] = v;
  return true;
}

// The new span shows from the next draw on; until then the mouse works with the old scale.
bool SplineEditModel::setTimeRange(float r) {
  if (!UsableRange(r)) return false;
  timeRange_ = r;
  return true;
}

bool SplineEditModel::setValueRange(float r) {
  if (!UsableRange(r)) return false;
  valueRange_ = r;
  return true;
}

// The exact inverse of loopModeText; the effect gets the mode with the next applyEdits.
bool SplineEditModel::setLoopModeText(const std::string& text) {
  if (text == "None")
    loopMode_ = 0;
  else if (text == "Restart")
    loopMode_ = 1;
  else if (text == "PingPong")
    loopMode_ = 2;
  else
    return false;
  return true;
}

bool SplineEditModel::setTypeText(const std::string& text) {
  if (text == "Hermite")
    interpolation_ = VIO_SPLINE_HERMITE;
  else if (text == "BSpline")
    interpolation_ = VIO_SPLINE_BSPLINE;
  else if (text == "Linear")
    interpolation_ = VIO_SPLINE_LINEAR;
  else
    return false;
  return true;
}

// ---------------------------------------------------------------------------
// Writing into the effect
// ---------------------------------------------------------------------------

void SplineEditModel::keepTimeOrder() {
  // order[i] is the old index of the key that belongs at place i. Times 0, 5, 3 give 0, 2, 1.
  std::vector<size_t> order(keys_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys_[a].time < keys_[b].time; });
  // Indices still ascending mean that no key moved, so copies and selections stay as they are.
  if (std::is_sorted(order.begin(), order.end())) return;
  std::vector<EditKey> sorted;
  sorted.reserve(keys_.size());
  int selected = -1, bar = -1;
  for (size_t i = 0; i < order.size(); ++i) {
    // With that order, a selection on old key 1 moves to place 2. An index of -1 matches nothing
    // and stays -1.
    if (static_cast<int>(order[i]) == selectedKey_) selected = static_cast<int>(i);
    if (static_cast<int>(order[i]) == barKey_) bar = static_cast<int>(i);
    sorted.push_back(keys_[order[i]]);
  }
  keys_ = std::move(sorted);
  selectedKey_ = selected;
  barKey_ = bar;
}

void SplineEditModel::applyEdits() {
  if (!effect_ || !effect_->curve) return;
  keepTimeOrder();
  if (float* v = effect_->inputValue(P::kLoopstart)) *v = loopStart_;
  if (float* v = effect_->inputValue(P::kLoopend)) *v = loopEnd_;
  // Reset before the loop takes the maximum; otherwise deleting or moving the latest key would
  // leave the old, larger time.
  effect_->largestKeyTime = 0;
  effect_->loopMode = loopMode_;
  effect_->curve->type = interpolation_;
  VioSplineKey* key = effect_->curve->first;
  // Contents are rewritten in place while the links stay, so release and deleteKey change the list
  // before calling this. The walk ends with the shorter of the two.
  for (size_t i = 0; i < keys_.size() && key; ++i, key = key->next) {
    key->time = keys_[i].time;
    effect_->largestKeyTime = std::max(effect_->largestKeyTime, key->time);
    std::copy(keys_[i].values.begin(), keys_[i].values.begin() + dimension_, key->values);
    // The copies may have been re-sorted: each key takes its copy's shape too.
    key->tension = keys_[i].tension;
    key->bias = keys_[i].bias;
    key->continuity = keys_[i].continuity;
  }
  // Comes last, when type and keys are all written, so that later evaluations see the whole edit.
  vio_spline_prepare(effect_->curve);
}

}  // namespace mainfx::editor
