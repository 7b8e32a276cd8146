// EvaluateExpression: finds the text's compiled form (compiling it the first
// time), runs it, and fails the way the language prescribes.
//
// Sections:
//   1. The cache: compiled programs by content, and a table of recent text
//      addresses that spares hashing on the common path
//   2. The entry points
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "compiled.h"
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
//
// The table of recent addresses is plain data, constant-initialised, so the
// common path costs no guard, no hashing and no call.
constexpr size_t kShortText = 16;  // texts shorter than this are kept in the entry

struct alignas(64) RecentEntry {
  const char* address;  // the caller's text, when last seen
  NameResolver resolver;
  const Compiled* program;     // its own copy of the text is the reference
  const float* variable;       // the shape and value are copied from the program,
  float constantValue;         // so that a constant or a lone variable is
  Program::Shape shape;        // answered from the entry alone
  uint8_t shortLength;         // the length when below kShortText, else kShortText
  char shortText[kShortText];  // the text with its NUL, when short
};
static_assert(sizeof(RecentEntry) == 64);
constexpr size_t kRecentEntries = 256;
RecentEntry recent[kRecentEntries];
int running = 0;  // running programs that call outside resolvers, which may evaluate too

struct Cache {
  std::unordered_multimap<uint64_t, std::unique_ptr<Compiled>> programs;
  size_t bytes = 0;
  uint64_t compiles = 0;
  uint64_t flushes = 0;

  void clear() {
    programs.clear();
    for (RecentEntry& r : recent) r = RecentEntry{};
    bytes = 0;
  }
};

Cache& SharedCache() {
  static Cache instance;
  return instance;
}

// Texts are heap blocks of at least 16 bytes' alignment: the address bits above
// those spread nearby texts over the table. The resolver is not mixed in: a
// text evaluated with two resolvers merely shares one entry.
inline size_t RecentSlot(const char* text) {
  return (reinterpret_cast<uintptr_t>(text) >> 4) & (kRecentEntries - 1);
}

void Remember(const char* text, NameResolver resolver, const Compiled* c) {
  RecentEntry& r = recent[RecentSlot(text)];
  const Program& p = c->main;
  r.address = text;
  r.resolver = resolver;
  r.program = c;
  r.variable = p.variable;
  r.constantValue = p.constantValue;
  r.shape = p.shape;
  const size_t length = p.text.size();
  r.shortLength = static_cast<uint8_t>(length < kShortText ? length : kShortText);
  if (length < kShortText) std::memcpy(r.shortText, p.text.c_str(), length + 1);
}

// True when `text` equals `stored` (`length` bytes, NUL-terminated). Reads
// `text` only up to its first difference from `stored`, so never past its end.
inline bool SameText(const char* text, const char* stored, size_t length) {
  constexpr size_t kInline = 16;
  if (length < kInline) {
    for (size_t i = 0; i <= length; ++i)  // the terminating NUL included
      if (text[i] != stored[i]) return false;
    return true;
  }
  for (size_t i = 0; i < kInline; ++i)
    if (text[i] != stored[i]) return false;
  // Both texts hold 16 equal bytes without a NUL; the rest starts there.
  return std::strcmp(text + kInline, stored + kInline) == 0;
}

// The same for a text shorter than kShortText, kept in the entry: compares in
// order, stopping at the first difference, in straight-line code for each
// length (a loop costs a few cycles more, which shows on formulas this short).
inline bool SameShortText(const char* text, const char* stored, size_t length) {
#define S(i) text[i] == stored[i]
  switch (length) {
    case 0: return text[0] == 0;
    case 1: return S(0) && text[1] == 0;
    case 2: return S(0) && S(1) && text[2] == 0;
    case 3: return S(0) && S(1) && S(2) && text[3] == 0;
    case 4: return S(0) && S(1) && S(2) && S(3) && text[4] == 0;
    case 5: return S(0) && S(1) && S(2) && S(3) && S(4) && text[5] == 0;
    case 6: return S(0) && S(1) && S(2) && S(3) && S(4) && S(5) && text[6] == 0;
    case 7: return S(0) && S(1) && S(2) && S(3) && S(4) && S(5) && S(6) && text[7] == 0;
    case 8: return S(0) && S(1) && S(2) && S(3) && S(4) && S(5) && S(6) && S(7) && text[8] == 0;
    case 9:
      return S(0) && S(1) && S(2) && S(3) && S(4) && S(5) && S(6) && S(7) && S(8) && text[9] == 0;
    case 10:
      return S(0) && S(1) && S(2) && S(3) && S(4) && S(5) && S(6) && S(7) && S(8) && S(9) &&
             text[10] == 0;
    case 11:
      return S(0) && S(1) && S(2) && S(3) && S(4) && S(5) && S(6) && S(7) && S(8) && S(9) &&
             S(10) && text[11] == 0;
    case 12:
      return S(0) && S(1) && S(2) && S(3) && S(4) && S(5) && S(6) && S(7) && S(8) && S(9) &&
             S(10) && S(11) && text[12] == 0;
    case 13:
      return S(0) && S(1) && S(2) && S(3) && S(4) && S(5) && S(6) && S(7) && S(8) && S(9) &&
             S(10) && S(11) && S(12) && text[13] == 0;
    case 14:
      return S(0) && S(1) && S(2) && S(3) && S(4) && S(5) && S(6) && S(7) && S(8) && S(9) &&
             S(10) && S(11) && S(12) && S(13) && text[14] == 0;
    case 15:
      return S(0) && S(1) && S(2) && S(3) && S(4) && S(5) && S(6) && S(7) && S(8) && S(9) &&
             S(10) && S(11) && S(12) && S(13) && S(14) && text[15] == 0;
    default: return false;
  }
#undef S
}

uint64_t ContentHash(const char* text, size_t length, NameResolver resolver) {
  uint64_t h = 0xcbf29ce484222325ull ^ reinterpret_cast<uintptr_t>(resolver);
  for (size_t i = 0; i < length; ++i) {
    h ^= static_cast<unsigned char>(text[i]);
    h *= 0x100000001b3ull;
  }
  return h;
}

// Runs a program. One that calls an outside resolver holds the cache while it
// runs: that resolver may evaluate formulas too, and the cache must not
// release the running program under it.
inline float RunHeld(const Compiled& c) {
  if (!c.main.callsOut) return c.run();
  struct Hold {
    Hold() { ++running; }
    ~Hold() { --running; }
  } hold;
  return c.run();
}

// ---------------------------------------------------------------------------
// 2. Entry points
// ---------------------------------------------------------------------------

// Looks the text up by content, compiling it on a miss, and evaluates it.
// On failure: fills *failure (when not null), and when `report` also reports the fault and gives 0.
bool EvaluateSlow(const char* text, NameResolver resolver, bool report, float* value,
                  Failure* failure) {
  Cache& c = SharedCache();
  const size_t length = std::strlen(text);
  const uint64_t hash = ContentHash(text, length, resolver);

  auto range = c.programs.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    const Compiled* p = it->second.get();
    if (p->main.resolver == resolver && p->main.text.size() == length &&
        std::memcmp(p->main.text.data(), text, length) == 0) {
      Remember(text, resolver, p);
      *value = RunHeld(*p);
      return true;
    }
  }

  Failure local;
  Failure& f = failure ? *failure : local;
  std::string skipped;
  CompileOptions options;  // the default backend, no loop levels
  std::unique_ptr<Compiled> program = Build(text, resolver, options, &f, &skipped);
  if (!program) {
    WriteSkipped(skipped);
    if (report) {
      ReportFault(text, f);
      *value = 0;  // the host heard of it and goes on (or ended the process)
    }
    return false;
  }
  ++c.compiles;

  const size_t bytes = program->memoryBytes();
  if (running > 0 || bytes > kCacheMaxBytes) {
    // Not kept: the cache may not change under a running evaluation, and a
    // text this large would crowd out every other.
    *value = RunHeld(*program);
    return true;
  }
  if (c.programs.size() + 1 > kCacheMaxTexts || c.bytes + bytes > kCacheMaxBytes) {
    c.clear();
    ++c.flushes;
  }
  const Compiled* p = program.get();
  c.programs.emplace(hash, std::move(program));
  c.bytes += bytes;
  Remember(text, resolver, p);
  *value = RunHeld(*p);
  return true;
}

// The entry of the program last seen at this address, when the text there is
// still the same for the same resolver.
inline const RecentEntry* FindRecentEntry(const char* text, NameResolver resolver) {
  const RecentEntry& r = recent[RecentSlot(text)];
  if (r.address != text || r.resolver != resolver ||
      !SameText(text, r.program->main.text.c_str(), r.program->main.text.size()))
    return nullptr;
  return &r;
}

[[gnu::noinline]] float RunGeneral(const Compiled& program) { return RunHeld(program); }

inline float RunRecent(const RecentEntry& r) {
  switch (r.shape) {
    case Program::kConstant: return r.constantValue;
    case Program::kVariable: return *r.variable;
    case Program::kGeneral: break;
  }
  return RunGeneral(*r.program);
}

// Everything but a short text found at its recent address.
[[gnu::noinline]] float EvaluateOther(const char* text, NameResolver resolver) {
  if (!text) text = "";
  if (const RecentEntry* r = FindRecentEntry(text, resolver)) return RunRecent(*r);
  float value = 0;
  try {
    EvaluateSlow(text, resolver, true, &value, nullptr);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(text);
    value = 0;
  }
  return value;
}

}  // namespace

// The common case, kept small: a short text seen at this address before.
float EvaluateExpression(const char* text, NameResolver resolver) {
  if (text) {
    const RecentEntry& r = recent[RecentSlot(text)];
    if (r.address == text && r.resolver == resolver && r.shortLength < kShortText &&
        SameShortText(text, r.shortText, r.shortLength))
      return RunRecent(r);
  }
  return EvaluateOther(text, resolver);
}

bool TryEvaluateExpression(const char* text, NameResolver resolver, float* value,
                           Failure* failure) {
  if (!text) text = "";
  if (const RecentEntry* r = FindRecentEntry(text, resolver)) {
    *value = RunRecent(*r);
    return true;
  }
  try {
    float v = 0;
    if (!EvaluateSlow(text, resolver, false, &v, failure)) return false;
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
  const Cache& c = SharedCache();
  return CacheStatistics{c.programs.size(), c.bytes, c.compiles, c.flushes};
}

void ClearCache() {
  if (running == 0) SharedCache().clear();
}

}  // namespace formula
