// The generated property constants agree with the engine's reading of the
// same definition document, and the harness binds declared properties by
// name with their declared defaults.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mainfx/properties.h"
#include "tests/support/effect_harness.h"

namespace {

// Checks one constant against the property the engine's parser finds under the same name. A failed
// ASSERT returns from this helper only, so the calls that follow it in the test still run and one
// bad property does not hide the others.
template <typename T>
void ExpectInput(const char* type, const char* name, const fx::In<T>& constant) {
  fxtest::EffectHarness e(fxtest::Mainfx(), type);
  ASSERT_NE(e.definition(), nullptr) << type;
  const fxe::PropertyDef* p = e.definition()->findInput(name);
  ASSERT_NE(p, nullptr) << type << "." << name;
  EXPECT_EQ(constant.index, p->number) << type << "." << name;
  // A string's fallback is a pointer, so comparing its bytes would compare addresses. The text is
  // compared instead, and a property without a declared default counts as "".
  if constexpr (std::is_same_v<T, const char*>) {
    EXPECT_STREQ(constant.fallback, p->defaultText.value_or("").c_str()) << type << "." << name;
  } else {
    // Comparing bytes lets one check serve numbers and vectors alike. It is exact: 0.0 and -0.0
    // would differ here.
    EXPECT_EQ(std::memcmp(&constant.fallback, p->defaultValue, sizeof(T)), 0)
        << type << "." << name;
  }
}

// A bounded count: its number, default and bound as the engine reads them.
void ExpectInput(const char* type, const char* name, const fx::BoundedIn& constant) {
  fxtest::EffectHarness e(fxtest::Mainfx(), type);
  ASSERT_NE(e.definition(), nullptr) << type;
  const fxe::PropertyDef* p = e.definition()->findInput(name);
  ASSERT_NE(p, nullptr) << type << "." << name;
  EXPECT_EQ(constant.index, p->number) << type << "." << name;
  EXPECT_EQ(std::memcmp(&constant.fallback, p->defaultValue, sizeof(int32_t)), 0)
      << type << "." << name;
  // The bound is optional in the definition, so its presence is asserted before it is
  // dereferenced.
  ASSERT_TRUE(p->maximum.has_value()) << type << "." << name;
  EXPECT_EQ(constant.max, *p->maximum) << type << "." << name;
  // The label is the type and the property name joined by one space. Both sides are std::string,
  // so the characters are compared and not the pointers.
  EXPECT_EQ(std::string(constant.what), std::string(type) + " " + name);
}

TEST(GeneratedProperties, MatchTheEnginesReadingOfTheDocument) {
  namespace oval = mainfx::props::oval;
  ExpectInput("oval", "position", oval::kPosition);
  ExpectInput("oval", "softness", oval::kSoftness);    // ".1"
  ExpectInput("oval", "segments", oval::kSegments);    // int
  ExpectInput("oval", "colormask", oval::kColormask);  // enum: index of "rgba"
  ExpectInput("oval", "depthtest", oval::kDepthtest);
  namespace tex = mainfx::props::opengltexture;  // init inputs come before runtime ones
  ExpectInput("opengltexture", "height", tex::kHeight);
  ExpectInput("opengltexture", "flipx", tex::kFlipx);
  ExpectInput("expression", "expression", mainfx::props::expression::kExpression);  // string "0"
  ExpectInput("openglrender", "scalewidth", mainfx::props::openglrender::kScalewidth);

  fxtest::EffectHarness texture(fxtest::Mainfx(), "opengltexture");
  EXPECT_EQ(tex::kTexture.index, texture.outputNumber("texture"));
  // A wrong value type for the output stops the build, before any test runs.
  static_assert(std::is_same_v<decltype(tex::kTexture), const fx::Out<uint32_t>>);
}

TEST(GeneratedProperties, HarnessBindsByNameWithDeclaredDefaults) {
  fxtest::EffectHarness e(fxtest::Mainfx(), "expression");
  ASSERT_TRUE(e.created());
  e.bindDefaults();  // expression "0", a..d zero
  // Starting at 42 proves that the 0 read after render was written by the effect and was not there
  // already.
  float& value = e.get<float>("value", 42.0f);
  ASSERT_EQ(e.init(), 1);
  e.render(0.0f);
  EXPECT_EQ(value, 0.0f);

  e.setText("expression", "a*10+b");
  e.set<float>("a", 3.0f);
  // 3 * 10 + 0.5 is 30.5, which a float holds exactly, so EXPECT_EQ is enough. The new expression
  // takes effect without a second init.
  e.set<float>("b", 0.5f);
  e.render(0.0f);
  EXPECT_EQ(value, 30.5f);
}

TEST(GeneratedProperties, UnknownNamesFailTheTest) {
  // The macro passes only if its block raises exactly one non-fatal failure containing this text.
  // The block cannot use the test's local variables, so each one builds its own harness.
  EXPECT_NONFATAL_FAILURE(
      {
        fxtest::EffectHarness e(fxtest::Mainfx(), "expression");
        e.inputNumber("nosuch");
      },
      "no declared input 'nosuch'");
  // The name exists here but the size does not fit, so the size check reports and the name lookup
  // adds no second failure.
  EXPECT_NONFATAL_FAILURE(
      {
        fxtest::EffectHarness e(fxtest::Mainfx(), "expression");
        e.set<FxVector>("a");
      },
      "input 'a' is a");
}

}  // namespace
