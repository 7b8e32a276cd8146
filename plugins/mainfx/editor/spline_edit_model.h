// spline_edit_model.h - the curve editor apart from its window: the editor's copies of the keys,
// the view (time and value spans, scales), hit-testing, the mouse edits, the bar's actions, and
// drawing the curve view with Cairo. CSplineEdit (spline_edit.h) feeds it window events and bar
// notifications; tests and benchmarks drive it on an image surface.
//
// Coordinates, with P the plot rectangle (P.top is below the bar strip), H its height, W its
// width and M the width of the widest value label:
//   handle of value v at time t:  X = trunc(trunc(sx t) + M),  Y = trunc(sy v + H div 2 + P.top)
//   window point (x, y):          time trunc(x - M) / sx,      value ((y - P.top) - H / 2) / sy
// with sx = (W - M) / time range pixels per second and sy = -H / value range (values grow upward).
//
// While the editor is open its copies are the authority for the keys: every edit writes them into
// the effect's curve and prepares it again (applyEdits), so the effect shows the edit on its next
// frame. The copies are kept in the curve's time order.
#ifndef PLUGINS_MAINFX_EDITOR_SPLINE_EDIT_MODEL_H
#define PLUGINS_MAINFX_EDITOR_SPLINE_EDIT_MODEL_H

#include <cairo.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/mainfx/editor/beat_snap.h"
#include "plugins/mainfx/splines/spline_effects/spline_effects.h"

namespace mainfx::editor {

// The plot rectangle in window pixels; right and bottom are exclusive.
struct PlotRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// The editor's copy of one curve key, with every field of the key: when a typed time re-sorts the
// copies, the curve's keys take time, values, tension, bias and continuity from their copies.
struct EditKey {
  int32_t dimension = 0;
  float time = 0;
  std::array<float, 16> values{};
  float tension = 0, bias = 0, continuity = 0;
};

// Colours of components 0 to 5 (red, green, blue bytes) and of the loop markers.
struct Rgb {
  uint8_t r, g, b;
};
inline constexpr Rgb kComponentColours[6] = {{192, 64, 64}, {64, 192, 64},  {64, 64, 192},
                                             {0, 0, 0},     {64, 192, 192}, {192, 192, 64}};
inline constexpr Rgb kLoopMarkerColour = {164, 128, 64};

inline constexpr int kBarHeight = 24;  // the strip at the top that the bar covers

class SplineEditModel {
 public:
  // ---- Opening and closing ----

  // Takes the keys, loop points, loop mode, interpolation type and the view settings the effect
  // kept from a previous editor (initialUpdate). Clears the selection. The effect must be
  // initialised (its curve made); it stays the caller's.
  void load(QSpline* effect);

  // Stores the time range, value range and drag-all setting into the effect, so that a reopened
  // editor shows the same view.
  void storeViewSettings() const;

  QSpline* effect() const { return effect_; }

  // ---- Drawing ----

  // Draws the grid with its labels, the handles, the control polygon (B-spline), the curve and the
  // loop markers into `cr` (drawContent). Sets the margin and the scales that the mouse actions
  // use.
  void draw(cairo_t* cr, const PlotRect& plot);

  // ---- Mouse (window pixels; the last drawing's margin and scales) ----

  // Selects the first handle under the point, or notes a pending key when the point lies within
  // 0.5 value units of the curve. Returns true when a handle was selected; the drag that follows
  // keeps the handle where the pointer took it (the pointer's offset from the handle's centre).
  bool press(int x, int y, const PlotRect& plot);
  // Moves the selected key while dragging: time (clamped between its neighbours, the first key
  // never right of time 0; on the nearest beat when the host gave beats, unless kFreeTime, and
  // when that beat lies between the neighbours) and the selected value (a multiple of the value
  // grid's step with kSnapValue), or with drag all every value by the same number of pixels at
  // an unchanged time. Returns true when something moved.
  enum MotionFlags { kFreeTime = 1, kSnapValue = 2 };
  bool motion(int x, int y, const PlotRect& plot, int flags = 0);

  // The music's beats in the curve's time (off: no beat lines, no snapping of times).
  void setBeats(const EditorBeats& beats) { beats_ = beats; }
  const EditorBeats& beats() const { return beats_; }
  // Ends a drag; adds the pending key (on the curve, at the pending time). Returns true when a key
  // was added.
  bool release();

  // ---- The bar's actions ----

  // Deletes the selected key (the first key when none is selected) unless it is the curve's last
  // key; fewer than three keys left switch the interpolation to linear. Returns true when a key
  // was deleted.
  bool deleteKey();
  // Value range = 2.1 times the largest magnitude of the keys' values and of the curve between
  // them (overshoot included; sampled eight times as densely as drawn). Ranges of 0 are not
  // taken. Returns true when the range changed.
  bool fitValueRange();
  // Time range = the last key's time. Returns true when the range changed (not for 0).
  bool fitTimeRange();

  // The bar's fields. Knot time/value act on the bar's key (the key selected by clicking on its
  // handle; none after a delete). Each returns false when the value is refused (no bar key for the
  // knot fields; a range that is not greater than 0 or not finite) and then changes nothing.
  bool setKnotTime(float t);
  bool setKnotValue(float v);
  bool setTimeRange(float r);
  bool setValueRange(float r);
  void setLoopStart(float t) { loopStart_ = t; }
  void setLoopEnd(float t) { loopEnd_ = t; }
  // "None", "Restart", "PingPong" (exact); other texts change nothing. Returns true when taken.
  bool setLoopModeText(const std::string& text);
  // "Hermite", "BSpline", "Linear" (exact); other texts change nothing.
  bool setTypeText(const std::string& text);
  void toggleDragAll() { dragAll_ = !dragAll_; }

  // Writes the copies (in time order, with all their fields), the loop points, loop mode and
  // interpolation type into the effect and its curve, and prepares the curve.
  void applyEdits();

  // ---- State, for the bar and for tests ----

  const std::vector<EditKey>& keys() const { return keys_; }
  int selectedKey() const { return selectedKey_; }
  int selectedComponent() const { return selectedComponent_; }
  const EditKey* barKey() const {
    return barKey_ >= 0 ? &keys_[static_cast<size_t>(barKey_)] : nullptr;
  }
  bool dragging() const { return dragging_; }
  bool dragAll() const { return dragAll_; }
  bool addPending() const { return addPending_; }
  int32_t loopMode() const { return loopMode_; }
  int32_t interpolation() const { return interpolation_; }
  float loopStart() const { return loopStart_; }
  float loopEnd() const { return loopEnd_; }
  float timeRange() const { return timeRange_; }
  float valueRange() const { return valueRange_; }
  float margin() const { return margin_; }
  float timeScale() const { return sx_; }
  float valueScale() const { return sy_; }
  int32_t dimension() const { return dimension_; }

  static const char* loopModeText(int32_t mode);  // "None", "Restart", "PingPong"
  static const char* typeText(int32_t type);      // "Linear", "Hermite", "BSpline"

  // Handle position of component c of key k, with the last drawing's margin and scales.
  int handleX(const EditKey& k) const;
  int handleY(float value, const PlotRect& plot) const;

 private:
  // The view scales of `plot` with the current margin (the drawing sets them; the mouse actions
  // work with what was last drawn, as the user saw it).
  void computeScales(const PlotRect& plot);
  // Sorts the copies by time (stable), keeping the selection on the same keys.
  void keepTimeOrder();
  // The curve's values at `t` (copied: the curve's buffer changes with the next evaluation).
  std::array<float, 16> curveAt(float t) const;
  float largestKeyTime() const;

  QSpline* effect_ = nullptr;
  bool dragAll_ = false;
  int32_t loopMode_ = 0;       // 0 none, 1 restart, 2 pingpong
  int32_t interpolation_ = 2;  // 1 linear, 2 hermite, 3 bspline
  float margin_ = 0;
  float loopStart_ = 0, loopEnd_ = 0;
  float sy_ = -1, sx_ = 1;
  float timeRange_ = 20, valueRange_ = 20;
  int horizontalLines_ = 10, verticalLines_ = 10;
  bool addPending_ = false;
  int handleHalf_ = 3;
  int32_t dimension_ = 1;
  float pendingTime_ = 0;
  int selectedKey_ = -1;
  int selectedComponent_ = 0;
  int barKey_ = -1;  // the key the bar's knot fields act on
  bool dragging_ = false;
  std::vector<EditKey> keys_;
  EditorBeats beats_;
  int grabX_ = 0, grabY_ = 0;  // the handle's centre minus the pointer at the press
};

}  // namespace mainfx::editor

#endif  // PLUGINS_MAINFX_EDITOR_SPLINE_EDIT_MODEL_H
