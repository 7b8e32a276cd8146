// The base behaviour of bind and the factory's name matching, on the
// framework itself with an effect that records its changed calls.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/effect_harness.h"
#include "vintra/effectbase.h"

namespace {

// Logs the arguments of each `changed` call in order, so a test can check how often bind reported
// a change as well as what it reported.
struct RecordingEffect : fx::EffectBase {
  std::vector<std::pair<int32_t, uint32_t>> changes;
  void changed(int32_t kind, uint32_t index) override { changes.emplace_back(kind, index); }
};

TEST(Bind, GrowsToIndexPlusOneWithoutChanged) {
  RecordingEffect e;
  fxtest::RecordStore store;
  FxPropertyRecord* r = store.make<float>(1.0f);
  e.bind(fx::kBindInput, 5, r);
  ASSERT_EQ(e.inputs.size(), 6u);
  // The slots skipped by binding index 5 first must be null, so that an input not yet bound can be
  // told from a bound one.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e.inputs[i], nullptr) << i;
  EXPECT_EQ(e.inputs[5], r);
  EXPECT_TRUE(e.outputs.empty());
  EXPECT_TRUE(e.changes.empty());
  // A lower index does not shrink the array.
  e.bind(fx::kBindInput, 1, r);
  EXPECT_EQ(e.inputs.size(), 6u);
  // Slot 1 already existed but held null, so filling it counts as a first bind and is not
  // reported.
  EXPECT_TRUE(e.changes.empty());
}

TEST(Bind, RebindingANonEmptySlotCallsChangedAfterTheStore) {
  struct CheckingEffect : RecordingEffect {
    FxPropertyRecord* seen = nullptr;
    void changed(int32_t kind, uint32_t index) override {
      RecordingEffect::changed(kind, index);
      // Reads the slot from inside the call, which shows the new record only if bind stores before
      // it notifies.
      seen = input(index);
    }
  } e;
  fxtest::RecordStore store;
  FxPropertyRecord* a = store.make<float>();
  FxPropertyRecord* b = store.make<float>();
  e.bind(fx::kBindInput, 2, a);
  e.bind(fx::kBindInput, 2, b);
  EXPECT_EQ(e.seen, b);          // changed saw the new record
  e.bind(fx::kBindInput, 2, b);  // the very same record again
  e.bind(fx::kBindInput, 2, nullptr);
  e.bind(fx::kBindInput, 2, a);  // the slot was empty: no call
  using Call = std::pair<int32_t, uint32_t>;
  // Three calls: a to b, b to b, and b to null. Only the old content of the slot decides; whether
  // the new record differs or is null does not matter.
  EXPECT_EQ(e.changes, (std::vector<Call>{{1, 2}, {1, 2}, {1, 2}}));
}

TEST(Bind, OutputsAndContextsFollowTheSameRule) {
  RecordingEffect e;
  fxtest::RecordStore store;
  FxContextRecord* c1 = store.makeContext();
  FxContextRecord* c2 = store.makeContext();
  e.bind(fx::kBindOutput, 0, store.make<float>());
  e.bind(fx::kBindOutput, 0, store.make<float>());
  // Each context has a single slot whatever the index, so index 9 replaces what index 7 stored and
  // is reported as a change.
  e.bind(fx::kBindThisContext, 7, c1);
  e.bind(fx::kBindThisContext, 9, c2);  // the index is passed on as given
  e.bind(fx::kBindParentContext, 0, c1);
  e.bind(fx::kBindParentContext, 3, c1);
  EXPECT_EQ(e.thisContext, c2);
  EXPECT_EQ(e.parentContext, c1);
  EXPECT_TRUE(e.inputs.empty());
  using Call = std::pair<int32_t, uint32_t>;
  // One call per pair, for the second bind. The kinds arrive as 2 for outputs, 4 for this context
  // and 8 for the parent, and binding c1 as parent twice still counts.
  EXPECT_EQ(e.changes, (std::vector<Call>{{2, 0}, {4, 9}, {8, 3}}));
}

TEST(Bind, OtherKindsAreIgnored) {
  RecordingEffect e;
  fxtest::RecordStore store;
  // Kinds are compared whole, not as bits: 3 and 5 contain the input bit 1, and -1 contains every
  // bit, yet none of them may store anything.
  for (int32_t kind : {0, 3, 5, 16, -1}) e.bind(kind, 4, store.make<float>());
  EXPECT_TRUE(e.inputs.empty());
  EXPECT_TRUE(e.outputs.empty());
  EXPECT_EQ(e.thisContext, nullptr);
  EXPECT_EQ(e.parentContext, nullptr);
  EXPECT_TRUE(e.changes.empty());
}

TEST(Bind, BaseInitStoresTheHostAndSucceeds) {
  RecordingEffect e;
  fxtest::TestHost host;
  EXPECT_EQ(e.host, nullptr);
  EXPECT_EQ(e.init(host.services()), 1);
  EXPECT_EQ(e.host, host.services());
  // The base render reports 0, so an effect that does not override it counts as having drawn
  // nothing.
  EXPECT_EQ(e.render(1.0f, 0), 0);
}

// Two distinct types, so that the dynamic_cast below can tell which table entry built the object.
struct A : fx::EffectBase {};
struct B : fx::EffectBase {};

TEST(Factory, FirstWholeNameMatchInTableOrder) {
  // Order matters: "image" in any letter case already matches the second entry, so the third can
  // never supply an A. "Render" fails because its entry is exact.
  const fx::FactoryEntry entries[] = {
      {"render", fx::NameMatch::kExact, fx::Construct<A>},
      {"Image", fx::NameMatch::kAnyCase, fx::Construct<B>},
      {"image", fx::NameMatch::kAnyCase, fx::Construct<A>},  // never reached
  };
  fx::FactoryTable table{entries, 3};
  struct Case {
    const char* name;
    int expect;  // 0 null, 1 A, 2 B
  } cases[] = {{"render", 1}, {"Render", 0}, {"rende", 0}, {"renderx", 0}, {"image", 2},
               {"IMAGE", 2},  {"imag", 0},   {"", 0},      {nullptr, 0}};
  for (const Case& c : cases) {
    fx::EffectBase* e = fx::CreateFromFactory(table, c.name);
    // Any object that is not an A is counted as B, which holds because the table constructs
    // nothing else.
    int got = !e ? 0 : dynamic_cast<A*>(e) ? 1 : 2;
    EXPECT_EQ(got, c.expect) << (c.name ? c.name : "(null)");
    // The caller owns what the factory returns; deleting the null of an unmatched name does
    // nothing.
    delete e;
  }
}

}  // namespace
