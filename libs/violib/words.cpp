// The word reader: blank-separated words, numbers and lines out of a text.
// The rules (blanks, line ends, cut words, numbers, the end of the text) are in violib.h.
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "internal.h"

// Turns a text into words, numbers and lines by moving one byte offset forward through it; no read
// moves it back. TakeWord does the scanning for the word and number reads and for the keyword
// search, and returns views into the text that last only as long as that text. An opened reader
// works on its own copy, while the keyword search sets up a temporary reader directly over the
// caller's list. Word, number and line reads share the offset, so they can be mixed freely and
// each continues where the last one stopped.
struct VioWords {
  char* text;
  size_t size;
  size_t position;
};

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The next word, consumed; empty at the end of the text.
std::string_view TakeWord(VioWords* words) {
  size_t p = words->position;
  while (p < words->size && IsBlank(words->text[p])) ++p;
  const size_t start = p;
  while (p < words->size && !IsBlank(words->text[p])) ++p;
  // The offset stops on the blank after the word, not past it. A line read after the last word of
  // a line therefore gives that line's empty rest instead of swallowing the next line.
  words->position = p;
  return {words->text + start, p - start};
}

void CopyOut(std::string_view text, char* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return;
  // A text as long as the buffer must be cut too, to leave room for the final 0: "abcdef" with
  // capacity 4 gives n = 3 and "abc".
  const size_t n = text.size() < capacity ? text.size() : capacity - 1;
  if (n) std::memcpy(buffer, text.data(), n);  // an empty view may have no data pointer
  buffer[n] = 0;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

extern "C" VioWords* vio_words_open(const char* text) {
  if (!text) return vio::Fail<VioWords*>(nullptr, "word reader: no text");
  const size_t size = std::strlen(text);
  auto* words = static_cast<VioWords*>(vio_alloc(sizeof(VioWords)));
  if (!words) return nullptr;
  words->text = static_cast<char*>(vio_alloc(size + 1));
  if (!words->text) {
    vio_free(words);
    return nullptr;
  }
  std::memcpy(words->text, text, size + 1);
  words->size = size;
  words->position = 0;
  return words;
}

extern "C" int vio_words_next(VioWords* words, char* buffer, size_t capacity) {
  // Emptied first, so that the early returns below leave a valid empty string.
  CopyOut({}, buffer, capacity);
  if (!words) return 0;
  const std::string_view word = TakeWord(words);
  if (word.empty()) return 0;
  CopyOut(word, buffer, capacity);
  return 1;
}

extern "C" int vio_words_int(VioWords* words) {
  if (!words) return 0;
  std::string_view word = TakeWord(words);
  // std::from_chars accepts a leading minus but not a plus.
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  // Wider than the result, so that 3000000000 is read whole and clamped below; only values beyond
  // 64 bits take the out-of-range branch.
  long long value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Every digit was read; the sign says which way to clamp.
    return (!word.empty() && word.front() == '-') ? INT_MIN : INT_MAX;
  }
  if (error != std::errc()) return 0;
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

extern "C" float vio_words_float(VioWords* words) {
  if (!words) return 0.0f;
  std::string_view word = TakeWord(words);
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  float value = 0.0f;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // std::from_chars leaves the value unchanged here, so strtof tells the two cases apart. It needs
  // a terminated string, which the view is not, hence the copy.
  if (error == std::errc::result_out_of_range) {
    // Too large gives an infinity of the right sign, too small a zero.
    return std::strtof(std::string(word).c_str(), nullptr);
  }
  return error == std::errc() ? value : 0.0f;
}

extern "C" int vio_words_rest_of_line(VioWords* words, char* buffer, size_t capacity) {
  CopyOut({}, buffer, capacity);
  if (!words || words->position >= words->size) return 0;
  size_t p = words->position;
  size_t end = p;
  while (end < words->size && words->text[end] != '\n') ++end;
  // Set before trimming moves `end` off the line feed. With "a  b \r\nc" and the offset at 1,
  // `end` is 6, the offset becomes 7, and trimming leaves "b".
  words->position = end < words->size ? end + 1 : end;
  while (p < end && IsBlank(words->text[p])) ++p;
  while (end > p && IsBlank(words->text[end - 1])) --end;
  CopyOut({words->text + p, end - p}, buffer, capacity);
  return 1;
}

extern "C" int vio_keyword_index(const char* word, const char* keywords) {
  if (!word || !*word || !keywords) return 0;
  // The cast is sound because TakeWord only reads the text. This reader borrows the list, so it
  // must not go to vio_words_close.
  VioWords list{const_cast<char*>(keywords), std::strlen(keywords), 0};
  int index = 1;
  for (std::string_view keyword = TakeWord(&list); !keyword.empty();
       keyword = TakeWord(&list), ++index) {
    if (EqualIgnoringCase(keyword, word)) return index;
  }
  return 0;
}

extern "C" void vio_words_close(VioWords* words) {
  if (!words) return;
  vio_free(words->text);
  vio_free(words);
}
