// expression_effects.h - the four effects that turn formula texts into values
// other effects can take as property sources. They draw nothing: every
// render writes the effect's own variables into the shared EffectVariables
// table and evaluates its texts. Each text's compiled form is kept with the
// effect and compiled again when the text differs from the last render's, so
// a text changed between frames is seen at once. Init checks the formulas
// when the host takes faults (formula_faults.h).
#ifndef PLUGINS_MAINFX_EXPRESSIONS_EXPRESSION_EFFECTS_EXPRESSION_EFFECTS_H
#define PLUGINS_MAINFX_EXPRESSIONS_EXPRESSION_EFFECTS_EXPRESSION_EFFECTS_H

#include "libs/formula/formula.h"
#include "vintra/effectbase.h"

namespace mainfx {

// Properties: mainfx/properties.h (props::expression and so on).

// "expression": inputs "expression" (a formula), "a" .. "d"; output "value".
// Render: t = time, a..d = inputs 1..4, then value = the formula.
class Expression : public fx::EffectBase {
 public:
  int32_t init(FxHostServices* host) override;
  int32_t render(float time, int32_t unused) override;
  // Global when a formula calls rand (the shared generator); else the declared none.
  int32_t stateReach(FxStateReach* reach) override;

 private:
  formula::TextFormula formula_{formula::EffectNameResolver};
};

// The compiled form of one of an effect's formula texts.
inline formula::TextFormula EffectFormula() {
  return formula::TextFormula(formula::EffectNameResolver);
}

// "vectorexpression": inputs "comp1" .. "comp3" (formulas), "u", "v"; output
// "value" (vector).
// Render: t = time, u_x..u_z = u, v_x..v_z = v, then x, y, z from comp1..3.
class VectorExpression : public fx::EffectBase {
 public:
  int32_t init(FxHostServices* host) override;
  int32_t render(float time, int32_t unused) override;
  // Global when a formula calls rand (the shared generator); else the declared none.
  int32_t stateReach(FxStateReach* reach) override;

 private:
  formula::TextFormula formulas_[3] = {EffectFormula(), EffectFormula(), EffectFormula()};
};

// "rgbaexpression": inputs "red", "green", "blue", "alpha" (formulas); output
// "value" (rgba), not clamped.
// Render: t = time only, then the four components in order.
class RgbaExpression : public fx::EffectBase {
 public:
  int32_t init(FxHostServices* host) override;
  int32_t render(float time, int32_t unused) override;
  // Global when a formula calls rand (the shared generator); else the declared none.
  int32_t stateReach(FxStateReach* reach) override;

 private:
  formula::TextFormula formulas_[4] = {EffectFormula(), EffectFormula(), EffectFormula(),
                                       EffectFormula()};
};

// "quaternionexpression": inputs "comp1" .. "comp4" (formulas); output "value"
// (quaternion): the four results in order, normalised in place.
// Four zero results (the defaults) have no direction: the output is then
// (0, 0, 0, 1), the identity rotation in the x, y, z, w order of the
// framework's quaternion helpers, so that the value is always a unit
// quaternion and never NaN.
class QuaternionExpression : public fx::EffectBase {
 public:
  int32_t init(FxHostServices* host) override;
  int32_t render(float time, int32_t unused) override;
  // Global when a formula calls rand (the shared generator); else the declared none.
  int32_t stateReach(FxStateReach* reach) override;

 private:
  formula::TextFormula formulas_[4] = {EffectFormula(), EffectFormula(), EffectFormula(),
                                       EffectFormula()};
};

}  // namespace mainfx

#endif  // PLUGINS_MAINFX_EXPRESSIONS_EXPRESSION_EFFECTS_EXPRESSION_EFFECTS_H
