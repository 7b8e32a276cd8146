// The engine's side of the plug-in calling order: creation, binding and
// numbering of records, initial values, source copies, init and disposal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine_fixture.h"

namespace {

using ::testing::HasSubstr;

// Input and output numbers of the recorder's probe (recorder.xml).
enum : uint32_t {
  kFail,
  kLabel,
  kF,
  kI,
  kS,
  kV,
  kC,
  kAA,
  kQ,
  kE,
  kImg,
  kPicture,
  kRes,
  kGeo,
  kGrid,
  kFa,
  kVa,
  kRa,
  kTva,
  kPix,
  kBare,
  kText,
  kProbeInputs
};
enum : uint32_t { kTime, kFsum, kVout, kSout, kEout, kOther, kAout, kCout, kProbeOutputs };

class Calls : public enginetest::EngineTest {};

TEST_F(Calls, EveryEffectIsCreatedThenBoundThenInitialisedInDocumentOrder) {
  FxeDocument* doc = load(R"(<demo>
  <context type="scope" name="screen">
    <effect type="listener"/>
  </context>
  <effect type="probe"/>
</demo>)");
  ASSERT_NE(doc, nullptr);
  // All creations first, then each effect's bindings (inputs, outputs, this
  // context, parent context), then every init in document order.
  std::string expected = "create 0 scope, create 1 listener, create 2 probe, ";
  expected += "bind 0 1 0, bind 0 2 0, bind 0 4 0, bind 0 8 0, ";
  expected += "bind 1 1 0, bind 1 4 0, bind 1 8 0, ";
  for (uint32_t i = 0; i < kProbeInputs; ++i) expected += "bind 2 1 " + std::to_string(i) + ", ";
  for (uint32_t i = 0; i < kProbeOutputs; ++i) expected += "bind 2 2 " + std::to_string(i) + ", ";
  expected += "bind 2 4 0, bind 2 8 0, init 0, init 1, init 2";
  EXPECT_EQ(log.trace(), expected);

  // One host record per document, handed to every init.
  FxHostServices* host = log.host(0);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(log.host(1), host);
  EXPECT_EQ(log.host(2), host);
  EXPECT_TRUE(host->getTime && host->setTime && host->setTempo && host->setPropertyText);
}

TEST_F(Calls, ContextRecordsLinkEachElementToItsEnclosingContext) {
  ASSERT_NE(load(R"(<demo>
  <context type="scope">
    <context type="lens">
      <effect type="lensonly"/>
    </context>
    <effect type="anywhere"/>
  </context>
  <effect type="anywhere"/>
</demo>)"),
            nullptr);
  auto self = [&](int e) { return log.record(e, FX_BIND_THIS_CONTEXT, 0); };
  auto parent = [&](int e) { return log.record(e, FX_BIND_PARENT_CONTEXT, 0); };
  EXPECT_EQ(parent(1), self(0));    // lens in scope
  EXPECT_EQ(parent(2), self(1));    // lensonly in lens
  EXPECT_EQ(parent(3), self(0));    // anywhere in scope
  EXPECT_EQ(parent(0), parent(4));  // both top level: the document's own record
  std::set<void*> distinct;
  for (int e = 0; e < 5; ++e) distinct.insert(self(e));
  distinct.insert(parent(0));
  EXPECT_EQ(distinct.size(), 6u);
  EXPECT_EQ(static_cast<FxContextRecord*>(self(0))->value, nullptr);
}

TEST_F(Calls, RecordsAreDistinctAlignedAndHoldDefaultsOrSetValues) {
  ASSERT_NE(load(R"(<demo>
  <effect type="probe"/>
  <effect type="probe">
    <set property="f" value="2.5"/>
    <set property="i" value="256"/>
    <set property="s">two words</set>
    <set property="v" value=" 0  0 1 "/>
    <set property="c" value="1 1 1 1"/>
    <set property="aa" value="45 1 0 0"/>
    <set property="q" value="0 0 0 1"/>
    <set property="e" value="two"/>
    <set property="fail" value="false"/>
    <set property="text" value=""/>
  </effect>
</demo>)"),
            nullptr);
  std::set<void*> records;
  for (int e = 0; e < 2; ++e) {
    for (uint32_t i = 0; i < kProbeInputs; ++i) records.insert(log.record(e, 1, i));
    for (uint32_t i = 0; i < kProbeOutputs; ++i) records.insert(log.record(e, 2, i));
  }
  EXPECT_EQ(records.size(), 2u * (uint32_t{kProbeInputs} + uint32_t{kProbeOutputs}));
  for (void* r : records) EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 8, 0u);

  // Declared defaults; no default means zero, the empty text or null.
  EXPECT_EQ(input<int32_t>(0, kFail), 0);
  EXPECT_STREQ(input<const char*>(0, kLabel), "probe");
  EXPECT_FLOAT_EQ(input<float>(0, kF), 1.5f);
  EXPECT_EQ(input<int32_t>(0, kI), -3);
  EXPECT_STREQ(input<const char*>(0, kS), "hello");
  const FxVector v = input<FxVector>(0, kV);
  EXPECT_EQ((std::vector<float>{v.x, v.y, v.z}), (std::vector<float>{1, 2, 3}));
  const FxRGBA c = input<FxRGBA>(0, kC);
  EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
  const FxAngleAxis aa = input<FxAngleAxis>(0, kAA);
  EXPECT_EQ((std::vector<float>{aa.angle, aa.x, aa.y, aa.z}), (std::vector<float>{90, 0, 0, 1}));
  const FxQuaternion q = input<FxQuaternion>(0, kQ);
  EXPECT_EQ((std::vector<float>{q.q[0], q.q[1], q.q[2], q.q[3]}), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(input<int32_t>(0, kE), 1);
  EXPECT_EQ(input<uint32_t>(0, kImg), 0u);
  EXPECT_EQ(input<uint32_t>(0, kPicture), 0u);  // the default names no file: no texture
  const FxResource res = input<FxResource>(0, kRes);
  EXPECT_EQ(res.name, nullptr);
  EXPECT_EQ(res.size, 0);
  EXPECT_EQ(res.bytes, nullptr);
  for (uint32_t p : {kGeo, kGrid, kFa, kVa, kRa, kTva, kPix})
    EXPECT_EQ(input<void*>(0, p), nullptr) << p;
  EXPECT_EQ(input<float>(0, kBare), 0.0f);
  ASSERT_NE(input<const char*>(0, kText), nullptr);
  EXPECT_STREQ(input<const char*>(0, kText), "");

  // Set values.
  EXPECT_FLOAT_EQ(input<float>(1, kF), 2.5f);
  EXPECT_EQ(input<int32_t>(1, kI), 256);
  EXPECT_STREQ(input<const char*>(1, kS), "two words");
  EXPECT_FLOAT_EQ(input<FxVector>(1, kV).z, 1.0f);
  EXPECT_FLOAT_EQ(input<FxRGBA>(1, kC).g, 1.0f);
  EXPECT_FLOAT_EQ(input<FxAngleAxis>(1, kAA).angle, 45.0f);
  EXPECT_FLOAT_EQ(input<FxQuaternion>(1, kQ).q[3], 1.0f);
  EXPECT_EQ(input<int32_t>(1, kE), 2);
  EXPECT_STREQ(input<const char*>(1, kText), "");
  // Outputs start at zero.
  EXPECT_EQ(output<void*>(0, kAout), nullptr);
}

TEST_F(Calls, SourcedInputsAreCopiedBeforeInitAndBeforeEachRender) {
  FxeDocument* doc = load(R"(<demo>
  <effect type="probe" name="late">
    <set property="f" source="producer.fsum"/>
  </effect>
  <effect type="probe" name="producer">
    <set property="f" value="7"/>
    <set property="label" value="from the producer"/>
  </effect>
  <effect type="probe" name="consumer">
    <set property="f" source="producer.fsum"/>
    <set property="v" source="producer.vout"/>
    <set property="s" source="producer.sout"/>
    <set property="e" source="producer.eout"/>
    <set property="fa" source="producer.aout"/>
    <set property="c" source="producer.cout"/>
  </effect>
</demo>)");
  ASSERT_NE(doc, nullptr);
  // The producer's init wrote fsum = f = 7 before the consumer's init.
  auto inits = log.calls({RECORDER_INIT});
  ASSERT_EQ(inits.size(), 3u);
  EXPECT_FLOAT_EQ(inits[0].f, 0.0f);  // "late" comes before its producer's init
  EXPECT_FLOAT_EQ(inits[2].f, 7.0f);
  EXPECT_FLOAT_EQ(input<float>(2, kF), 7.0f);

  fxe_advance(doc, 1.0f);
  fxe_draw(doc);
  auto renders = log.calls({RECORDER_RENDER});
  ASSERT_EQ(renders.size(), 3u);
  EXPECT_FLOAT_EQ(renders[0].f, 7.0f);    // "late": the producer's value before this frame
  EXPECT_FLOAT_EQ(renders[2].f, 8.0f);    // consumer: this frame's f + time
  EXPECT_FLOAT_EQ(renders[2].v.x, 2.0f);  // default v (1 2 3) moved by time 1
  // Pointer values are the link itself: texts and arrays are the producer's own.
  EXPECT_EQ(input<const char*>(2, kS), output<const char*>(1, kSout));
  EXPECT_STREQ(input<const char*>(2, kS), "from the producer");
  ASSERT_NE(input<FxArray*>(2, kFa), nullptr);
  EXPECT_EQ(input<FxArray*>(2, kFa), output<FxArray*>(1, kAout));
  EXPECT_EQ(input<FxArray*>(2, kFa)->count, 2);
  EXPECT_EQ(input<int32_t>(2, kE), 1);
  EXPECT_FLOAT_EQ(input<FxRGBA>(2, kC).b, 0.75f);

  // The next frame copies again, after the producer rendered.
  fxe_advance(doc, 0.5f);
  fxe_draw(doc);
  EXPECT_FLOAT_EQ(input<float>(2, kF), 8.5f);
  EXPECT_FLOAT_EQ(input<float>(0, kF), 8.0f);
}

TEST_F(Calls, UnloadingDisposesNestedEffectsFirst) {
  FxeDocument* doc = load(R"(<demo>
  <context type="scope">
    <effect type="probe"/>
    <effect type="probe"/>
  </context>
  <effect type="probe"/>
</demo>)");
  ASSERT_NE(doc, nullptr);
  unload(doc);
  EXPECT_EQ(log.trace({RECORDER_DISPOSE}), "dispose 3, dispose 2, dispose 1, dispose 0");
  EXPECT_EQ(log.live(), 0);
  fxe_unload_document(nullptr);  // ignored
}

// A failure after effects exist disposes every one of them and runs nothing.
TEST_F(Calls, AFailedInitOrAnUncreatableTypeDisposesEverythingMade) {
  struct Case {
    const char* xml;
    const char* message;
    const char* trace;
  } cases[] = {
      {"<demo>\n<effect type=\"probe\"/>\n<effect type=\"probe\" name=\"bad\">\n"
       "<set property=\"fail\" value=\"true\"/></effect>\n<effect type=\"probe\"/>\n</demo>",
       "demo.qap:3: probe 'bad': init failed", "init 0, init 1, dispose 2, dispose 1, dispose 0"},
      // An effect that says why: the message ends with its cause.
      {"<demo>\n<effect type=\"probe\" name=\"bad\">\n<set property=\"fail\" value=\"true\"/>\n"
       "<set property=\"label\" value=\"note:probe.dat: no such file\"/></effect>\n</demo>",
       "demo.qap:2: probe 'bad': init failed: probe.dat: no such file", "init 0, dispose 0"},
      // Memory that runs out in an init: said so, with the address space in use.
      {"<demo>\n\n<effect type=\"probe\" name=\"big\">\n<set property=\"fail\" value=\"true\"/>\n"
       "<set property=\"label\" value=\"no memory\"/></effect>\n</demo>",
       "demo.qap:3: probe 'big': init failed: out of memory (", "init 0, dispose 0"},
      {"<demo>\n<effect type=\"probe\"/>\n\n<effect type=\"ghost\"/>\n</demo>",
       "demo.qap:4: ghost: type 'ghost' is declared by recorder.so but cannot be created",
       "dispose 0"},
  };
  for (const Case& c : cases) {
    log.reset();
    const std::string error = loadError(c.xml), expected = c.message;
    if (expected.back() == '(')  // the rest depends on the machine
      EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
    else
      EXPECT_EQ(error, expected);
    EXPECT_EQ(log.trace({RECORDER_INIT, RECORDER_RENDER, RECORDER_DISPOSE}), c.trace);
    EXPECT_EQ(log.live(), 0);
  }
}

}  // namespace
