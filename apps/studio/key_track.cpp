// Keys of an input kept in a curve element; see key_track.h.
#include "key_track.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <strings.h>

namespace studio {

namespace {

// Case is ignored, so "key" starts a key as well.
bool IsKeyWord(const std::string& w) { return strcasecmp(w.c_str(), "KEY") == 0; }

// The longest numeric prefix in the C locale, as the curves' word reader reads it.
double NumberOf(const std::string& w) {
  // Stays 0 when no number can be read, as for "abc"; "1.5x" gives 1.5. from_chars does not accept
  // a leading plus, so it is stepped over.
  double v = 0;
  const char* b = w.c_str() + (w.size() > 1 && w[0] == '+' ? 1 : 0);
  std::from_chars(b, w.c_str() + w.size(), v);
  return v;
}

}  // namespace

std::optional<CurveKind> CurveKindForInput(const std::string& inputType) {
  if (inputType == "float") return CurveKind{"spline", 1};
  if (inputType == "vector") return CurveKind{"vectorspline", 3};
  if (inputType == "rgba") return CurveKind{"rgbaspline", 4};
  return std::nullopt;
}

// Searches through CurveKindForInput, so that both directions share one table: "vectorspline"
// gives the kind with 3 values.
std::optional<CurveKind> CurveKindOfType(const std::string& elementType) {
  for (const char* input : {"float", "vector", "rgba"}) {
    const auto kind = CurveKindForInput(input);
    if (elementType == kind->type) return kind;
  }
  return std::nullopt;
}

std::vector<CurveKey> ReadCurveKeys(const std::string& text, int values) {
  std::vector<std::string> words;
  {
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
  }
  std::vector<CurveKey> keys;
  // A key is its time, its values, then tension, bias and continuity: 5 numbers for a float, 8 for
  // an rgba.
  const size_t numbers = size_t(values) + 4;
  for (size_t i = 0; i < words.size(); ++i) {
    if (!IsKeyWord(words[i])) continue;
    // Numbers left out at the end of a key stay 0. With one value, "KEY 2 0.5" is time 2, value
    // 0.5 and zeros for the rest. Surplus words are passed over until the next KEY.
    std::vector<double> n(numbers, 0.0);
    size_t j = 0;
    while (j < numbers && i + 1 < words.size() && !IsKeyWord(words[i + 1]))
      n[j++] = NumberOf(words[++i]);
    // from_chars also reads "inf" and "nan"; a key holding one is dropped, and the others are
    // kept.
    if (!std::all_of(n.begin(), n.end(), [](double v) { return std::isfinite(v); })) continue;
    CurveKey k;
    k.time = n[0];
    k.values.assign(n.begin() + 1, n.begin() + 1 + values);
    k.tension = n[size_t(values) + 1];
    k.bias = n[size_t(values) + 2];
    k.continuity = n[size_t(values) + 3];
    keys.push_back(std::move(k));
  }
  // Stable, so keys with equal times stay in the order of the text. KeyAt, PutKey and the key rows
  // work on this time order.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
  return keys;
}

std::string ShortNumber(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", v);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // 100 goes from "100.000000" to "100." and then "100"; the point stops the loop above from
  // eating the zeros before it.
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative number such as -0.0000001 rounds to "-0.000000" and would otherwise be written
  // as "-0".
  if (s == "-0") s = "0";
  return s;
}

std::string ValueText(const std::vector<double>& values) {
  std::string out;
  for (double v : values) out += (out.empty() ? "" : " ") + ShortNumber(v);
  return out;
}

// Writes the fields in the order ReadCurveKeys takes them, one key per line with no line break at
// the end. Numbers are rounded to six decimals.
std::string WriteCurveKeys(const std::vector<CurveKey>& keys) {
  std::string out;
  for (const CurveKey& k : keys) {
    if (!out.empty()) out += '\n';
    out += "KEY " + ShortNumber(k.time) + " " + ValueText(k.values) + " " + ShortNumber(k.tension) +
           " " + ShortNumber(k.bias) + " " + ShortNumber(k.continuity);
  }
  return out;
}

// Returns the first match when several keys lie within the tolerance, or -1 for none.
int KeyAt(const std::vector<CurveKey>& keys, double time) {
  for (size_t i = 0; i < keys.size(); ++i)
    if (std::abs(keys[i].time - time) < kKeyTolerance) return int(i);
  return -1;
}

int PutKey(std::vector<CurveKey>& keys, double time, const std::vector<double>& values) {
  const int at = KeyAt(keys, time);
  if (at >= 0) {
    // The key found keeps its own time, tension, bias and continuity.
    keys[size_t(at)].values = values;
    return at;
  }
  CurveKey k;
  k.time = time;
  k.values = values;
  const auto it = std::upper_bound(keys.begin(), keys.end(), time,
                                   [](double t, const CurveKey& key) { return t < key.time; });
  const auto index = it - keys.begin();  // taken before the insert moves the keys
  keys.insert(it, std::move(k));
  return int(index);
}

std::optional<std::vector<double>> ReadValueNumbers(const std::string& text, int count,
                                                    std::string& error) {
  std::istringstream in(text);
  std::vector<double> out;
  for (std::string w; in >> w;) {
    double v = 0;
    const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    // Stricter than NumberOf: the whole word must be a finite number, so "1.5x" is refused here
    // instead of being read as 1.5.
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(v)) {
      error = "'" + w + "' is not a number";
      return std::nullopt;
    }
    out.push_back(v);
  }
  // Too few and too many are both refused: "1 2" for a vector gives "'1 2' is not 3 numbers".
  // `error` is written only on failure.
  if (int(out.size()) != count) {
    error = "'" + text + "' is not " +
            (count == 1 ? std::string("one number") : std::to_string(count) + " numbers");
    return std::nullopt;
  }
  return out;
}

}  // namespace studio
