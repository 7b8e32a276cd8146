/*
 * Runs a spline effect through the effect harness, opens its curve in the editor's model and draws
 * that into an image in memory. Tests then compare the curve's keys with the model's, or read
 * single pixels; after a change to the model they call redraw before reading pixels.
 */
#include "editor_test_fixture.h"

namespace editortest {

// Walks the linked list and copies the values, so the result stays as it was when the curve is
// edited later.
std::vector<KeyValues> CurveKeys(const mainfx::QSpline* effect) {
  std::vector<KeyValues> keys;
  for (const VioSplineKey* k = effect->curve->first; k; k = k->next)
    keys.push_back({k->time, std::vector<float>(k->values, k->values + effect->curve->dimension),
                    k->tension, k->bias, k->continuity});
  return keys;
}

SplineEffect::SplineEffect(const char* type, const std::string& data, int32_t interpolation,
                           int32_t loop) {
  harness_ = std::make_unique<fxtest::EffectHarness>(fxtest::Mainfx(), type);
  fxtest::EffectHarness& e = *harness_;
  EXPECT_TRUE(e.created()) << type;
  e.bindDefaults();
  e.setText("data", data);
  e.set<int32_t>("type", interpolation);
  e.set<int32_t>("loop", loop);
  // Keeps the address of the bound value, so that loopStart() shows what the model writes later.
  loopStart_ = &e.set<float>("loopstart", 0.0f);
  e.bindContexts();
  testing::internal::CaptureStdout();  // the effect's progress lines
  const int32_t ok = e.init();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ok, 1);
  // Goes through the base class first, so that the static_cast can adjust the pointer to the
  // derived object.
  effect_ = static_cast<mainfx::QSpline*>(reinterpret_cast<fx::EffectBase*>(e.effect()));
}

OpenModel::OpenModel(mainfx::QSpline* effect) {
  surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPlot.right, kPlot.bottom);
  model.load(effect);
  redraw();
}

void OpenModel::redraw() {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  model.draw(cr, kPlot);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

uint32_t OpenModel::pixel(int x, int y) {
  // Outside the plot the result has its top byte set, so it equals no colour.
  if (x < 0 || y < 0 || x >= kPlot.right || y >= kPlot.bottom) return 0xFFFFFFFFu;
  const unsigned char* row =
      cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  uint32_t v;
  // RGB24 leaves the top byte of each 32-bit pixel undefined, hence the mask.
  std::memcpy(&v, row + 4 * x, 4);
  return v & 0xFFFFFFu;
}

}  // namespace editortest
