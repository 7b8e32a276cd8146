#include "expression_effects.h"

#include <cmath>

#include "formula/formula.h"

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

// Evaluates the formulas of inputs 0 .. count - 1 into `components` (the
// consecutive floats of the output's value, or null when no output is bound),
// each written before the next text is evaluated.
void evaluateComponents(const fx::EffectBase& effect, float* components, uint32_t count,
                        const char* fallback) {
  for (uint32_t i = 0; i < count; ++i) {
    const float value = evaluate(effect, i, fallback);
    if (components) components[i] = value;
  }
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
  evaluateComponents(*this, reinterpret_cast<float*>(outputValue<FxVector>(0)), 3, "0");
  return 1;
}

int32_t RgbaExpression::render(float time, int32_t) {
  formula::EffectVariables().t = time;
  evaluateComponents(*this, reinterpret_cast<float*>(outputValue<FxRGBA>(0)), 4, "1");
  return 1;
}

int32_t QuaternionExpression::render(float time, int32_t) {
  formula::EffectVariables().t = time;
  FxQuaternion* result = outputValue<FxQuaternion>(0);
  evaluateComponents(*this, result ? result->q : nullptr, 4, "0");
  if (!result) return 1;
  const float* q = result->q;
  // Normalised in double, which neither overflows nor underflows for any
  // four finite floats; only four zeros leave no direction to keep.
  double lengthSquared = 0;
  for (int i = 0; i < 4; ++i) lengthSquared += double{q[i]} * double{q[i]};
  if (lengthSquared == 0) {
    *result = FxQuaternion{{0.0f, 0.0f, 0.0f, 1.0f}};
    return 1;
  }
  const double scale = 1.0 / std::sqrt(lengthSquared);
  for (int i = 0; i < 4; ++i) result->q[i] = static_cast<float>(q[i] * scale);
  return 1;
}

}  // namespace mainfx
