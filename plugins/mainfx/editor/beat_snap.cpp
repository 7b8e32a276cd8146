// The curve editor's beats; see beat_snap.h.
#include "plugins/mainfx/editor/beat_snap.h"

#include <cmath>
#include <cstdlib>

namespace mainfx::editor {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

EditorBeats ReadEditorBeats(const char* text) {
  if (!text) return {};
  double numbers[2];
  const char* p = text;
  for (double& n : numbers) {
    while (Blank(*p)) ++p;
    if (!*p) return {};
    char* end = nullptr;
    n = std::strtod(p, &end);
    // strtod accepts "inf" and "nan" too, so having parsed something is not enough.
    if (end == p || !std::isfinite(n)) return {};
    p = end;
  }
  while (Blank(*p)) ++p;
  // Text after the second number rejects the whole grid.
  if (*p || !(numbers[0] > 0)) return {};
  return {numbers[0], numbers[1]};
}

double SnapToBeat(double t, const EditorBeats& beats) {
  if (!beats.on() || !std::isfinite(t)) return t;
  // With length 0.5 and offset 0.25, t = 1.1 lies 1.7 beats on, rounds to 2 and gives 1.25.
  return beats.offset + std::round((t - beats.offset) / beats.length) * beats.length;
}

float SnapToStep(float v, float step) {
  // Written as a negation so that a NaN step also returns v.
  if (!(step > 0) || !std::isfinite(v)) return v;
  return std::round(v / step) * step;
}

}  // namespace mainfx::editor
