#include "expression_effects.h"

#include <cmath>

#include "mainfx/animation/formula/formula.h"

namespace mainfx {

namespace {

// The formula bound at `index`. An unbound input, or a null text, reads as
// the property's declared default; the engine always binds a text, so this
// only keeps a half-bound effect from failing.
const char* formulaText(const fx::EffectBase& effect, uint32_t index, const char* fallback) {
  const char* text = effect.in<const char*>(index, nullptr);
  return text ? text : fallback;
}

// The value of the formula of input `index`. Callers write each result to
// the output before the next text is evaluated.
float evaluate(const fx::EffectBase& effect, uint32_t index, const char* fallback) {
  return formula::EvaluateExpression(formulaText(effect, index, fallback),
                                     formula::EffectNameResolver);
}

}  // namespace

int32_t Expression::render(float time, int32_t) {
  formula::EffectVariableTable& v = formula::EffectVariables();
  v.t = time;
  v.a = in<float>(1);
  v.b = in<float>(2);
  v.c = in<float>(3);
  v.d = in<float>(4);
  out<float>(0, evaluate(*this, 0, "0"));
  return 1;
}

int32_t VectorExpression::render(float time, int32_t) {
  formula::EffectVariableTable& v = formula::EffectVariables();
  const FxVector u = in<FxVector>(3);
  const FxVector w = in<FxVector>(4);
  v.t = time;
  v.u_x = u.x;
  v.u_y = u.y;
  v.u_z = u.z;
  v.v_x = w.x;
  v.v_y = w.y;
  v.v_z = w.z;
  FxVector* result = outputValue<FxVector>(0);
  float* components[] = {result ? &result->x : nullptr, result ? &result->y : nullptr,
                         result ? &result->z : nullptr};
  for (uint32_t i = 0; i < 3; ++i) {
    float value = evaluate(*this, i, "0");
    if (components[i]) *components[i] = value;
  }
  return 1;
}

int32_t RgbaExpression::render(float time, int32_t) {
  formula::EffectVariables().t = time;
  FxRGBA* result = outputValue<FxRGBA>(0);
  float* components[] = {result ? &result->r : nullptr, result ? &result->g : nullptr,
                         result ? &result->b : nullptr, result ? &result->a : nullptr};
  for (uint32_t i = 0; i < 4; ++i) {
    float value = evaluate(*this, i, "1");
    if (components[i]) *components[i] = value;
  }
  return 1;
}

int32_t QuaternionExpression::render(float time, int32_t) {
  formula::EffectVariables().t = time;
  FxQuaternion* result = outputValue<FxQuaternion>(0);
  float q[4];
  for (uint32_t i = 0; i < 4; ++i) {
    q[i] = evaluate(*this, i, "0");
    if (result) result->q[i] = q[i];
  }
  if (!result) return 1;
  // Normalised in double, which neither overflows nor underflows for any
  // four finite floats; only four zeros leave no direction to keep.
  double lengthSquared = 0;
  for (float c : q) lengthSquared += double{c} * double{c};
  if (lengthSquared == 0) {
    *result = FxQuaternion{{0.0f, 0.0f, 0.0f, 1.0f}};
    return 1;
  }
  const double scale = 1.0 / std::sqrt(lengthSquared);
  for (int i = 0; i < 4; ++i) result->q[i] = static_cast<float>(q[i] * scale);
  return 1;
}

}  // namespace mainfx
