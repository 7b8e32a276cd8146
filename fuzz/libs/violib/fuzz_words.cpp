// Fuzz target: the word reader over any text, driven by the text's own bytes.
#include <cstdint>
#include <string>

#include "libs/violib/violib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // cut at a 0 byte
  VioWords* words = vio_words_open(text.c_str());
  char buffer[8] = "";
  for (size_t i = 0; i < size + 2; ++i) {
    switch ((size ? data[i % size] : i) % 5) {
      case 0: vio_words_next(words, buffer, sizeof buffer); break;
      case 1: vio_words_int(words); break;
      case 2: vio_words_float(words); break;
      case 3: vio_words_rest_of_line(words, buffer, 1 + i % sizeof buffer); break;
      case 4: vio_keyword_index(buffer, text.c_str()); break;
    }
  }
  vio_words_close(words);
  return 0;
}
