#include "key_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "key_batch.h"
#include "message_place.h"
#include "vintra/debug.h"

namespace curves {

float WordNumber(const char* word) {
  const char* begin = word;
  const char* end = word + std::strlen(word);
  bool negative = false;
  if (begin < end && (*begin == '+' || *begin == '-')) {
    negative = *begin == '-';
    ++begin;
  }
  // from_chars takes no sign of its own before "inf", "nan" or a digit once we took ours.
  if (begin < end && (*begin == '+' || *begin == '-')) return 0.0f;
  float value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error == std::errc::invalid_argument) return 0.0f;
  if (error == std::errc::result_out_of_range) {
    // Too large or too small for a float: the exponent's sign says which.
    const char* e = static_cast<const char*>(std::memchr(begin, 'e', size_t(stop - begin)));
    if (!e) e = static_cast<const char*>(std::memchr(begin, 'E', size_t(stop - begin)));
    value = (e && e[1] == '-') ? 0.0f : HUGE_VALF;
  }
  return negative ? -value : value;
}

namespace {

// "key" in any ASCII case (the C library's strcasecmp goes through the locale, and every word of a
// text is tested).
bool IsKeyWord(const char* word) {
  return (word[0] | 0x20) == 'k' && (word[1] | 0x20) == 'e' && (word[2] | 0x20) == 'y' &&
         word[3] == 0;
}

}  // namespace

bool CheckKeyText(const char* text, int dimension, std::string& problem) {
  if (!text) return true;
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  // What follows `at`, on one line and cut, for the message.
  const auto from = [&](const char* at) {
    std::string rest;
    for (const char* p = at; *p && rest.size() < 40; ++p) rest += blank(*p) ? ' ' : *p;
    if (std::strlen(at) > 40) rest += "...";
    return rest;
  };
  const auto isNumber = [](const std::string& w) {
    const char* b = w.data();
    const char* e = b + w.size();
    if (b < e && (*b == '+' || *b == '-')) ++b;
    if (b < e && (*b == '+' || *b == '-')) return false;
    float value = 0;
    const auto [stop, error] = std::from_chars(b, e, value);
    return stop == e && b != e && (error == std::errc() || error == std::errc::result_out_of_range);
  };
  const int numbers = 4 + dimension;
  int key = 0, expected = 0;  // numbers still expected for the current key
  for (const char* p = text; *p;) {
    while (*p && blank(*p)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && !blank(*p)) ++p;
    const std::string word(start, size_t(p - start));
    if (IsKeyWord(word.c_str())) {
      ++key;
      expected = numbers;
      continue;
    }
    if (expected > 0) {
      if (!isNumber(word)) {
        problem = "key " + std::to_string(key) + ": '" + from(start).substr(0, word.size()) +
                  "' is not a number, at '" + from(start) + "'";
        return false;
      }
      --expected;
    }
  }
  return true;
}

float ReadKeyText(const char* text, VioSpline* spline, float timeFactor, bool progress) {
  float largest = -1;
  if (!spline) return largest;
  VioWords* words = vio_words_open(text ? text : "");
  const int dimension = spline->dimension;
  const int numbers = 4 + dimension;  // time, values, tension, bias, continuity
  std::vector<float> key(size_t(numbers), 0.0f);
  char word[128];
  bool haveWord = vio_words_next(words, word, sizeof word) != 0;
  int keysRead = 0, keysAdded = 0;
  bool warnedLimit = false;
  KeyBatch batch(spline);  // keys in any order, linked in time order at the end
  while (haveWord) {
    if (!IsKeyWord(word)) {
      haveWord = vio_words_next(words, word, sizeof word) != 0;
      continue;
    }
    ++keysRead;
    // The key's numbers run up to the next "KEY" or the end; missing ones are 0.
    int got = 0;
    std::fill(key.begin(), key.end(), 0.0f);
    while ((haveWord = vio_words_next(words, word, sizeof word) != 0) && got < numbers &&
           !IsKeyWord(word))
      key[size_t(got++)] = WordNumber(word);
    const float time = key[0] * timeFactor;
    bool finite = std::isfinite(time);
    for (float v : key) finite = finite && std::isfinite(v);
    if (!finite) {
      std::fprintf(stderr, "%sspline key text: key %d left out: a number is NaN or infinite\n",
                   MessagePlace(), keysRead);
      continue;
    }
    if (keysAdded >= kMaxKeys) {
      if (!warnedLimit)
        std::fprintf(stderr, "%sspline key text: more than %d keys, key %d and later left out\n",
                     MessagePlace(), kMaxKeys, keysRead);
      warnedLimit = true;
      continue;
    }
    batch.push(time, &key[1], key[size_t(dimension) + 1], key[size_t(dimension) + 2],
               key[size_t(dimension) + 3]);
    ++keysAdded;
    if (time > largest) largest = time;
    if (progress) fx::DebugPrint("QSpline got key\n");
  }
  vio_words_close(words);
  batch.addAll("spline key text");
  vio_spline_prepare(spline);
  return largest;
}

namespace {

void AppendNumber(std::string& out, float value, const char* after) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (error == std::errc()) {
    out.append(buffer, end);
  } else {
    out += std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  }
  out += after;
}

// `value` with six decimals, as "%f" writes it; "" when it does not fit.
std::string Fixed6(double value) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

// The time to write for a key stored at `stored` after ReadKeyText multiplied it by `factor`: a
// six-decimal number that reads back (times `factor`) to exactly `stored`, from the floats
// nearest stored / factor; so saving and loading again leaves the curve, and the text, as they
// were. Where none is found, the six-decimal number nearest stored / factor.
std::string AuthoredTime(float stored, float factor) {
  const double authored = double(stored) / double(factor);
  const std::string nearest = Fixed6(authored);
  if (!(std::fabs(authored) < 1e9)) return nearest;  // beyond what six decimals in a double hold
  const float closest = float(authored);
  float above = closest, below = closest;
  for (int i = 0; i < 9; ++i) {
    const float candidate = i == 0  ? closest
                            : i % 2 ? (above = std::nextafter(above, HUGE_VALF))
                                    : (below = std::nextafter(below, -HUGE_VALF));
    if (candidate * factor != stored) continue;
    // The six-decimal texts next to the candidate that read as it.
    const double micro = std::nearbyint(double(candidate) * 1e6);
    for (const double step : {0.0, 1.0, -1.0}) {
      std::string text = Fixed6((micro + step) / 1e6);
      if (!text.empty() && WordNumber(text.c_str()) == candidate) return text;
    }
  }
  return nearest;
}

}  // namespace

std::string WriteKeyText(const VioSpline* spline, float timeFactor) {
  std::string out;
  if (!spline) return out;
  const bool scaled = timeFactor != 1 && std::isfinite(timeFactor) && timeFactor != 0;
  for (const VioSplineKey* k = spline->first; k; k = k->next) {
    out += "KEY ";
    if (scaled && std::isfinite(k->time))
      out += AuthoredTime(k->time, timeFactor) + " ";
    else
      AppendNumber(out, k->time, " ");
    for (int j = 0; j < spline->dimension; ++j) AppendNumber(out, k->values[j], " ");
    AppendNumber(out, k->tension, " ");
    AppendNumber(out, k->bias, " ");
    AppendNumber(out, k->continuity, "\n");
  }
  return out;
}

}  // namespace curves
