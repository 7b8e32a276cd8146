/*
 * Parses a keyword description into a spline and samples it through a loop. The constructor walks
 * the words with a Reader, sets type and loop fields as they come, and gathers keys in a KeyBatch
 * that is added to the spline only after the last word. The loop end is settled and the spline
 * prepared after that, since both depend on the complete set of keys. sample then maps the time
 * with MapLoopTime before evaluating.
 */
#include "shape_spline.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "key_batch.h"
#include "key_text.h"
#include "loop_time.h"
#include "message_place.h"

namespace curves {

namespace {

constexpr const char* kKeywords = "type loop loopstart loopend keys key";
// The values are positions in kKeywords counted from 1, with 0 for any other word, so the two
// lists must change together.
enum { kType = 1, kLoop, kLoopStart, kLoopEnd, kKeys, kKey };

// Walks the words of a description; `word` holds the current one.
struct Reader {
  VioWords* words;
  char word[128] = "";
  bool have = false;

  bool next() { return have = vio_words_next(words, word, sizeof word) != 0; }
  int keyword() const { return vio_keyword_index(word, kKeywords); }
  // Moves to the next word and says whether it is an argument (not a keyword, not the end).
  bool nextArgument() { return next() && keyword() == 0; }
};

}  // namespace

ShapeSpline::ShapeSpline(const char* text, int32_t dimension) : dimension(dimension) {
  spline = vio_spline_create(VIO_SPLINE_CURVE, dimension);
  if (!spline) {
    std::fprintf(stderr, "%sspline shape: %s\n", MessagePlace(), vio_error());
    // Leaving here also keeps a refused dimension from sizing the numbers vector below.
    return;
  }
  spline->type = VIO_SPLINE_HERMITE;
  Reader r{vio_words_open(text ? text : "")};
  std::vector<float> numbers(size_t(dimension) + 5);
  int keysRead = 0, keysAdded = 0;
  KeyBatch batch(spline);  // keys in any order, linked in time order at the end
  r.next();
  // Each case must leave the reader on the first word it has not used. When nextArgument fails on
  // a keyword, that keyword stays current and the next round handles it.
  while (r.have) {
    switch (r.keyword()) {
      case kType:
        if (r.nextArgument()) {
          // The position in this list is stored as the type itself, so its order must match the
          // spline type constants.
          const int type = vio_keyword_index(r.word, "linear hermite bspline");
          spline->type = type ? type : VIO_SPLINE_HERMITE;
          r.next();
        }
        break;
      case kLoop:
        if (r.nextArgument()) {
          const int mode = vio_keyword_index(r.word, "restart pingpong");
          if (mode) loopMode = mode;
          r.next();
        }
        break;
      case kLoopStart:
      case kLoopEnd:
      case kKeys: {
        // Saved first, because nextArgument overwrites the word that keyword() looks at.
        const int which = r.keyword();
        const bool argument = r.nextArgument();
        const float value = argument ? WordNumber(r.word) : 0.0f;
        if (which == kLoopStart) loopStart = value;
        if (which == kLoopEnd) loopEnd = value;
        if (which == kKeys && argument) {
          const long n = std::strtol(r.word, nullptr, 10);  // clamped to long, then to 32 bits
          keyCount = int32_t(n > INT32_MAX ? INT32_MAX : (n < INT32_MIN ? INT32_MIN : n));
        }
        if (argument) r.next();
        break;
      }
      case kKey: {
        ++keysRead;
        // Key number, time, values, tension, bias, continuity; up to the next keyword.
        std::fill(numbers.begin(), numbers.end(), 0.0f);
        // The loop reads a word before testing for room. With dimension 1 there are 6 slots, so a
        // seventh number is read, not stored, and then skipped by the default case.
        size_t got = 0;
        while (r.nextArgument() && got < numbers.size()) numbers[got++] = WordNumber(r.word);
        bool finite = true;
        // Starts at 1 because the key number in slot 0 is never used, so a bad one does no harm.
        for (size_t i = 1; i < numbers.size(); ++i) finite = finite && std::isfinite(numbers[i]);
        if (!finite) {
          std::fprintf(stderr, "%sspline shape: key %d left out: a number is NaN or infinite\n",
                       MessagePlace(), keysRead);
          break;
        }
        if (keysAdded >= kMaxKeys) break;
        batch.push(numbers[1], &numbers[2], numbers[size_t(dimension) + 2],
                   numbers[size_t(dimension) + 3], numbers[size_t(dimension) + 4]);
        ++keysAdded;
        if (numbers[1] > largestKeyTime) largestKeyTime = numbers[1];
        break;
      }
      default: r.next(); break;
    }
  }
  vio_words_close(r.words);
  batch.addAll("spline shape");
  // Done after all words, so keys written after "loopend" count too. With keys at 0 and 4 and no
  // loop end, the loop ends at 4; with only negative key times it stays 0.
  if (loopEnd == 0) loopEnd = largestKeyTime;
  vio_spline_prepare(spline);
}

ShapeSpline::~ShapeSpline() { vio_spline_release(spline); }

void ShapeSpline::sample(float time, float* out) const {
  if (!spline) {
    for (int32_t j = 0; j < dimension; ++j) out[j] = 0;
    return;
  }
  const float* v = vio_spline_evaluate(spline, MapLoopTime(time, loopMode, loopStart, loopEnd));
  std::memcpy(out, v, sizeof(float) * size_t(spline->dimension));
}

}  // namespace curves
