// editor_test_fixture.h - spline effects made by the real plug-in, opened in the editor's model.
#ifndef TESTS_PLUGINS_MAINFX_EDITOR_EDITOR_FIXTURE_H
#define TESTS_PLUGINS_MAINFX_EDITOR_EDITOR_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plugins/mainfx/splines/spline_effects/spline_effects.h"
#include "plugins/mainfx/editor/spline_edit_model.h"
#include "tests/support/effect_harness.h"

namespace editortest {

using mainfx::editor::PlotRect;
using mainfx::editor::SplineEditModel;

// A 424 x 400 plot under the 24-pixel bar strip: sy = -20 with a value range of 20.
inline constexpr PlotRect kPlot{0, 24, 424, 424};

struct KeyValues {
  float time;
  std::vector<float> values;
  float tension = 0, bias = 0, continuity = 0;
};

// The keys of the effect's curve, in list order.
std::vector<KeyValues> CurveKeys(const mainfx::QSpline* effect);

class SplineEffect {
 public:
  // An initialised effect of `type` ("spline", "vectorspline", "rgbaspline") with the key text
  // `data`, interpolation `type` (0 linear, 1 hermite, 2 bspline) and loop mode.
  SplineEffect(const char* type, const std::string& data, int32_t interpolation, int32_t loop = 0);
  mainfx::QSpline* effect() const { return effect_; }
  QfxEffect* handle() const { return harness_->effect(); }
  float& loopStart() { return *loopStart_; }

 private:
  std::unique_ptr<fxtest::EffectHarness> harness_;
  mainfx::QSpline* effect_ = nullptr;
  float* loopStart_ = nullptr;
};

// A model opened on `effect` and drawn once on a surface of the plot's size (so that its margin
// and scales are set).
struct OpenModel {
  explicit OpenModel(mainfx::QSpline* effect);
  void redraw();
  uint32_t pixel(int x, int y);  // 0xRRGGBB after the last redraw
  SplineEditModel model;
  cairo_surface_t* surface;
  ~OpenModel() { cairo_surface_destroy(surface); }
};

inline uint32_t PackedRgb(mainfx::editor::Rgb c) {
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

}  // namespace editortest

#endif  // TESTS_PLUGINS_MAINFX_EDITOR_EDITOR_FIXTURE_H
