// line_index.h - line numbers of byte offsets in a text, for messages that
// say where in a document something is wrong.
#ifndef FXENGINE_LINE_INDEX_H
#define FXENGINE_LINE_INDEX_H

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace fxe {

class LineIndex {
 public:
  explicit LineIndex(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') lineStarts_.push_back(i + 1);
    }
  }
  // The 1-based line of a byte offset; offsets past the end count as the last line.
  int lineOf(ptrdiff_t offset) const {
    if (offset < 0) return 1;
    auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), static_cast<size_t>(offset));
    return static_cast<int>(it - lineStarts_.begin()) + 1;
  }

 private:
  std::vector<size_t> lineStarts_;  // offsets just after each line feed
};

}  // namespace fxe
#endif
