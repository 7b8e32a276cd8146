// The names mainfx creates the contexts and drawing effects under: the two
// contexts exactly, the effects in any letter case.
#include <gtest/gtest.h>

#include "tests/support/plugin_library.h"

namespace {

TEST(DrawingFactory, NamesAndLetterCase) {
  fxtest::PluginLibrary& lib = fxtest::Mainfx();
  // Stops the test here if the library did not load, since every case below needs it to create
  // effects.
  ASSERT_TRUE(lib.loaded()) << lib.error();
  // The misses are near ones: "lines" is one letter too long, "ova" one too short and "image " has
  // a trailing space, so prefix matching or trimming would fail the test.
  const struct {
    const char* name;
    bool creates;
  } cases[] = {
      {"openglrender", true},   {"opengltexture", true}, {"OpenGLRender", false},
      {"OPENGLTEXTURE", false}, {"image", true},         {"IMAGE", true},
      {"oval", true},           {"Oval", true},          {"rectangle", true},
      {"RECTangle", true},      {"line", true},          {"LINE", true},
      {"lineshape", true},      {"LineShape", true},     {"sprites", true},
      {"Sprites", true},        {"flash", true},         {"FLASH", true},
      {"repeatimage", true},    {"RepeatImage", true},   {"lines", false},
      {"ova", false},           {"image ", false},       {"sprite", false},
  };
  for (const auto& c : cases) {
    QfxEffect* e = lib.create(c.name);
    EXPECT_EQ(e != nullptr, c.creates) << c.name;
    // Also runs with null, for the names that create nothing.
    lib.dispose(e);
  }
}

}  // namespace
