#include "expression_effects.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "libs/formula/formula.h"
#include "plugins/mainfx/common/formula_faults.h"
#include "mainfx/properties.h"

namespace mainfx {

namespace {

using Text = fx::In<const char*>;

// The formula of a text input. An unbound input, or a null text, reads as the
// property's declared default; the engine always binds a text, so this only
// keeps a half-bound effect from failing.
const char* FormulaText(const fx::EffectBase& effect, const Text& input) {
  const char* text = effect.in(input);
  return text ? text : input.fallback;
}

// The value of the formula of one text input, compiled again first when the
// text changed. Callers write each result to the output before the next text
// is evaluated.
float Evaluate(const fx::EffectBase& effect, formula::TextFormula& formula, const Text& input) {
  const FormulaHost scope(effect.host);
  formula.followOrReport(FormulaText(effect, input));
  return formula();
}

// Init: a host that takes faults learns of a formula that does not parse now, at load.
int32_t CheckedInit(fx::EffectBase& effect, FxHostServices* host,
                    std::initializer_list<Text> inputs) {
  effect.host = host;
  for (const Text& input : inputs)
    if (!CheckFormulas(host, {effect.in(input)})) return 0;
  return 1;
}

// Evaluates the formulas of `inputs` in order into `components` (the
// consecutive floats of the output's value, or null when no output is bound),
// each written before the next text is evaluated.
void EvaluateComponents(const fx::EffectBase& effect, formula::TextFormula* formulas,
                        float* components, std::initializer_list<Text> inputs) {
  float* next = components;
  for (const Text& input : inputs) {
    const float value = Evaluate(effect, *formulas++, input);
    if (next) *next++ = value;
  }
}

}  // namespace

int32_t Expression::stateReach(FxStateReach* reach) {
  return RandomStateReach({FormulaText(*this, props::expression::kExpression)},
                          formula::EffectNameResolver, reach);
}

int32_t VectorExpression::stateReach(FxStateReach* reach) {
  namespace P = props::vectorexpression;
  return RandomStateReach(
      {FormulaText(*this, P::kComp1), FormulaText(*this, P::kComp2), FormulaText(*this, P::kComp3)},
      formula::EffectNameResolver, reach);
}

int32_t RgbaExpression::stateReach(FxStateReach* reach) {
  namespace P = props::rgbaexpression;
  return RandomStateReach({FormulaText(*this, P::kRed), FormulaText(*this, P::kGreen),
                           FormulaText(*this, P::kBlue), FormulaText(*this, P::kAlpha)},
                          formula::EffectNameResolver, reach);
}

int32_t QuaternionExpression::stateReach(FxStateReach* reach) {
  namespace P = props::quaternionexpression;
  return RandomStateReach({FormulaText(*this, P::kComp1), FormulaText(*this, P::kComp2),
                           FormulaText(*this, P::kComp3), FormulaText(*this, P::kComp4)},
                          formula::EffectNameResolver, reach);
}

int32_t Expression::init(FxHostServices* host) {
  return CheckedInit(*this, host, {props::expression::kExpression});
}

int32_t VectorExpression::init(FxHostServices* host) {
  namespace P = props::vectorexpression;
  return CheckedInit(*this, host, {P::kComp1, P::kComp2, P::kComp3});
}

int32_t RgbaExpression::init(FxHostServices* host) {
  namespace P = props::rgbaexpression;
  return CheckedInit(*this, host, {P::kRed, P::kGreen, P::kBlue, P::kAlpha});
}

int32_t QuaternionExpression::init(FxHostServices* host) {
  namespace P = props::quaternionexpression;
  return CheckedInit(*this, host, {P::kComp1, P::kComp2, P::kComp3, P::kComp4});
}

int32_t Expression::render(float time, int32_t) {
  formula::EffectVariableTable& v = formula::EffectVariables();
  v.t = time;
  namespace P = props::expression;
  v.a = in(P::kA);
  v.b = in(P::kB);
  v.c = in(P::kC);
  v.d = in(P::kD);
  out(P::kValue, Evaluate(*this, formula_, P::kExpression));
  return 1;
}

int32_t VectorExpression::render(float time, int32_t) {
  namespace P = props::vectorexpression;
  formula::EffectVariableTable& v = formula::EffectVariables();
  const FxVector u = in(P::kU);
  const FxVector w = in(P::kV);
  v.t = time;
  v.u_x = u.x;
  v.u_y = u.y;
  v.u_z = u.z;
  v.v_x = w.x;
  v.v_y = w.y;
  v.v_z = w.z;
  EvaluateComponents(*this, formulas_, reinterpret_cast<float*>(outputValue(P::kValue)),
                     {P::kComp1, P::kComp2, P::kComp3});
  return 1;
}

int32_t RgbaExpression::render(float time, int32_t) {
  namespace P = props::rgbaexpression;
  formula::EffectVariables().t = time;
  EvaluateComponents(*this, formulas_, reinterpret_cast<float*>(outputValue(P::kValue)),
                     {P::kRed, P::kGreen, P::kBlue, P::kAlpha});
  return 1;
}

int32_t QuaternionExpression::render(float time, int32_t) {
  namespace P = props::quaternionexpression;
  formula::EffectVariables().t = time;
  FxQuaternion* result = outputValue(P::kValue);
  EvaluateComponents(*this, formulas_, result ? result->q : nullptr,
                     {P::kComp1, P::kComp2, P::kComp3, P::kComp4});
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
