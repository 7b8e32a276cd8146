// The recorder plug-in's effects: each logs the calls it receives.
#include "recorder.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vintra/effectbase.h"
#include "vintra/engine_notes.h"

// extern "C" keeps the names unmangled so that they can be looked up by name, and default
// visibility exports them even if the library is built with hidden symbols.
#define RECORDER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Shared by every recorded effect. Appending may move the entries, so a reference or pointer into
// the log holds only until the next call is logged.
std::vector<RecorderCall> calls;
int32_t nextSerial = 0;
// Counted separately from the log: recorder_reset leaves it alone, so effects that outlive a reset
// still count.
int32_t live = 0;

// Input numbers of the probe, as recorder.xml declares them.
enum ProbeInput : uint32_t { kFail = 0, kLabel = 1, kF = 2, kV = 5, kC = 6, kE = 9 };
// The numbers skip 5, an output that the probe never writes.
enum ProbeOutput : uint32_t {
  kTime = 0,
  kFsum = 1,
  kVout = 2,
  kSout = 3,
  kEout = 4,
  kAout = 6,
  kCout = 7
};

class Recorded : public fx::EffectBase {
 public:
  explicit Recorded(const char* type) : serial_(nextSerial++) {
    // Copies at most 15 characters into a zeroed array, so the name stays terminated even when it
    // is cut short.
    std::strncpy(type_, type, sizeof type_ - 1);
    ++live;
    log(RECORDER_CREATE);
  }
  ~Recorded() override {
    --live;
    log(RECORDER_DISPOSE);
  }
  void bind(int32_t kind, uint32_t index, void* record) override {
    // The entry is filled in before anything else can be logged, while the reference is still
    // good.
    RecorderCall& c = log(RECORDER_PROPERTY);
    c.kind = kind;
    c.index = index;
    c.record = record;
    EffectBase::bind(kind, index, record);
  }
  int32_t init(FxHostServices* hostServices) override {
    // The base class gets the host first; only then does log() take the snapshot, which reads
    // inputs.
    EffectBase::init(hostServices);
    log(RECORDER_INIT).host = hostServices;
    return 1;
  }
  int32_t render(float time, int32_t) override {
    log(RECORDER_RENDER).time = time;
    return 1;
  }
  void postRender() override { log(RECORDER_POST_RENDER); }
  void start() override { log(RECORDER_START); }
  void stop() override { log(RECORDER_STOP); }
  void message(int32_t code, int32_t parameter) override {
    RecorderCall& c = log(RECORDER_MESSAGE);
    c.code = code;
    c.parameter = parameter;
  }

 protected:
  // Types that do not override this leave f and v at zero in their entries.
  virtual void snapshot(RecorderCall&) const {}
  RecorderCall& log(int32_t what) {
    RecorderCall c{};
    c.what = what;
    c.effect = serial_;
    std::memcpy(c.type, type_, sizeof c.type);
    calls.push_back(c);
    // Restricted to init and render because a snapshot reads inputs, which are not bound during
    // construction or while properties are still arriving. It also keeps the virtual call out of
    // the constructor and destructor.
    if (what == RECORDER_INIT || what == RECORDER_RENDER) snapshot(calls.back());
    return calls.back();
  }

 private:
  int32_t serial_;
  char type_[16] = {};
};

// Its output is its input plus the time: a level of 0.5 at time 2 gives 2.5.
class Scope : public Recorded {
 public:
  Scope() : Recorded("scope") {}
  int32_t render(float time, int32_t unused) override {
    Recorded::render(time, unused);
    out<float>(0, in<float>(0) + time);
    return 1;
  }
  void snapshot(RecorderCall& c) const override { c.f = in<float>(0); }
};

class Probe : public Recorded {
 public:
  Probe() : Recorded("probe") {}
  int32_t init(FxHostServices* hostServices) override {
    Recorded::init(hostServices);
    out<float>(kFsum, in<float>(kF));  // an output that holds a value before any render
    if (!in<int32_t>(kFail)) return 1;
    // A failing probe says why as its label asks: "no memory" runs out of memory, "note:WHY"
    // tells the engine WHY; any other label fails without a word.
    const std::string label = in<const char*>(kLabel) ? in<const char*>(kLabel) : "";
    if (label == "no memory") throw std::bad_alloc();
    // rfind with position 0 matches only at the start; adding 5 skips "note:", so "note:no lens"
    // passes on "no lens".
    if (label.rfind("note:", 0) == 0) fx::NoteInitFailure(label.c_str() + 5);
    return 0;
  }
  int32_t render(float time, int32_t unused) override {
    // Logs before any output is written, so the snapshot shows the inputs as they were on entry.
    Recorded::render(time, unused);
    const float f = in<float>(kF);
    const FxVector v = in<FxVector>(kV);
    out<float>(kTime, time);
    out<float>(kFsum, f + time);
    out<FxVector>(kVout, FxVector{v.x + time, v.y, v.z});
    out<const char*>(kSout, in<const char*>(kLabel));
    out<int32_t>(kEout, in<int32_t>(kE));
    // The array output points at this member storage, so each render overwrites the numbers an
    // earlier one published.
    arrayValues_[0] = time;
    arrayValues_[1] = f;
    out<FxArray*>(kAout, &array_);
    out<FxRGBA>(kCout, in<FxRGBA>(kC));
    return 1;
  }
  void snapshot(RecorderCall& c) const override {
    c.f = in<float>(kF);
    c.v = in<FxVector>(kV);
  }

 private:
  float arrayValues_[2] = {0, 0};
  // Holds the address of arrayValues_ in the same object; a copied probe would still point at the
  // original's numbers.
  FxArray array_{2, arrayValues_};
};

template <const char* kName>
class Plain : public Recorded {
 public:
  Plain() : Recorded(kName) {}
};

// Does nothing at all: the engine's own cost per element is what benchmarks measure.
class Idle : public fx::EffectBase {
 public:
  // Derives from EffectBase directly, so it is neither logged, numbered nor counted as live.
  int32_t render(float, int32_t) override { return 1; }
};

// Named arrays with static storage, because a string literal cannot be a template argument for
// Plain.
constexpr char kLens[] = "lens";
constexpr char kBare[] = "bare";
constexpr char kListener[] = "listener";
constexpr char kLegacy[] = "legacy";
constexpr char kAnywhere[] = "anywhere";
constexpr char kToplevel[] = "toplevel";
constexpr char kLensonly[] = "lensonly";

using fx::Construct;
constexpr fx::NameMatch kExact = fx::NameMatch::kExact;

// "ghost" is declared in recorder.xml and deliberately missing here.
const fx::FactoryEntry kEntries[] = {
    {"scope", kExact, Construct<Scope>},
    {"lens", kExact, Construct<Plain<kLens>>},
    {"bare", kExact, Construct<Plain<kBare>>},
    {"probe", kExact, Construct<Probe>},
    {"listener", kExact, Construct<Plain<kListener>>},
    {"legacy", kExact, Construct<Plain<kLegacy>>},
    {"anywhere", kExact, Construct<Plain<kAnywhere>>},
    {"toplevel", kExact, Construct<Plain<kToplevel>>},
    {"lensonly", kExact, Construct<Plain<kLensonly>>},
    {"idle", kExact, Construct<Idle>},
};

}  // namespace

fx::FactoryTable FxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }

// With an empty log the pointer may be null; go by the count.
RECORDER_EXPORT const RecorderCall* recorder_calls(size_t* count) {
  *count = calls.size();
  return calls.data();
}

// Effects still alive keep their old serial numbers, so new ones may repeat them after a reset.
RECORDER_EXPORT void recorder_reset(void) {
  calls.clear();
  nextSerial = 0;
}

RECORDER_EXPORT int32_t recorder_live(void) { return live; }
