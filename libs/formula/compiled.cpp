// Compiling a text into its complete form, the backends, and the two classes
// callers keep: Formula and TextFormula.
#include "compiled.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <strings.h>

#include "compiler.h"
#include "loop_stages.h"

namespace formula {

namespace {

// Only the exact value "interpreter" selects the interpreter; an unset variable or any other value
// asks for machine code, which Build still replaces by the interpreter where none can be
// generated.
Backend InitialBackend() {
  const char* choice = std::getenv("FX_FORMULA_BACKEND");
  if (choice && std::strcmp(choice, "interpreter") == 0) return Backend::kInterpreter;
  return Backend::kMachineCode;
}

Backend defaultBackend = InitialBackend();

float Interpret(const void* program) { return Run(*static_cast<const Program*>(program)); }
// Stands in for a program while a Formula holds none, so run_ can be called with a null context.
float Zero(const void*) { return 0.0f; }

const std::string kNoText;

}  // namespace

void SetDefaultBackend(Backend backend) {
  if (backend == defaultBackend) return;
  defaultBackend = backend;
  ClearCache();  // cached texts follow the new backend
}

Backend DefaultBackend() { return defaultBackend; }

// ---------------------------------------------------------------------------
// Compiled
// ---------------------------------------------------------------------------

Compiled::~Compiled() {
  ReleaseMachineCode(mainCode);
  for (NativeCode code : stageCode) ReleaseMachineCode(code);
}

// Goes from the outer level to the inner ones and runs each stage for the values it leaves in
// slots; the returned float is ignored. A level past the last stage does nothing.
void Compiled::enter(size_t level) const {
  for (size_t k = level; k < stages.size(); ++k) {
    if (stages[k].code.empty()) continue;
    if (stageCode[k])
      stageCode[k](nullptr);
    else
      Run(stages[k]);
  }
}

size_t Compiled::memoryBytes() const {
  size_t n = sizeof(Compiled) + main.memoryBytes() + codeBytes;
  for (const Program& p : stages) n += p.memoryBytes();
  return n;
}

std::unique_ptr<Compiled> Build(const char* text, NameResolver resolver,
                                const CompileOptions& options, Failure* failure,
                                std::string* skipped) {
  auto c = std::make_unique<Compiled>();
  // The text is copied first because Compile reads it from main, and Formula::text() later returns
  // it from there.
  c->main.text = text;
  c->main.resolver = resolver;
  if (!Compile(c->main.text.c_str(), resolver, options.foldConstants, &c->main, failure, skipped))
    return nullptr;
  NoteCompiled();

  LoopStages split;
  if (SplitLoopStages(c->main, options.loops, options.foldConstants, &split)) {
    // The split yields a fresh main program, so text and resolver must be carried over before it
    // replaces the old one.
    split.main.text = std::move(c->main.text);
    split.main.resolver = resolver;
    c->main = std::move(split.main);
    c->stages = std::move(split.stages);
    c->slots = std::move(split.slots);
  }
  // One entry per stage, null until code is generated, so enter() can index both vectors alike.
  c->stageCode.assign(c->stages.size(), nullptr);

  if (options.backend == Backend::kMachineCode && MachineCodeAvailable()) {
    // Stays true only if main and every non-empty stage get machine code. Otherwise backend
    // remains kInterpreter, although the parts that did get code still run natively.
    bool all = true;
    size_t bytes = 0;
    for (size_t k = 0; k < c->stages.size(); ++k) {
      if (c->stages[k].code.empty()) continue;
      c->stageCode[k] = GenerateMachineCode(c->stages[k], &bytes);
      c->codeBytes += c->stageCode[k] ? bytes : 0;
      all = all && c->stageCode[k];
    }
    c->mainCode = GenerateMachineCode(c->main, &bytes);
    c->codeBytes += c->mainCode ? bytes : 0;
    all = all && c->mainCode;
    if (all) c->backend = Backend::kMachineCode;
  }
  if (c->mainCode) {
    c->entry = c->mainCode;
  } else {
    c->entry = Interpret;
    // The interpreter needs the program as its context. The address stays valid because the
    // Compiled lives on the heap and only its owning pointer moves.
    c->context = &c->main;
  }
  // Fills the slots once, so main can run before a caller has entered any loop level.
  c->enter(0);
  return c;
}

// ---------------------------------------------------------------------------
// Formula
// ---------------------------------------------------------------------------

Formula::Formula() noexcept : direct_(nullptr), run_(Zero), code_(nullptr) {}
Formula::~Formula() = default;

Formula::Formula(Formula&& other) noexcept
    : direct_(other.direct_),
      run_(other.run_),
      code_(other.code_),
      compiled_(std::move(other.compiled_)) {
  // The copied pointers stay valid, since the Compiled itself did not move. The source is reset to
  // evaluate to 0 rather than keep pointers into an object it no longer owns.
  other.direct_ = nullptr;
  other.run_ = Zero;
  other.code_ = nullptr;
}

Formula& Formula::operator=(Formula&& other) noexcept {
  // Without this check a self-move would reset the formula to 0.
  if (this != &other) {
    compiled_ = std::move(other.compiled_);
    direct_ = other.direct_;
    run_ = other.run_;
    code_ = other.code_;
    other.direct_ = nullptr;
    other.run_ = Zero;
    other.code_ = nullptr;
  }
  return *this;
}

bool Formula::compile(const char* text, NameResolver resolver, const CompileOptions& options,
                      Failure* failure) {
  Failure local;
  Failure& f = failure ? *failure : local;
  f = Failure{};
  std::string skipped;
  try {
    // The new form is adopted only once it is complete, so on a failure the previous formula keeps
    // working. The skipped characters are not written here, unlike in followOrReport().
    std::unique_ptr<Compiled> c = Build(text ? text : "", resolver, options, &f, &skipped);
    if (!c) return false;
    adopt(std::move(c));
    return true;
  } catch (const std::bad_alloc&) {
    f = Failure{};
    f.status = Status::kOutOfMemory;
    std::snprintf(f.message, sizeof f.message, "out of memory");
    return false;
  }
}

void Formula::adopt(std::unique_ptr<Compiled> compiled) {
  compiled_ = std::move(compiled);
  const Program& main = compiled_->main;
  // For a lone constant or variable, direct_ points at the float that is the result; a variable's
  // later changes show through it. Other shapes leave it null and go through run_(code_).
  direct_ = main.shape == Program::kConstant   ? &main.constantValue
            : main.shape == Program::kVariable ? main.variable
                                               : nullptr;
  run_ = compiled_->entry;
  code_ = compiled_->context;
}

void Formula::enter(size_t level) {
  if (compiled_) compiled_->enter(level);
}

Backend Formula::backend() const { return compiled_ ? compiled_->backend : Backend::kInterpreter; }

const std::string& Formula::text() const { return compiled_ ? compiled_->main.text : kNoText; }

namespace {

bool ProgramDrawsRandom(const Program& program) {
  for (const Instruction& ins : program.code) {
    if (ins.op == kRandom || ins.op == kRandomConst) return true;
    // A name left to a resolver: the built-in ones draw for rand(x) in any case.
    if (ins.op == kResolve && ins.count == 1 && ins.index < program.strings.size() &&
        strcasecmp(program.strings[ins.index].c_str(), "rand") == 0)
      return true;
  }
  return false;
}

}  // namespace

bool Formula::drawsRandom() const {
  if (!compiled_) return false;
  // After the split an instruction may sit in main or in a stage, so both are searched.
  if (ProgramDrawsRandom(compiled_->main)) return true;
  for (const Program& stage : compiled_->stages)
    if (ProgramDrawsRandom(stage)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// TextFormula
// ---------------------------------------------------------------------------

bool TextFormula::follow(const char* text, Failure* failure) {
  if (!text) text = "";
  if (followed_ && std::strcmp(text, text_.c_str()) == 0) return true;
  // Cleared before text_ changes, so that after a failure the same text is compiled again at the
  // next call instead of passing as unchanged.
  followed_ = false;
  try {
    text_ = text;
  } catch (const std::bad_alloc&) {
    if (failure) {
      *failure = Failure{};
      failure->status = Status::kOutOfMemory;
      std::snprintf(failure->message, sizeof failure->message, "out of memory");
    }
    return false;
  }
  if (!formula_.compile(text, resolver_, options_, failure)) return false;
  followed_ = true;
  return true;
}

// Like follow(), but a text that fails is reported and then replaced by the formula "0", so
// evaluation can go on.
void TextFormula::followOrReport(const char* text) {
  if (!text) text = "";
  if (followed_ && std::strcmp(text, text_.c_str()) == 0) return;
  followed_ = false;
  Failure failure;
  std::string skipped;
  std::unique_ptr<Compiled> c;
  bool outOfMemory = false;
  try {
    text_ = text;
    c = Build(text, resolver_, options_, &failure, &skipped);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (outOfMemory) {
    ReportOutOfMemory(text);
  } else if (!c) {
    // Skipped characters go out before the report, because the report function may end the
    // process.
    WriteSkipped(skipped);
    ReportFault(text, failure);
  }
  if (!c) {
    // The text counts as 0 until it changes. With no memory even for that, the formula is left
    // as it was, and the same text is tried again at the next follow.
    try {
      c = Build("0", resolver_, options_, &failure, &skipped);
    } catch (const std::bad_alloc&) {
      return;
    }
    // followed_ is still false here, which is what makes the next call try again.
    if (!c) return;
  }
  formula_.adopt(std::move(c));
  // Set for the replacement "0" as well, so a faulty text is reported once and not at each call
  // that repeats it.
  followed_ = true;
}

}  // namespace formula
