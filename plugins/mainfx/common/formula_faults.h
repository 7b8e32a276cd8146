// formula_faults.h - formulas that do not parse.
//
// The formula library reports a formula that does not parse (or memory running out while one
// compiles) and gives 0; these hand the fault to the host through the host services (`report`).
// The player ends the process over it ("parse error", status 1), after one line on standard
// error that names the element and the text; a host that takes such faults (the studio) gets a
// load error and the formula gives 0. Effects that evaluate formulas name their host for the
// time of the evaluation (FormulaHost; else the host of the running call is used), and check
// their formula texts at init when the host takes faults (CheckFormulas), so that a typo in a
// document is a load error there and not a fault found in the middle of a frame.
#ifndef PLUGINS_MAINFX_COMMON_FORMULA_FAULTS_H
#define PLUGINS_MAINFX_COMMON_FORMULA_FAULTS_H

#include <initializer_list>

#include "vintra/hostservices.h"
#include "vintra/qfx.h"

namespace mainfx {

// While it lives, a formula that does not parse is handed to `host` (which may be null: no host
// takes it). Scopes nest; the formulas run on the one rendering thread.
class FormulaHost {
 public:
  explicit FormulaHost(FxHostServices* host);
  ~FormulaHost();
  FormulaHost(const FormulaHost&) = delete;
  FormulaHost& operator=(const FormulaHost&) = delete;

 private:
  FxHostServices* previous_;
};

// True when `host` takes faults instead of ending the process.
bool HostTakesFaults(FxHostServices* host);

// For init: when `host` takes faults, compiles each text (without evaluating it: no variable is
// read, no random number drawn) and hands the host the first that does not parse. Null and
// empty texts are left to render, where they may be filled by a source. Returns false when a
// text was handed over; true otherwise, and always when the host does not take faults.
bool CheckFormulas(FxHostServices* host, std::initializer_list<const char*> texts);

// For stateReach: when one of the texts (compiled for `resolver`, not evaluated) calls rand, the
// element draws from the generator particles and every other such formula share, whose sequence
// goes on past any one element: writes the global reach and returns 1. Returns 0 (keep the
// declared reach) otherwise; a null text or one that does not parse counts as not drawing.
int32_t RandomStateReach(std::initializer_list<const char*> texts,
                         float (*resolver)(const char*, int, const float*), FxStateReach* reach);

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_COMMON_FORMULA_FAULTS_H
