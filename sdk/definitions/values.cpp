/*
 * Turns the text of property types and values into typed form. ParsePropertyType maps a type text
 * to a kind, with the names of an enum in order; ParseValue then uses that kind to write a value's
 * bytes into a fixed buffer, and DescribeKind words the error when the text doesn't fit.
 * Conversion rests on from_chars, so the locale plays no part, and a value must use up its whole
 * text. Callers need a parsed PropertyType first, and must handle string, image and resource
 * values themselves, as ParseValue refuses them.
 */
#include "values.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace fxe {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at runs of blanks.
std::vector<std::string_view> Words(std::string_view s) {
  // The words are views into `s`, so they last only as long as the caller's text.
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !IsBlank(s[j])) ++j;
    // After trailing blanks i and j both stand at the end; without this test an empty word would
    // be added and the count in Floats would be wrong.
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool OneFloat(std::string_view w, float& out) {
  // from_chars takes a '-' but no '+', so a leading '+' is removed first.
  if (!w.empty() && w.front() == '+') w.remove_prefix(1);
  if (w.empty()) return false;
  const char* end = w.data() + w.size();
  auto [p, ec] = std::from_chars(w.data(), end, out);
  // from_chars reports too large and too small alike, so the text is read again as a double to
  // tell them apart. "1e-50" fits a double below 1 and becomes the nearest float, here 0; "1e50"
  // fits one too but is not below 1, and ends at `return false`.
  if (ec == std::errc::result_out_of_range && p == end) {
    // Too small for a float ("1e-50") is still a number: the nearest float, which may be 0.
    // Too large stays refused, as infinity is.
    double d;
    auto [q, dec] = std::from_chars(w.data(), end, d);
    if (dec == std::errc() && q == end && std::fabs(d) < 1.0) {
      out = static_cast<float>(d);
      return true;
    }
    // Out of range even for a double: a negative exponent, as in "1e-400", marks the value as
    // tiny, and it becomes a zero that keeps its sign.
    const size_t e = w.find_first_of("eE");
    if (dec == std::errc::result_out_of_range && e != std::string_view::npos && e + 1 < w.size() &&
        w[e + 1] == '-') {
      out = w.front() == '-' ? -0.0f : 0.0f;
      return true;
    }
    return false;
  }
  // `p == end` refuses trailing characters ("1.5x"); isfinite refuses "inf" and "nan", which
  // from_chars accepts.
  return ec == std::errc() && p == end && std::isfinite(out);
}

bool OneInt(std::string_view w, int32_t& out) {
  if (!w.empty() && w.front() == '+') w.remove_prefix(1);
  if (w.empty()) return false;
  const char* end = w.data() + w.size();
  auto [p, ec] = std::from_chars(w.data(), end, out);
  // "1.5" stops at the point and fails `p == end`; 2147483648 is one above the int32_t range and
  // fails on `ec`.
  return ec == std::errc() && p == end;
}

// `count` floats separated by blanks.
bool Floats(std::string_view text, int count, uint8_t* out) {
  // The words must match `count` exactly. Values go out as 4-byte floats one after another, so a
  // bad third word leaves the first two written: the bytes count only when the result is true.
  std::vector<std::string_view> w = Words(text);
  if (static_cast<int>(w.size()) != count) return false;
  for (int i = 0; i < count; ++i) {
    float f;
    if (!OneFloat(w[i], f)) return false;
    std::memcpy(out + 4 * i, &f, 4);
  }
  return true;
}

// Folds only A to Z, which is enough because ParsePropertyType admits only lower-case letters and
// digits in enum names.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string Quoted(std::string_view text) {
  std::string s;
  s.reserve(text.size() + 2);
  s += '\'';
  s.append(text);
  s += '\'';
  return s;
}

}  // namespace

bool ParsePropertyType(std::string_view text, PropertyType& out, std::string& error) {
  struct Named {
    const char* name;
    ValueKind kind;
  };
  // Several names share kPointer; only `text` still tells them apart, and the error messages use
  // it.
  static const Named kNamed[] = {
      {"float", ValueKind::kFloat},
      {"int", ValueKind::kInt},
      {"string", ValueKind::kString},
      {"vector", ValueKind::kVector},
      {"rgba", ValueKind::kRgba},
      {"angleaxis", ValueKind::kAngleAxis},
      {"quaternion", ValueKind::kQuaternion},
      {"image", ValueKind::kImage},
      {"resource", ValueKind::kResource},
      {"geom", ValueKind::kPointer},
      {"float-grid", ValueKind::kPointer},
      {"float-array", ValueKind::kPointer},
      {"vector-array", ValueKind::kPointer},
      {"rgba-array", ValueKind::kPointer},
      {"trivertexarray", ValueKind::kPointer},
      {"viopixmap", ValueKind::kPointer},
  };
  // Clears what an earlier use left behind; old enum names would otherwise shift the indices of
  // new ones.
  out = PropertyType{};
  out.text = std::string(text);
  for (const Named& n : kNamed) {
    if (text == n.name) {
      out.kind = n.kind;
      return true;
    }
  }
  constexpr std::string_view kEnum = "enum(";
  if (text.size() > kEnum.size() && text.substr(0, kEnum.size()) == kEnum && text.back() == ')') {
    out.kind = ValueKind::kEnum;
    // Cuts out what stands between the brackets: "enum(a,b)" has 9 characters, so 9 - 5 - 1 = 3
    // are taken, "a,b". "enum()" gives an empty list, and its single empty name is refused below.
    std::string_view list = text.substr(kEnum.size(), text.size() - kEnum.size() - 1);
    size_t begin = 0;
    while (true) {
      size_t comma = list.find(',', begin);
      std::string_view name = list.substr(
          begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin);
      if (name.empty()) {
        error = "enum type " + Quoted(text) + " has an empty name";
        return false;
      }
      // Values are matched without regard to case, so upper-case names could
      // clash; blanks would make two spellings of one type.
      for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
          error = "enum type " + Quoted(text) + ": " + Quoted(name) +
                  " is not a name of lower-case letters and digits";
          return false;
        }
      }
      for (const std::string& known : out.enumNames) {
        if (known == name) {
          error = "enum type " + Quoted(text) + " names " + Quoted(name) + " twice";
          return false;
        }
      }
      // The position in this list is the value that ParseValue stores, so the order of the names
      // must be kept.
      out.enumNames.emplace_back(name);
      if (comma == std::string_view::npos) break;
      // After a trailing comma `begin` equals the list's size, which substr allows; it gives an
      // empty name, refused on the next round.
      begin = comma + 1;
    }
    return true;
  }
  error = "unknown property type " + Quoted(text);
  return false;
}

// Sizes in bytes. Those of the number kinds must agree with what ParseValue writes: 3 floats make
// 12, 4 make 16, and an enum is its 4-byte index.
uint32_t ValueSize(ValueKind kind) {
  switch (kind) {
    case ValueKind::kFloat:
    case ValueKind::kInt:
    case ValueKind::kEnum:
    case ValueKind::kImage: return 4;
    case ValueKind::kString:
    case ValueKind::kPointer: return 8;
    case ValueKind::kVector: return 12;
    case ValueKind::kRgba:
    case ValueKind::kAngleAxis:
    case ValueKind::kQuaternion: return 16;
    case ValueKind::kResource: return 24;
  }
  return 8;
}

// The phrases are worded to follow "is not", as in "'x' is not a number"; keep that form when
// adding a kind.
std::string DescribeKind(const PropertyType& type) {
  switch (type.kind) {
    case ValueKind::kFloat: return "a number";
    case ValueKind::kInt: return "a whole number";
    case ValueKind::kString: return "a text";
    case ValueKind::kVector: return "a vector (3 numbers)";
    case ValueKind::kRgba: return "an rgba colour (4 numbers)";
    case ValueKind::kAngleAxis: return "an angleaxis (4 numbers: angle, axis x y z)";
    case ValueKind::kQuaternion: return "a quaternion (4 numbers)";
    case ValueKind::kEnum: {
      std::string s = "one of ";
      for (size_t i = 0; i < type.enumNames.size(); ++i) {
        if (i) s += ", ";
        s += type.enumNames[i];
      }
      return s;
    }
    case ValueKind::kImage: return "an image file name or none";
    case ValueKind::kResource: return "a file name";
    case ValueKind::kPointer: return "nothing (a " + type.text + " value can only be sourced)";
  }
  return "";
}

bool ParseValue(const PropertyType& type, std::string_view text, uint8_t out[kMaxPlainValue],
                std::string& error) {
  // `out` is really a pointer, so sizeof would give the wrong size here. Clearing the whole buffer
  // gives the bytes past a short value a fixed content of zero.
  std::memset(out, 0, kMaxPlainValue);
  std::string_view t = Trim(text);
  bool ok = false;
  switch (type.kind) {
    case ValueKind::kFloat: {
      float f;
      ok = OneFloat(t, f);
      if (ok) std::memcpy(out, &f, 4);
      break;
    }
    case ValueKind::kInt: {
      int32_t i;
      ok = OneInt(t, i);
      if (ok) std::memcpy(out, &i, 4);
      break;
    }
    case ValueKind::kVector: ok = Floats(t, 3, out); break;
    case ValueKind::kRgba:
    case ValueKind::kAngleAxis:
    case ValueKind::kQuaternion: ok = Floats(t, 4, out); break;
    case ValueKind::kEnum: {
      // Names as declared; letter case is not significant.
      for (size_t i = 0; i < type.enumNames.size(); ++i) {
        if (EqualsNoCase(type.enumNames[i], t)) {
          // Stored as a 4-byte index: "B" for enum(a,b) writes 1.
          int32_t index = static_cast<int32_t>(i);
          std::memcpy(out, &index, 4);
          ok = true;
          break;
        }
      }
      break;
    }
    // Only blank text is accepted, and it leaves the bytes zero.
    case ValueKind::kPointer: ok = t.empty(); break;
    case ValueKind::kString:
    case ValueKind::kImage:
    case ValueKind::kResource:
      error = "internal: " + type.text + " values are not plain values";
      return false;
  }
  // Quotes the text as given, blanks included, rather than the trimmed copy.
  if (!ok) error = Quoted(text) + " is not " + DescribeKind(type);
  return ok;
}

// Follows the same rules as a float property, without needing a PropertyType or giving a reason on
// failure.
bool ParseNumber(std::string_view text, float& out) { return OneFloat(Trim(text), out); }

}  // namespace fxe
