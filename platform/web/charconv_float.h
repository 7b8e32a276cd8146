// Floating-point std::from_chars and std::to_chars for the web build, whose standard library
// (Emscripten 3.1.6's libc++) declares only the integer ones. Forced into every web source
// (cmake/WebBuild.cmake), so that the shared code reads numbers the same way in both builds. strtod
// rounds correctly, as from_chars does; what from_chars refuses or stops at (leading space or '+',
// hexadecimal floats, an exponent in fixed format) is held back from strtod first.
#pragma once

#ifdef __cplusplus
#include <cerrno>
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace fxweb_charconv {

template <typename T>
std::from_chars_result FromChars(const char* first, const char* last, T& value,
                                 std::chars_format format) {
  std::from_chars_result result{first, std::errc::invalid_argument};
  if (first >= last || *first == '+' || *first == ' ' || (*first >= '\t' && *first <= '\r'))
    return result;
  char text[128];
  size_t length = static_cast<size_t>(last - first);
  if (length >= sizeof text) length = sizeof text - 1;
  std::memcpy(text, first, length);
  text[length] = 0;
  // Where strtod would read more than from_chars: "0x..." is "0"; fixed has no exponent.
  const size_t sign = text[0] == '-' ? 1 : 0;
  if (text[sign] == '0' && (text[sign + 1] == 'x' || text[sign + 1] == 'X')) text[sign + 1] = 0;
  if (format == std::chars_format::fixed)
    for (size_t i = 0; i < length; ++i)
      if (text[i] == 'e' || text[i] == 'E') text[i] = 0;
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(text, &end);
  if (end == text) return result;
  result.ptr = first + (end - text);
  const T narrowed = static_cast<T>(parsed);
  if (errno == ERANGE || (parsed != 0 && narrowed == 0) ||
      (__builtin_isinf(narrowed) && !__builtin_isinf(parsed))) {
    result.ec = std::errc::result_out_of_range;
    return result;
  }
  value = narrowed;
  result.ec = std::errc{};
  return result;
}

// Writes with snprintf: "%.*f" for fixed with a precision (as to_chars, correctly rounded); with
// no format, the shortest "%.*g" that reads back to the same value (to_chars' shortest form may
// choose fixed notation where this writes an exponent).
template <typename T>
std::to_chars_result ToChars(char* first, char* last, T value, const char* format, int precision) {
  char text[512];
  int length = 0;
  if (precision >= 0) {
    length = std::snprintf(text, sizeof text, format, precision, static_cast<double>(value));
  } else {
    for (int digits = 1; digits <= 17; ++digits) {
      length = std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
      if (static_cast<T>(std::strtod(text, nullptr)) == value || value != value) break;
    }
  }
  if (length < 0 || length >= static_cast<int>(sizeof text) || length > last - first)
    return {last, std::errc::value_too_large};
  std::memcpy(first, text, static_cast<size_t>(length));
  return {first + length, std::errc{}};
}

}  // namespace fxweb_charconv

namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general) {
  return fxweb_charconv::FromChars(first, last, value, format);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format format = chars_format::general) {
  return fxweb_charconv::FromChars(first, last, value, format);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return fxweb_charconv::ToChars(first, last, value, "", -1);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
  return fxweb_charconv::ToChars(first, last, value, "", -1);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
  return fxweb_charconv::ToChars(first, last, value,
                                 format == chars_format::fixed ? "%.*f" : "%.*g", precision);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format,
                                int precision) {
  return fxweb_charconv::ToChars(first, last, value,
                                 format == chars_format::fixed ? "%.*f" : "%.*g", precision);
}
}  // namespace std
#endif
