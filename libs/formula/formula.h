// formula.h - the formula language of the demo documents.
//
// Sections:
//   1. Evaluating a text: EvaluateExpression and its reporting twin
//   2. Name resolvers and the two variable tables
//   3. The shared pseudo-random generator
//   4. The compiled-form cache
//   5. Compiled formulas: compile once, evaluate often; backends; loop levels
//
// A formula is one expression over 32-bit floats with C-like operators:
//
//   lowest   c ? x : y          right-associative; x is a full expression
//            a || b             logical or  (1 or 0)
//            a ** b             logical and (1 or 0); "&&" is two "&" tokens
//            a | b              bitwise or  on the integer view
//            a ^ b              bitwise xor on the integer view
//            a & b              bitwise and on the integer view
//            a == b, a != b     1 or 0
//            a < b, a > b, a <= b, a >= b   ("{" is also "<", "}" also ">")
//            a << b, a >> b     on the integer view, count taken mod 32
//            a + b, a - b
//            a * b, a / b, a % b   (% on the integer view)
//            -a, +a, ~a, !a     any number of them
//   highest  number, name, name(), name(e), name(e, e), name(e, e, e), (e)
//
// The integer view of x truncates toward zero to 64 bits and keeps the low 32
// as a signed integer; NaN, infinities and magnitudes of 2^63 or more give 0.
// A value is true when its integer view is not 0 (so 0.5 is false). Every
// operand is evaluated, left to right, arguments before their call: nothing
// short-circuits, so "0 ? rand(1) : 2" draws from the generator once.
//
// Lexical rules, longest match first: blanks, tabs and line breaks separate
// tokens; "{" text "}" is a comment when the text is not empty and holds no
// "{", "}", "|" or double quote; names are a letter then letters, digits and
// underscores; numbers are digits, or digits "." digits (no exponent, no
// trailing point). ";", "=", "[", "]", "<:", ":>" and a lone "." are tokens
// that fit nowhere. Any other character is written to the standard output
// when the scanner passes it, and otherwise ignored.
//
// Texts are compiled once into a compact form and cached by their content;
// every evaluation behaves exactly as if the text were read anew (the same
// values, the same resolver calls and generator draws in the same order, the
// skipped characters written again). Callers that evaluate one text often
// keep its compiled form themselves (section 5) and skip the lookup.
//
// Nothing here is reentrant or thread-safe: evaluations run on the one
// rendering thread, one at a time.
#ifndef LIBS_FORMULA_FORMULA_H
#define LIBS_FORMULA_FORMULA_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace formula {

// Gives the value of a name. `name` is the identifier exactly as written
// (case preserved, NUL-terminated, valid only during the call); `count` is
// the number of arguments, 0 to 3 (a bare name and "name()" both give 0);
// `args` holds them, left to right, and is null when count is 0.
using NameResolver = float (*)(const char* name, int count, const float* args);

// ---------------------------------------------------------------------------
// 1. Evaluating a text
// ---------------------------------------------------------------------------

// The value of the zero-terminated `text`, with names resolved by `resolver`.
// Characters the scanner skips (rule "any other character") are written to
// the standard output during the evaluation, in order, at every evaluation.
//
// When the text is not exactly one expression, writes the skipped characters
// met before the offending token, reports the fault (SetFaultReport) and gives
// 0; so it does when memory runs out while compiling. It never ends the
// process: the host decides that, in its report function (the player ends
// with "parse error" on the standard output and status 1, see FaultBrief). A
// null `text` counts as the empty text (a parse error); a null `resolver`
// resolves every name to 0.
float EvaluateExpression(const char* text, NameResolver resolver);

// The function that gets every fault of EvaluateExpression and
// TextFormula::followOrReport: the text, what is wrong with it (its status
// kOutOfMemory when memory ran out), and FaultBrief of the failure. Called on
// the evaluating thread; the texts are valid during the call only. It may end
// the process; when it returns, the evaluation gives 0. Null (the start): no
// one is told. Returns the previous function. Process-wide.
struct Failure;
using FaultReport = void (*)(const char* text, const Failure& failure, const char* brief);
FaultReport SetFaultReport(FaultReport report);

// What a process that ends over `failure` states, as the player writes it:
// "parse error" or "parser stack overflow" (for the standard output, status
// 1), and when memory ran out "out of dynamic memory in yy_create_buffer()"
// (before any text was ever compiled) or "fatal error - scanner input buffer
// overflow" (later; for the standard error, status 2). Nesting that needs
// 10000 parser stack entries or more (9997 nested parentheses, 9998 stacked
// unary operators) is a stack overflow. A static text; "" for kOk.
const char* FaultBrief(const Failure& failure);

enum class Status {
  kOk = 0,
  kParseError,     // the text is not exactly one expression
  kStackOverflow,  // nesting too deep
  kOutOfMemory,
};

// What went wrong, for callers that must survive bad texts (tools, fuzzing).
struct Failure {
  Status status = Status::kOk;
  size_t offset = 0;      // byte offset of the offending token (the text's length at its end)
  char message[96] = {};  // "parse error at byte 3: unexpected ';'" and the like
};

// EvaluateExpression that tells its caller alone, and no report function. On success
// stores the value in *value and returns true; on failure fills *failure
// (when not null), leaves *value alone and returns false. The skipped
// characters before the failure point are written as EvaluateExpression
// would write them. No resolver is called for a text that does not compile.
bool TryEvaluateExpression(const char* text, NameResolver resolver, float* value, Failure* failure);

// ---------------------------------------------------------------------------
// 2. Name resolvers and variable tables
// ---------------------------------------------------------------------------

// The expression effects' variables, process-wide, all 0 at load. An effect
// writes the entries it owns just before evaluating; the others keep what
// their last writer left.
struct EffectVariableTable {
  float t, a, b, c, d, u_x, u_y, u_z, v_x, v_y, v_z;
};
EffectVariableTable& EffectVariables();

// The custom grid's variables, a separate table (its t is not the effects' t).
struct GridVariableTable {
  float t, row, col, numrow, numcol;
};
GridVariableTable& GridVariables();

// Count 0: "u_x" ... "v_z", "t", "a" ... "d" (exact case) give the
// EffectVariables entries; "pi" and "m_pi" (any case) give 3.1415927, "e" (any
// case) 2.7182817. Count 1 (any case): abs fabs acos asin atan ceil floor cos
// sin tan exp log ln log10 rand sinh tanh sqrt. Count 2 (any case): atan2 max
// min pow fmod. Everything else, and every call with 3 arguments, gives 0.
float EffectNameResolver(const char* name, int count, const float* args);

// Count 0: "t", "col", "row", "numcol", "numrow" (exact case) give the
// GridVariables entries, then pi, m_pi and e as above. Count 1: the same
// functions as EffectNameResolver. Count 2: atan2 max min pow only.
float GridNameResolver(const char* name, int count, const float* args);

// ---------------------------------------------------------------------------
// 3. The shared pseudo-random generator
// ---------------------------------------------------------------------------

// The next value, 0 to 32767: state = state * 214013 + 2531011 (mod 2^32),
// value = (state >> 16) & 32767. The state starts at 1 and is never reseeded
// by the library. "rand(x)" and the particle effects draw from it; each
// library that links this code has its own state.
int NextRandom();
uint32_t RandomState();
void SetRandomState(uint32_t state);

// ---------------------------------------------------------------------------
// 4. The compiled-form cache
// ---------------------------------------------------------------------------

// Compiled texts are kept by content (and resolver) up to these bounds; a
// text that would exceed them empties the cache first, and a text too large
// for the cache on its own is compiled for its one evaluation only.
constexpr size_t kCacheMaxTexts = 4096;
constexpr size_t kCacheMaxBytes = size_t{16} << 20;

struct CacheStatistics {
  size_t texts;       // compiled texts held
  size_t bytes;       // their memory, text copies included
  uint64_t compiles;  // texts compiled since load
  uint64_t flushes;   // times the cache was emptied to stay within its bounds
};
CacheStatistics CacheStats();

// Forgets every compiled text (the next evaluation of each compiles again).
// Does nothing while an evaluation is running.
void ClearCache();

// ---------------------------------------------------------------------------
// 5. Compiled formulas
// ---------------------------------------------------------------------------

// How compiled formulas run: on the portable machine that interprets their
// compact form, or as x86-64 code generated when they are compiled. Both
// give the same values (a NaN may carry another payload), the same resolver
// calls and generator draws in the same order, and the same writes.
enum class Backend : uint8_t { kInterpreter, kMachineCode };

// Whether machine code can be made here: an x86-64 build in a process that
// may map executable memory (tried once).
bool MachineCodeAvailable();

// The backend of compilations from now on: CompileOptions' default and the
// text cache of EvaluateExpression, which this empties (unless an evaluation
// is running). Starts as kMachineCode, or kInterpreter when the environment
// variable FX_FORMULA_BACKEND is "interpreter". kMachineCode falls back to
// the interpreter where machine code cannot be made.
void SetDefaultBackend(Backend backend);
Backend DefaultBackend();

// Variables that stay fixed while a formula is evaluated over and over in
// nested loops, outermost level first: for a grid, levels[0] may hold the
// frame's time and size and levels[1] the row number. Every variable not
// listed may change at each evaluation.
using LoopLevels = std::vector<std::vector<const float*>>;

struct CompileOptions {
  Backend backend = DefaultBackend();
  LoopLevels loops;
  // Operations on constant operands are computed once, at compile time, with
  // the interpreter's arithmetic. False leaves them for every evaluation, so
  // that the backends can be compared on any operands.
  bool foldConstants = true;
};

struct Compiled;

// A text compiled once and evaluated many times. Names of the two built-in
// resolvers are bound at compile time: evaluation compares no texts and
// looks nothing up. Move-only; not thread-safe.
class Formula {
 public:
  Formula() noexcept;  // evaluates to 0 until compiled
  ~Formula();
  Formula(Formula&& other) noexcept;
  Formula& operator=(Formula&& other) noexcept;

  // Compiles the zero-terminated `text` (null reads as the empty text) for
  // `resolver` (null: every name is 0). On success replaces what the formula
  // held and returns true. On failure returns false, fills *failure (when
  // not null; a text that does not parse, nesting too deep, or memory running
  // out) and keeps what the formula held. Writes nothing either way.
  bool compile(const char* text, NameResolver resolver, const CompileOptions& options,
               Failure* failure);

  // The value EvaluateExpression(text, resolver) gives with the variables as
  // they are now, with the same writes, resolver calls and draws. With loop
  // levels, the values that depend only on fixed variables are those their
  // level's last enter() computed (or compile(), which computes them all).
  float operator()() const { return direct_ ? *direct_ : run_(code_); }

  // Recomputes the values that depend only on variables of the loop levels
  // 0 .. `level` (for levels `level` and deeper): call it after setting the
  // variables of `level`, before evaluating. Levels the formula was not
  // compiled with are ignored.
  void enter(size_t level);

  // The backend it runs on: the one asked for, or the interpreter when
  // machine code could not be made for it.
  Backend backend() const;
  bool compiled() const { return compiled_ != nullptr; }
  // Whether an evaluation may draw from the shared generator (section 3): the text calls rand
  // with one argument, bound at compile time or left to a resolver. False before compiling.
  bool drawsRandom() const;
  // The text it was compiled from ("" before).
  const std::string& text() const;

 private:
  friend class TextFormula;
  void adopt(std::unique_ptr<Compiled> compiled);

  // A formula that is one constant or one variable is read here, with no
  // call; any other runs its code.
  const float* direct_;
  float (*run_)(const void*);
  const void* code_;
  std::unique_ptr<Compiled> compiled_;
};

// A formula that follows a text which may change between frames (an effect's
// text property): the text is compared with the one compiled last once per
// follow, and compiled again only when it differs.
class TextFormula {
 public:
  explicit TextFormula(NameResolver resolver, CompileOptions options = {})
      : resolver_(resolver), options_(std::move(options)) {}

  // Makes this the formula of `text` (null reads as the empty text). Returns
  // false, fills *failure (when not null) and keeps the previous formula when
  // a changed text does not compile.
  bool follow(const char* text, Failure* failure);
  // follow() that fails as EvaluateExpression does: a text that does not
  // compile writes its skipped characters up to the failure and is reported
  // (SetFaultReport); the formula then gives 0 until the text changes.
  void followOrReport(const char* text);

  float operator()() const { return formula_(); }
  void enter(size_t level) { formula_.enter(level); }
  const Formula& formula() const { return formula_; }

 private:
  NameResolver resolver_;
  CompileOptions options_;
  Formula formula_;
  std::string text_;
  bool followed_ = false;  // text_ is what formula_ was compiled from
};

}  // namespace formula

#endif  // LIBS_FORMULA_FORMULA_H
