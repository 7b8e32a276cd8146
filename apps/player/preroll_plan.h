// preroll_plan.h - how many frames before the first frame of a range must be drawn (and not kept)
// so that the range's frames come out exactly as in one pass from frame 0.
//
// Each element declares how far back its state reaches (its definition's `state` attribute,
// refined by the effect: fxe_element_state). The plan turns those reaches, with the elements'
// spans, into the first frame to draw. Frame k shows start + k / fps seconds on the main clock.
#ifndef APPS_PLAYER_PREROLL_PLAN_H
#define APPS_PLAYER_PREROLL_PLAN_H

#include <string>
#include <vector>

struct FxeDocument;

namespace player {

// One element whose state reaches back (any FxStateKind but none), or that clears the picture.
struct StatefulElement {
  int index = 0;      // its number in document order (fxe_element)
  std::string label;  // "mp3player 'soundtrack' (line 320)"
  int kind = 0;       // FxStateKind (vintra/qfx.h)
  double amount = 0;  // seconds or frames for those kinds
  // Its span in seconds of the main clock, within its contexts' spans. An element on another
  // clock (or in a context on one), whose span cannot be placed on the main clock before
  // drawing, counts as active wherever its contexts on "main" let it (from 0 on and forever
  // when none does) and never as clearing the picture.
  double start = 0, end = 0;
  bool placed = true;  // false: on another clock, as above
  std::string clock;   // the clock it runs on (its own, or the first of its contexts' not "main")
  std::vector<std::string> changes;  // FX_STATE_CLOCKS: the clocks it sets (empty: any)
};

// The elements of a loaded document with a reach other than none, and those on clocks other
// than "main" (kind none: the named clocks' changes reach them).
std::vector<StatefulElement> ReadStatefulElements(FxeDocument* document);

// Elements whose state does not depend on the picture (every kind but picture) need not be drawn
// with the rest: they are stepped alone (fxe_step_elements) from `firstStepped`, and the whole
// document is drawn from `firstFrame`, where a picture that earlier frames show through begins.
struct PrerollPlan {
  long firstFrame = 0;    // the first frame drawn in full; frames before `first` are not kept
  long firstStepped = 0;  // the first frame at which the chosen elements are stepped alone
  std::vector<unsigned char> stepped;  // per document element: stepped alone before firstFrame
  std::vector<long> forced;            // per element (as given): the frames before `first` it needs
};

// The plan for frames first .. end-1 at `fps` frames a second from `start` seconds;
// `elementCount` sizes `stepped`.
PrerollPlan PlanPreroll(const std::vector<StatefulElement>& elements, long first, long end, int fps,
                        double start, int elementCount = 0);

// The reach as text: "picture", "seconds:2.5", ...
std::string StateKindText(int kind, double amount);

}  // namespace player
#endif
