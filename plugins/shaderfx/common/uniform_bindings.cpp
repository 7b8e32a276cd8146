/*
 * Parses a list of NAME=VALUE entries into bindings, stopping at the first bad one.
 * ParseUniformBindings cuts the text into entries and checks the names, and ReadValue decides what
 * kind of value each has. A non-empty reason string is what marks an entry as bad.
 */
#include "uniform_bindings.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace shaderfx {

namespace {

bool IsIdentifier(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// The whole text must be a finite number: "1.5x" and "inf" fail. from_chars does not accept a
// leading plus, so it is removed first.
bool ReadNumber(std::string_view s, float& out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

bool ReadValue(std::string_view v, UniformBinding& b, std::string& why) {
  // Only a letter and one digit count as an input. "p9" gets the range message, while "p12" is
  // tried as a number and fails with the general one.
  if (v.size() == 2 && (v[0] == 'p' || v[0] == 'v') &&
      std::isdigit(static_cast<unsigned char>(v[1]))) {
    b.input = v[1] - '0';
    if (v[0] == 'p') {
      b.kind = UniformBinding::kFloatInput;
      if (b.input > 7) why = "there are inputs p0 to p7";
    } else {
      b.kind = UniformBinding::kVectorInput;
      if (b.input > 3) why = "there are inputs v0 to v3";
    }
    return why.empty();
  }
  const size_t c1 = v.find(',');
  if (c1 == std::string_view::npos) {
    b.kind = UniformBinding::kFloat;
    if (ReadNumber(v, b.value[0])) return true;
    why = "the value is not p0..p7, v0..v3, a number or three numbers joined by commas";
    return false;
  }
  const size_t c2 = v.find(',', c1 + 1);
  b.kind = UniformBinding::kVector;
  // Exactly two commas are required, so "1,0.5" and "1,2,3,4" are both refused.
  if (c2 != std::string_view::npos && v.find(',', c2 + 1) == std::string_view::npos &&
      ReadNumber(v.substr(0, c1), b.value[0]) &&
      ReadNumber(v.substr(c1 + 1, c2 - c1 - 1), b.value[1]) &&
      ReadNumber(v.substr(c2 + 1), b.value[2]))
    return true;
  why = "a vector is three numbers joined by commas";
  return false;
}

}  // namespace

bool ParseUniformBindings(std::string_view text, std::vector<UniformBinding>& out,
                          std::string& error) {
  out.clear();
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() &&
           (std::isspace(static_cast<unsigned char>(text[at])) || text[at] == ';'))
      ++at;
    size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
           text[end] != ';')
      ++end;
    // Only separators were left, as after a closing semicolon.
    if (end == at) break;
    const std::string_view entry = text.substr(at, end - at);
    at = end;
    const size_t eq = entry.find('=');
    UniformBinding b;
    std::string why;
    if (eq == std::string_view::npos) {
      why = "write NAME=VALUE";
    } else if (!IsIdentifier(entry.substr(0, eq))) {
      why = "the name is not a GLSL name";
    } else {
      b.name = std::string(entry.substr(0, eq));
      // The result can be ignored because a failure always fills why. The duplicate test below
      // runs only while why is empty, so the first reason is kept.
      ReadValue(entry.substr(eq + 1), b, why);
      for (const UniformBinding& earlier : out)
        if (why.empty() && earlier.name == b.name) why = "the name is given twice";
    }
    if (!why.empty()) {
      error = "uniforms: '" + std::string(entry) + "': " + why;
      return false;
    }
    out.push_back(std::move(b));
  }
  return true;
}

}  // namespace shaderfx
