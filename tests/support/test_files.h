// Files the tests read back whole (saved documents, captured output, logs).
#ifndef TESTS_SUPPORT_TEST_FILES_H
#define TESTS_SUPPORT_TEST_FILES_H

#include <string>

namespace fxtest {

// The bytes of the file at `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace fxtest

#endif  // TESTS_SUPPORT_TEST_FILES_H
