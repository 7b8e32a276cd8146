// Fuzz target of the extruder's command texts. An input is up to six fields
// separated by '|': the call depth (read as an integer, kept to -2 .. 40),
// then the texts of the axiom and the four functions. Each input is read and
// run twice on fresh turtles with small limits. Besides surviving every input,
// a run must stay inside its limits, report exactly the segments it handed
// out, and give the same segments bit for bit the second time. A failure
// aborts, which the fuzzer reports with the input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libs/turtle/turtle.h"
#include "libs/turtle/turtle_commands.h"

namespace {

// Folds every ring into a checksum of its bits, so that two runs compare.
class Checksum final : public turtle::SegmentSink {
 public:
  void segment(const turtle::Ring& from, const turtle::Ring& to) override {
    ++count;
    uint32_t words[sizeof(turtle::Ring) / 4];
    std::memcpy(words, &to, sizeof words);
    for (uint32_t w : words) sum = (sum ^ w) * 1099511628211ull;
    std::memcpy(words, &from, sizeof words);
    for (uint32_t w : words) sum = (sum ^ w) * 1099511628211ull;
  }
  int64_t count = 0;
  uint64_t sum = 14695981039346656037ull;
};

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_extrafx_turtle: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    const char c = char(data[i]);
    if (c == '|' && fields.size() < 6)
      fields.emplace_back();
    else if (c != '\0')
      fields.back() += c;
  }
  fields.resize(6);
  const int32_t rec = std::clamp(int32_t(std::strtol(fields[0].c_str(), nullptr, 10)), -2, 40);

  turtle::CommandLists lists;
  for (int i = 0; i < turtle::kLists; ++i) {
    turtle::ParseCommands(fields[size_t(i) + 1].c_str(), lists[size_t(i)]);
    for (const turtle::Command& c : lists[size_t(i)])
      Require(c.code >= turtle::kNothing && c.code <= turtle::kMul, "a command code out of range");
  }

  const turtle::Limits limits{200'000, 20'000, 1'000};
  const std::array<float, turtle::kVariables> variables = {30, 0.5f, 2, -45, 0.05f, 1e30f, 0, 90};
  turtle::Turtle first, second;
  Checksum a, b;
  const turtle::RunReport ra = first.run(lists, variables, rec, a, limits);
  const turtle::RunReport rb = second.run(lists, variables, rec, b, limits);
  Require(ra.commands <= limits.commands && ra.segments <= limits.segments,
          "a run beyond its limits");
  Require(ra.segments == a.count, "a report that does not match the segments handed out");
  Require(rec > 0 || a.count == 0, "segments at a depth of 0 or less");
  Require(ra.commands == rb.commands && ra.segments == rb.segments && a.sum == b.sum,
          "two runs of the same input that differ");
  return 0;
}
