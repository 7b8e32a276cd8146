// The plug-ins as the engine sees them: exports bound by name, effects driven
// through them with records laid out as the engine lays them out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/effect_harness.h"
#include "tests/support/plugin_library.h"
#include "tests/support/output_capture.h"
#include "vintra/effectbase.h"

namespace {

using fxtest::PluginLibrary;

TEST(Exports, EveryPluginLoadsWithItsExports) {
  for (PluginLibrary* lib : {&fxtest::Mainfx(), &fxtest::Morefx(), &fxtest::Extrafx()}) {
    // Stops the test here, because the exports of a library that failed to load could not be
    // called below.
    ASSERT_TRUE(lib->loaded()) << lib->error();
    EXPECT_TRUE(lib->getInfo && lib->create && lib->init && lib->property && lib->render &&
                lib->start && lib->stop && lib->dispose && lib->message && lib->postRender);
    ASSERT_NE(lib->getInfo(), nullptr);
    // rfind with position 0 can match only at the very start, so this is a prefix test: the
    // document must open with the tag, with nothing before it.
    EXPECT_EQ(std::string(lib->getInfo()).rfind("<defdoc>", 0), 0u);
  }
  EXPECT_TRUE(fxtest::Mainfx().edCreate && fxtest::Mainfx().edDispose &&
              fxtest::Mainfx().edMessage);
  EXPECT_TRUE(fxtest::Morefx().edCreate && fxtest::Morefx().edDispose &&
              fxtest::Morefx().edMessage);
  // Joined with "or", so a single editor export appearing in extrafx is enough to fail.
  EXPECT_FALSE(fxtest::Extrafx().edCreate || fxtest::Extrafx().edDispose ||
               fxtest::Extrafx().edMessage);
}

TEST(Exports, CreateMatchesWholeNamesWithTheListedCaseRule) {
  PluginLibrary& lib = fxtest::Mainfx();
  ASSERT_TRUE(lib.loaded()) << lib.error();
  struct Case {
    // The refused names include one letter too few and a trailing blank, so neither a prefix match
    // nor trimming would pass.
    const char* name;
    bool creates;
  } cases[] = {
      {"resourcetest", true},   // exact
      {"ResourceTest", false},  // exact names refuse other letter cases
      {"resourcetes", false},   {"resourcetest ", false}, {"", false},
      {"openglrender2", false}, {"box", false},  // declared, never created
      {"script", false},        {"area", false},          {"interval", false},
      {"timer", false},         {"nosuchtype", false},
  };
  for (const Case& c : cases) {
    QfxEffect* e = lib.create(c.name);
    EXPECT_EQ(e != nullptr, c.creates) << c.name;
    // Also runs for the names that created nothing, and so relies on dispose accepting null.
    lib.dispose(e);
  }
}

TEST(Exports, PropertyGrowsTheInputsOfTheEffectBehindTheHandle) {
  fxtest::EffectHarness e(fxtest::Mainfx(), "resourcetest");
  ASSERT_TRUE(e.created());
  // Binds only input 5, so the plug-in has to grow the array to six and leave the first five slots
  // null.
  e.input<float>(5, 2.0f);
  // The handle is the address of the effect's base object.
  auto* base = reinterpret_cast<fx::EffectBase*>(e.effect());
  // An assertion that ends the test, because the lines below index up to slot 5. Reading the
  // object directly also requires the test and the plug-in to agree on the layout of
  // fx::EffectBase.
  ASSERT_EQ(base->inputs.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(base->inputs[i], nullptr);
  EXPECT_FLOAT_EQ(fx::Value<float>(base->inputs[5]), 2.0f);
  e.bind(16, 0, nullptr);  // ignored kind
  EXPECT_EQ(base->inputs.size(), 6u);
  EXPECT_TRUE(base->outputs.empty());
}

TEST(Exports, ResourceTestReportsItsResourceAndRendersNothing) {
  fxtest::EffectHarness e(fxtest::Mainfx(), "resourcetest");
  ASSERT_TRUE(e.created());
  // The report prints this address and the size, so the array has to be the very one placed in the
  // resource record.
  static uint8_t bytes[1234];
  e.set<FxResource>("r", FxResource{"sample.bin", 1234, bytes});
  const char* unwritten = "untouched";
  // A reference to the output's value, preset to a known pointer. The last check compares the
  // pointer, not the text, so any write to the output would show.
  const char*& value = e.get<const char*>("value", unwritten);
  e.bindContexts();
  int32_t ok = 0;
  // The report is made during init, so only that call is captured.
  const fxtest::CapturedOutput said = fxtest::CaptureOutput(true, [&] { ok = e.init(); });
  EXPECT_EQ(ok, 1);
  char expected[64];
  // The expected line goes through the same %p, whose format differs between platforms.
  std::snprintf(expected, sizeof expected, "resource: %p %d\n", static_cast<void*>(bytes), 1234);
  EXPECT_EQ(said.out, "");  // the report is for a developer: the debug channel
  // Searches instead of comparing the whole text, so other output on the debug channel does not
  // fail the test.
  EXPECT_NE(said.err.find(expected), std::string::npos) << said.err;
  EXPECT_EQ(e.render(0.5f), 0);
  EXPECT_EQ(e.postRender(), 0);
  EXPECT_EQ(e.library().start(e.effect()), 0);
  EXPECT_EQ(e.library().stop(e.effect()), 0);
  EXPECT_EQ(e.message(265, 0), 0);
  EXPECT_EQ(value, unwritten);  // output 0 is never written
}

TEST(Exports, DisposeOfNullDoesNothing) {
  for (PluginLibrary* lib : {&fxtest::Mainfx(), &fxtest::Morefx(), &fxtest::Extrafx()}) {
    ASSERT_TRUE(lib->loaded()) << lib->error();
    // There is no result to compare: the test passes if the call returns without crashing.
    lib->dispose(nullptr);
  }
}

TEST(Exports, EditorExports) {
  PluginLibrary& more = fxtest::Morefx();
  ASSERT_TRUE(more.loaded()) << more.error();
  // The editor export declines each of these types with null, so a caller must be ready to get no
  // editor.
  for (const char* type : {"spline", "vectorspline", "rgbaspline", "mandelzoom", "metaface"})
    EXPECT_EQ(more.edCreate(nullptr, type, nullptr), nullptr) << type;
  EXPECT_EQ(more.edMessage(1, 2, 3), 0);
  EXPECT_EQ(more.edDispose(nullptr), 1);
  // One routine behind both names.
  EXPECT_EQ(more.symbol("qedMessage"), more.symbol("qedCreate"));

  PluginLibrary& main = fxtest::Mainfx();
  ASSERT_TRUE(main.loaded()) << main.error();
  EXPECT_EQ(main.edMessage(1, 2, 3), 0);
  // A name that is no type at all gets the same null as the others, so the result does not tell
  // the two apart.
  for (const char* type : {"oval", "expression", "SplineShape", "nosuchtype"})
    EXPECT_EQ(main.edCreate(nullptr, type, nullptr), nullptr) << type;
}

}  // namespace
