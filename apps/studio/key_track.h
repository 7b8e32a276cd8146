// key_track.h - keys of an input kept in a curve element: which curve type animates which input
// type, and the key text of the curve's `data` input read and written as a list of keys.
//
// An input of type float, vector or rgba is animated by a `spline`, `vectorspline` or
// `rgbaspline` element whose output is linked to it. The keys live in the curve's key text
// ("KEY time values... tension bias continuity", see docs/curves.md); the studio changes that
// text and nothing else, so every tool reads the result as any other curve. Plain functions,
// no state: the project (project_keys.cpp) and the time line use them.
#ifndef APPS_STUDIO_KEY_TRACK_H
#define APPS_STUDIO_KEY_TRACK_H

#include <optional>
#include <string>
#include <vector>

namespace studio {

// The curve type that animates an input type and how many values its keys hold.
struct CurveKind {
  const char* type;  // "spline", "vectorspline", "rgbaspline"
  int values;        // 1, 3, 4
};
// The kind for an input type ("float", "vector", "rgba"); nothing for any other type.
std::optional<CurveKind> CurveKindForInput(const std::string& inputType);
// The kind of a curve element type; nothing for a type that is no keyable curve.
std::optional<CurveKind> CurveKindOfType(const std::string& elementType);

struct CurveKey {
  double time = 0;             // as written (before the curve's timescale)
  std::vector<double> values;  // `values` of the kind
  double tension = 0, bias = 0, continuity = 0;
};

// New keys for the curve element `curve` (an edit of several curves at once).
struct CurveEdit {
  int curve;
  std::vector<CurveKey> keys;
};

// Reads a key text as the curve effects do: `KEY` in any case, then the time, the values and
// tension, bias and continuity; a key cut short (by the end or the next KEY) reads its missing
// numbers as 0; words that are no number read as 0 (their numeric prefix); keys whose numbers are
// not finite are left out. The result is in time order (stable).
std::vector<CurveKey> ReadCurveKeys(const std::string& text, int values);
// One line a key, in time order, numbers in their shortest form (at most 6 decimals).
std::string WriteCurveKeys(const std::vector<CurveKey>& keys);

// Keys closer than this (seconds) to a time are "at" that time.
constexpr double kKeyTolerance = 0.0005;
// The key at `time`, or -1.
int KeyAt(const std::vector<CurveKey>& keys, double time);
// Replaces the values of the key at `time` or adds a key there, keeping time order. Returns its
// index.
int PutKey(std::vector<CurveKey>& keys, double time, const std::vector<double>& values);

// The numbers of a value text: exactly `count` finite numbers, else nothing with `error` saying
// what the text should be.
std::optional<std::vector<double>> ReadValueNumbers(const std::string& text, int count,
                                                    std::string& error);
// Numbers as a value text: "0.5 1 0 1".
std::string ValueText(const std::vector<double>& values);
// One number in its shortest form with at most 6 decimals ("2", "1.996753", "-0.25").
std::string ShortNumber(double v);

}  // namespace studio

#endif  // APPS_STUDIO_KEY_TRACK_H
