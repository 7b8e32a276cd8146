// Numbers checked against what the studio writes and the engine reads; see value_checks.h.
#include "value_checks.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "document_text.h"
#include "sdk/definitions/values.h"

namespace studio {

namespace {

bool Number(const std::string& text, double& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(value);
}

// The time as the engine reads back the text the studio writes for it; false when it refuses it.
bool ReadBack(double seconds, float& back) {
  return std::isfinite(seconds) && fxe::ParseNumber(FormatSeconds(seconds), back);
}

// A number for a message when no typed text is at hand: short, never hundreds of digits.
std::string Short(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

}  // namespace

bool ReadSeconds(const std::string& typed, bool negative, double& seconds, std::string& error) {
  double v = 0;
  float back = 0;
  if (!Number(typed, v) || (!negative && v < 0)) {
    error = "'" + typed + "' is not a number of seconds";
    return false;
  }
  if (!ReadBack(v, back)) {
    error = "'" + typed + "' seconds is more than a document can hold";
    return false;
  }
  seconds = v;
  return true;
}

bool CheckWritableTiming(const std::string& what, double start, double end, std::string& error) {
  float startBack = 0, endBack = 0;
  if (!ReadBack(start, startBack)) {
    error = what + "the start " + Short(start) + " s is more than a document can hold";
    return false;
  }
  if (std::isinf(end) && end > 0) return true;  // open: no end is written
  if (!ReadBack(end, endBack)) {
    error = what + "the end " + Short(end) + " s is more than a document can hold";
    return false;
  }
  if (!(endBack > startBack)) {
    error = what + "the end must come after the start (" + FormatSeconds(start) + " and " +
            FormatSeconds(end) + " s as written)";
    return false;
  }
  return true;
}

bool ReadWhole(const std::string& typed, const char* what, int least, int most, int& value,
               std::string& error) {
  double v = 0;
  if (!Number(typed, v) || v != std::floor(v) || v < least || v > most) {
    error = std::string(what) + " '" + typed + "' is not a whole number from " +
            std::to_string(least) + " to " + std::to_string(most);
    return false;
  }
  value = int(v);
  return true;
}

}  // namespace studio
