/*
 * Reads a whole file as raw bytes, with no newline translation.
 */
#include "test_files.h"

#include <fstream>
#include <iterator>

namespace fxtest {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace fxtest
