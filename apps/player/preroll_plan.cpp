/*
 * Works out how far before a range drawing or stepping must begin for stateful elements to reach
 * the right state. ReadStatefulElements walks the document and records each relevant element with
 * its span on the main clock. PlanPreroll asks NeededFrom for each element's earliest frame, then
 * moves firstFrame back for picture elements and firstStepped back for the other kinds. Nothing is
 * drawn here; the result is only a plan.
 */
#include "preroll_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "vintra/fxengine.h"
#include "vintra/qfx.h"

namespace player {

namespace {

double FrameTime(long k, int fps, double start) { return start + static_cast<double>(k) / fps; }

// The first frame that shows `seconds` or later.
long FrameAtOrAfter(double seconds, int fps, double start) {
  // The 1e-9 keeps rounding noise from adding a frame: 150.0000000001 stays 150, while 2.51 s at
  // 60 fps, 150.6, becomes 151. The cap bounds huge times before the cast.
  if (seconds <= start) return 0;
  const double k = std::ceil((seconds - start) * fps - 1e-9);
  return k > 1e12 ? static_cast<long>(1e12) : static_cast<long>(k);
}

// The end is exclusive, so of two elements that meet at t only the later one is active there.
bool ActiveAt(const StatefulElement& e, double t) { return e.start <= t && t < e.end; }

// The first frame this element needs drawn before `first`, or `first` when it needs none.
long NeededFrom(const StatefulElement& e, const std::vector<StatefulElement>& all, long first,
                long end, int fps, double start) {
  const double tFirst = FrameTime(first, fps, start);
  const double tLast = FrameTime(end - 1, fps, start);
  // An element that starts at or after the first kept frame has no earlier state to rebuild.
  const bool began = e.start < tFirst;
  const long from = FrameAtOrAfter(e.start, fps, start);
  // Tested before any overlap: a global effect counts even when its element ended before the
  // range.
  if (e.kind == FX_STATE_GLOBAL) return began ? std::min(first, from) : first;
  if (e.kind == FX_STATE_CLOCKS && began) {
    // What it did to the named clocks counts while an element on one of them shows.
    for (const StatefulElement& o : all) {
      const bool touched = e.changes.empty() || std::find(e.changes.begin(), e.changes.end(),
                                                          o.clock) != e.changes.end();
      // Only elements off the main clock that may show in the range matter. When none matches, the
      // element is still judged by its own overlap in the switch below.
      if (!o.placed && touched && o.start <= tLast && o.end > tFirst) return std::min(first, from);
    }
  }
  if (e.kind == FX_STATE_PICTURE) {
    if (!ActiveAt(e, tFirst)) return first;
    // Back to the latest frame at which something replaces the whole picture: drawing from
    // there rebuilds what shows through.
    for (long k = first; k >= 0; --k) {
      const double t = FrameTime(k, fps, start);
      for (const StatefulElement& c : all)
        if (c.kind == FX_STATE_CLEARS && c.placed && ActiveAt(c, t)) return k;
    }
    return 0;
  }
  const bool overlaps = e.start <= tLast && e.end > tFirst;
  if (!overlaps || !began) return first;
  switch (e.kind) {
    case FX_STATE_SECONDS: {
      // Rounded up to cover the whole reach: 2.5 s at 30 fps is 75 frames, so first 100 gives
      // frame 25, or the element's own first frame if that is later.
      const long back = static_cast<long>(std::ceil(e.amount * fps - 1e-9));
      return std::max(from, first - back);
    }
    case FX_STATE_FRAMES: return std::max(from, first - static_cast<long>(e.amount));
    case FX_STATE_UNBOUNDED:
    case FX_STATE_CLOCKS: return from;
    default: return first;
  }
}

}  // namespace

std::vector<StatefulElement> ReadStatefulElements(FxeDocument* document) {
  std::vector<StatefulElement> out;
  struct Open {
    int depth;
    double start, end;
    bool placed;
    std::string clock;
  };
  std::vector<Open> open;  // the contexts around the element being read
  const int count = fxe_element_count(document);
  for (int i = 0; i < count; ++i) {
    FxeElement e{};
    if (!fxe_element(document, i, &e)) continue;
    while (!open.empty() && open.back().depth >= e.depth) open.pop_back();
    // The span on the main clock: its own when it runs on "main", within its contexts' spans
    // on "main"; a span on another clock cannot be placed before drawing.
    const bool ownMain = std::strcmp(e.clock, "main") == 0;
    double start = ownMain ? e.start : 0.0;
    double end = ownMain ? static_cast<double>(e.end) : std::numeric_limits<double>::infinity();
    bool placed = ownMain;
    std::string clock = e.clock;
    for (const Open& o : open) {
      start = std::max(start, o.start);
      end = std::min(end, o.end);
      placed = placed && o.placed;
      // The contexts run from outermost to innermost, so the outermost one off "main" names the
      // clock.
      if (clock == "main") clock = o.clock;
    }
    char label[512];
    std::snprintf(label, sizeof label, "%s%s%s%s (line %d)", e.type, *e.name ? " '" : "", e.name,
                  *e.name ? "'" : "", e.line);
    // Pushed before the state is tested, because an element without state still limits the spans
    // of those inside it.
    open.push_back({e.depth, start, end, placed, clock});
    int kind = 0;
    double amount = 0;
    const char* changes = nullptr;
    if (!fxe_element_state(document, i, &kind, &amount, &changes)) continue;
    if (kind == FX_STATE_NONE && placed) continue;  // kept off the main clock: clocks reach it
    StatefulElement s{i, label, kind, amount, start, end, placed, clock, {}};
    // Splits the list at blanks; a doubled blank gives an empty piece, which is skipped, and a
    // null list leaves changes empty.
    for (const char* c = changes; c && *c;) {
      const char* blank = std::strchr(c, ' ');
      const size_t n = blank ? static_cast<size_t>(blank - c) : std::strlen(c);
      if (n) s.changes.emplace_back(c, n);
      c += n + (blank ? 1 : 0);
    }
    out.push_back(std::move(s));
  }
  return out;
}

PrerollPlan PlanPreroll(const std::vector<StatefulElement>& elements, long first, long end, int fps,
                        double start, int elementCount) {
  PrerollPlan plan;
  plan.firstFrame = plan.firstStepped = first;
  plan.stepped.assign(static_cast<size_t>(std::max(elementCount, 0)), 0);
  for (const StatefulElement& e : elements) {
    const long from = NeededFrom(e, elements, first, end, fps, start);
    // Added for elements that need nothing too, as 0, so that forced keeps the same indexes as
    // elements.
    plan.forced.push_back(first - from);
    if (from >= first) continue;
    if (e.kind == FX_STATE_PICTURE) {
      plan.firstFrame = std::min(plan.firstFrame, from);
    } else {
      plan.firstStepped = std::min(plan.firstStepped, from);
      // With elementCount 0 stepped is empty: firstStepped still moves back, but no element is
      // marked.
      if (e.index >= 0 && static_cast<size_t>(e.index) < plan.stepped.size())
        plan.stepped[static_cast<size_t>(e.index)] = 1;
    }
  }
  // Keeps firstStepped from lying after firstFrame. With first 100, an unbounded element from 20
  // and a picture from 60, frames 20 to 59 are stepped alone and 60 to 99 drawn without being
  // kept.
  plan.firstStepped = std::min(plan.firstStepped, plan.firstFrame);
  return plan;
}

std::string StateKindText(int kind, double amount) {
  char text[64];
  switch (kind) {
    case FX_STATE_SECONDS: std::snprintf(text, sizeof text, "seconds:%g", amount); return text;
    case FX_STATE_FRAMES: std::snprintf(text, sizeof text, "frames:%g", amount); return text;
    case FX_STATE_UNBOUNDED: return "unbounded";
    case FX_STATE_GLOBAL: return "global";
    case FX_STATE_PICTURE: return "picture";
    case FX_STATE_CLEARS: return "clears";
    case FX_STATE_CLOCKS: return "clocks";
    default: return "none";
  }
}

}  // namespace player
