// EvaluateExpression: finds the text's compiled form (compiling it the first
// time), runs it, and fails the way the language prescribes.
//
// Sections:
//   1. The cache: compiled programs by content, and a table of recent text
//      addresses that spares hashing on the common path
//   2. Failure output
//   3. The entry points
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "compiler.h"
#include "formula.h"
#include "program.h"

namespace formula {

namespace {

// ---------------------------------------------------------------------------
// 1. The cache
// ---------------------------------------------------------------------------

// The key is the text's content and the resolver; the address a text had when
// it was last seen only says where to look first, and a hit there is taken
// only after the whole content compared equal. So a text changed in place, or
// a new text at an old address, is compiled anew on its first evaluation.
struct RecentEntry {
  const char* address = nullptr;
  Program* program = nullptr;
};
constexpr size_t kRecentEntries = 256;

struct Cache {
  std::unordered_multimap<uint64_t, std::unique_ptr<Program>> programs;
  RecentEntry recent[kRecentEntries];
  size_t bytes = 0;
  uint64_t compiles = 0;
  uint64_t flushes = 0;
  int running = 0;  // evaluations in progress (a resolver may evaluate too)
  bool compiledOnce = false;

  void clear() {
    programs.clear();
    for (RecentEntry& r : recent) r = RecentEntry{};
    bytes = 0;
  }
};

Cache& cache() {
  static Cache instance;
  return instance;
}

inline size_t recentSlot(const char* text, NameResolver resolver) {
  uintptr_t a = reinterpret_cast<uintptr_t>(text) ^ (reinterpret_cast<uintptr_t>(resolver) >> 4);
  a *= 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(a >> 56) & (kRecentEntries - 1);
}

uint64_t contentHash(const char* text, size_t length, NameResolver resolver) {
  uint64_t h = 0xcbf29ce484222325ull ^ reinterpret_cast<uintptr_t>(resolver);
  for (size_t i = 0; i < length; ++i) {
    h ^= static_cast<unsigned char>(text[i]);
    h *= 0x100000001b3ull;
  }
  return h;
}

// Runs a program while keeping the cache from releasing it.
float runHeld(const Program& program) {
  struct Hold {
    Hold() { ++cache().running; }
    ~Hold() { --cache().running; }
  } hold;
  return run(program);
}

// ---------------------------------------------------------------------------
// 2. Failure output
// ---------------------------------------------------------------------------

void writeSkipped(const std::string& skipped) {
  if (!skipped.empty()) std::fwrite(skipped.data(), 1, skipped.size(), stdout);
}

[[noreturn]] void endProcess(const char* message, FILE* stream, int status) {
  std::fflush(stdout);
  std::fputs(message, stream);
  std::fputc('\n', stream);
  std::fflush(stream);
  std::exit(status);
}

[[noreturn]] void endOutOfMemory() {
  endProcess(cache().compiledOnce ? "fatal error - scanner input buffer overflow"
                                  : "out of dynamic memory in yy_create_buffer()",
             stderr, 2);
}

// ---------------------------------------------------------------------------
// 3. Entry points
// ---------------------------------------------------------------------------

// Looks the text up by content, compiling it on a miss, and evaluates it.
// On failure: ends the process when `fatal`, else fills *failure.
bool evaluateSlow(const char* text, NameResolver resolver, bool fatal, float* value,
                  Failure* failure) {
  Cache& c = cache();
  const size_t length = std::strlen(text);
  const uint64_t hash = contentHash(text, length, resolver);

  auto range = c.programs.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    Program* p = it->second.get();
    if (p->resolver == resolver && p->text.size() == length &&
        std::memcmp(p->text.data(), text, length) == 0) {
      c.recent[recentSlot(text, resolver)] = RecentEntry{text, p};
      *value = runHeld(*p);
      return true;
    }
  }

  auto program = std::make_unique<Program>();
  program->text.assign(text, length);
  program->resolver = resolver;
  Failure local;
  Failure& f = failure ? *failure : local;
  std::string skipped;
  if (!compile(program->text.c_str(), resolver, program.get(), &f, &skipped)) {
    writeSkipped(skipped);
    if (fatal)
      endProcess(f.status == Status::kStackOverflow ? "parser stack overflow" : "parse error",
                 stdout, 1);
    return false;
  }
  ++c.compiles;
  c.compiledOnce = true;

  const size_t bytes = program->memoryBytes();
  if (c.running > 0 || bytes > kCacheMaxBytes) {
    // Not kept: the cache may not change under a running evaluation, and a
    // text this large would crowd out every other.
    *value = runHeld(*program);
    return true;
  }
  if (c.programs.size() + 1 > kCacheMaxTexts || c.bytes + bytes > kCacheMaxBytes) {
    c.clear();
    ++c.flushes;
  }
  Program* p = program.get();
  c.programs.emplace(hash, std::move(program));
  c.bytes += bytes;
  c.recent[recentSlot(text, resolver)] = RecentEntry{text, p};
  *value = runHeld(*p);
  return true;
}

// The program last seen at this address, when the text there is still the
// same for the same resolver.
inline Program* recentProgram(const char* text, NameResolver resolver) {
  const RecentEntry& r = cache().recent[recentSlot(text, resolver)];
  if (r.address != text || r.program->resolver != resolver) return nullptr;
  if (std::strcmp(text, r.program->text.c_str()) != 0) return nullptr;
  return r.program;
}

}  // namespace

float EvaluateExpression(const char* text, NameResolver resolver) {
  if (!text) text = "";
  if (Program* p = recentProgram(text, resolver)) return runHeld(*p);
  float value = 0;
  try {
    evaluateSlow(text, resolver, true, &value, nullptr);
  } catch (const std::bad_alloc&) {
    endOutOfMemory();
  }
  return value;
}

bool TryEvaluateExpression(const char* text, NameResolver resolver, float* value,
                           Failure* failure) {
  if (!text) text = "";
  if (Program* p = recentProgram(text, resolver)) {
    *value = runHeld(*p);
    return true;
  }
  try {
    float v = 0;
    if (!evaluateSlow(text, resolver, false, &v, failure)) return false;
    *value = v;
    return true;
  } catch (const std::bad_alloc&) {
    if (failure) {
      *failure = Failure{};
      failure->status = Status::kOutOfMemory;
      std::snprintf(failure->message, sizeof failure->message, "out of memory");
    }
    return false;
  }
}

CacheStatistics CacheStats() {
  const Cache& c = cache();
  return CacheStatistics{c.programs.size(), c.bytes, c.compiles, c.flushes};
}

void ClearCache() {
  Cache& c = cache();
  if (c.running == 0) c.clear();
}

}  // namespace formula
