// line_index.h - line numbers of byte offsets in a text, for messages that
// say where in a document something is wrong.
//
// The index is taken from the text before the XML parser rewrites it in place,
// and costs one bit per byte of text (plus a count per 512 bytes) whatever the
// number of lines: a document of nothing but line feeds stays small.
#ifndef SDK_DEFINITIONS_LINE_INDEX_H
#define SDK_DEFINITIONS_LINE_INDEX_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fxe {

class LineIndex {
 public:
  explicit LineIndex(std::string_view text) : size_(text.size()) {
    feeds_.assign(text.size() / 64 + 1, 0);
    before_.assign(feeds_.size() / kWordsPerCount + 1, 0);
    uint32_t lines = 0;
    for (size_t w = 0; w < feeds_.size(); ++w) {
      if (w % kWordsPerCount == 0) before_[w / kWordsPerCount] = lines;
      const size_t begin = w * 64, end = begin + 64 < text.size() ? begin + 64 : text.size();
      uint64_t bits = 0;
      for (size_t i = begin; i < end; ++i) bits |= uint64_t(text[i] == '\n') << (i - begin);
      feeds_[w] = bits;
      lines += static_cast<uint32_t>(std::popcount(bits));
    }
  }

  // The 1-based line of a byte offset; offsets past the end count as the last line.
  int lineOf(ptrdiff_t offset) const {
    if (offset <= 0) return 1;
    size_t at = static_cast<size_t>(offset) < size_ ? static_cast<size_t>(offset) : size_;
    const size_t word = at / 64;
    uint32_t lines = before_[word / kWordsPerCount];
    for (size_t w = word - word % kWordsPerCount; w < word; ++w)
      lines += static_cast<uint32_t>(std::popcount(feeds_[w]));
    const unsigned bit = at % 64;
    if (bit)
      lines += static_cast<uint32_t>(std::popcount(feeds_[word] & (~uint64_t(0) >> (64 - bit))));
    return static_cast<int>(lines) + 1;
  }

 private:
  static constexpr size_t kWordsPerCount = 8;  // one running count per 512 bytes
  size_t size_;
  std::vector<uint64_t> feeds_;   // bit i of word w: byte 64w + i is a line feed
  std::vector<uint32_t> before_;  // line feeds before each group of kWordsPerCount words
};

}  // namespace fxe
#endif
