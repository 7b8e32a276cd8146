// Property types and value texts.
#include <gtest/gtest.h>

#include <cstring>

#include "sdk/definitions/values.h"

namespace {

using fxe::PropertyType;
using fxe::ValueKind;

// Numeric kinds take four bytes a component, so a vector is 3 * 4 = 12 bytes and an rgba 16. The
// seven types at the end of the table share kPointer with 8 bytes, so after parsing only the kept
// text tells them apart.
TEST(PropertyTypes, DeclaredTypeTextsAndTheirValueSizes) {
  struct Case {
    const char* text;
    ValueKind kind;
    uint32_t size;
  } cases[] = {
      {"float", ValueKind::kFloat, 4},
      {"int", ValueKind::kInt, 4},
      {"string", ValueKind::kString, 8},
      {"vector", ValueKind::kVector, 12},
      {"rgba", ValueKind::kRgba, 16},
      {"angleaxis", ValueKind::kAngleAxis, 16},
      {"quaternion", ValueKind::kQuaternion, 16},
      {"enum(2d,3d)", ValueKind::kEnum, 4},
      {"image", ValueKind::kImage, 4},
      {"resource", ValueKind::kResource, 24},
      {"geom", ValueKind::kPointer, 8},
      {"float-grid", ValueKind::kPointer, 8},
      {"float-array", ValueKind::kPointer, 8},
      {"vector-array", ValueKind::kPointer, 8},
      {"rgba-array", ValueKind::kPointer, 8},
      {"trivertexarray", ValueKind::kPointer, 8},
      {"viopixmap", ValueKind::kPointer, 8},
  };
  for (const Case& c : cases) {
    PropertyType t;
    std::string error;
    // ASSERT leaves the whole test, not just this row, because kind and text mean nothing after a
    // failed parse.
    ASSERT_TRUE(fxe::ParsePropertyType(c.text, t, error)) << c.text << ": " << error;
    EXPECT_EQ(t.kind, c.kind) << c.text;
    EXPECT_EQ(fxe::ValueSize(t.kind), c.size) << c.text;
    EXPECT_EQ(t.text, c.text);
  }
  PropertyType e;
  std::string error;
  ASSERT_TRUE(fxe::ParsePropertyType("enum(none,a,b,ba)", e, error));
  // The order of the names matters, because an enum value is stored as the index of its name: "ba"
  // is 3 here, which ValueTexts relies on.
  EXPECT_EQ(e.enumNames, (std::vector<std::string>{"none", "a", "b", "ba"}));
}

// Type names match whole and with their case, so "Float" and "floats" both fail. An enum list
// without its closing bracket is reported as an unknown type, while a closed list with a bad name
// gets a message of its own.
TEST(PropertyTypes, TextsThatNameNoTypeAreRefused) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"Float", "unknown property type 'Float'"},
      {"floats", "unknown property type 'floats'"},
      {"", "unknown property type ''"},
      {"enum()", "enum type 'enum()' has an empty name"},
      {"enum(a", "unknown property type 'enum(a'"},
      {"enum(a,,b)", "enum type 'enum(a,,b)' has an empty name"},
      {"enum(a,b,a)", "enum type 'enum(a,b,a)' names 'a' twice"},
  };
  for (const Case& c : cases) {
    PropertyType t;
    // A fresh string for each row keeps the message of one row from satisfying the check of the
    // next.
    std::string error;
    EXPECT_FALSE(fxe::ParsePropertyType(c.text, t, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

template <typename... F>
std::vector<float> FloatsOf(const uint8_t* bytes, size_t n) {
  std::vector<float> out(n);
  std::memcpy(out.data(), bytes, n * 4);
  return out;
}

TEST(ValueTexts, GoodTextsGiveTheirValues) {
  struct Case {
    const char* type;
    const char* text;
    // Left empty for int and enum rows, which is how the loop chooses what to compare.
    std::vector<float> floats;  // for float kinds
    int32_t integer;            // for int and enum
  } cases[] = {
      {"float", "1.0", {1.0f}, 0},
      {"float", ".5", {0.5f}, 0},
      {"float", "2.666666666666666666", {2.6666667f}, 0},
      {"float", " -3 ", {-3.0f}, 0},
      {"float", "+2", {2.0f}, 0},
      {"float", "1e3", {1000.0f}, 0},
      {"float", "5.", {5.0f}, 0},
      // Too small for a float is still a number: the nearest float, 0 or a denormal.
      {"float", "1e-50", {0.0f}, 0},
      {"float", "-1e-500", {-0.0f}, 0},
      {"float", "1e-40", {1e-40f}, 0},
      {"vector", "1e-50 2 -1e-60", {0, 2, -0.0f}, 0},
      {"int", "256", {}, 256},
      {"int", "-2147483648", {}, INT32_MIN},
      {"int", "+7", {}, 7},
      {"vector", "0 0 1", {0, 0, 1}, 0},
      {"vector", "\t1\n 2\r\n3 ", {1, 2, 3}, 0},
      {"rgba", "1 0.5 0 1", {1, 0.5f, 0, 1}, 0},
      {"angleaxis", "90 0 0 1", {90, 0, 0, 1}, 0},
      {"quaternion", "0 0 0 1", {0, 0, 0, 1}, 0},
      {"enum(false,true)", "true", {}, 1},
      {"enum(false,true)", "false", {}, 0},
      {"enum(false,true)", "TRUE", {}, 1},
      {"enum(none,a,b,ba)", " ba ", {}, 3},
  };
  for (const Case& c : cases) {
    PropertyType t;
    std::string error;
    ASSERT_TRUE(fxe::ParsePropertyType(c.type, t, error));
    // Holds the value of whichever plain type the row names; the largest one read back here is 16
    // bytes.
    uint8_t value[fxe::kMaxPlainValue];
    ASSERT_TRUE(fxe::ParseValue(t, c.text, value, error))
        << c.type << " '" << c.text << "': " << error;
    // An int or enum value is a 32-bit integer. For "enum(none,a,b,ba)" the text " ba " gives 3:
    // the blanks are dropped and the whole name is compared, so "b" does not match first.
    if (c.floats.empty()) {
      int32_t i;
      std::memcpy(&i, value, 4);
      EXPECT_EQ(i, c.integer) << c.text;
    } else {
      // Floats are compared with ==, under which 0 and -0 are equal, so the rows expecting -0.0f
      // do not check the sign of the zero.
      EXPECT_EQ(FloatsOf(value, c.floats.size()), c.floats) << c.text;
    }
  }
  PropertyType geom;
  std::string error;
  ASSERT_TRUE(fxe::ParsePropertyType("geom", geom, error));
  uint8_t value[fxe::kMaxPlainValue];
  // Fills the buffer with non-zero bytes, so the zeros found below must have been written by
  // ParseValue.
  std::memset(value, 0xff, sizeof value);
  ASSERT_TRUE(fxe::ParseValue(geom, " ", value, error));
  // Two floats cover the 8 bytes of a pointer value.
  EXPECT_EQ((FloatsOf(value, 2)), (std::vector<float>{0, 0}));  // null
}

// Range errors are one-sided: "1e50" is refused as too large for a float, while "1e-50" is
// accepted by the test above. An enum takes names only, so the index "1" is refused too.
TEST(ValueTexts, TextsThatDoNotFitTheirTypeAreRefused) {
  struct Case {
    const char* type;
    const char* text;
    const char* error;
  } cases[] = {
      {"float", "", "'' is not a number"},
      {"float", "abc", "'abc' is not a number"},
      {"float", "1 2", "'1 2' is not a number"},
      {"float", "1,5", "'1,5' is not a number"},
      {"float", "1.0f", "'1.0f' is not a number"},
      {"float", "nan", "'nan' is not a number"},
      {"float", "inf", "'inf' is not a number"},
      {"float", "1e50", "'1e50' is not a number"},
      {"float", "-1e500", "'-1e500' is not a number"},
      {"float", "--1", "'--1' is not a number"},
      {"int", "1.5", "'1.5' is not a whole number"},
      {"int", "2147483648", "'2147483648' is not a whole number"},
      {"int", "0x10", "'0x10' is not a whole number"},
      {"vector", "1 2", "'1 2' is not a vector (3 numbers)"},
      {"vector", "1 2 3 4", "'1 2 3 4' is not a vector (3 numbers)"},
      {"vector", "1 2 x", "'1 2 x' is not a vector (3 numbers)"},
      {"rgba", "1 1 1", "'1 1 1' is not an rgba colour (4 numbers)"},
      {"angleaxis", "90", "'90' is not an angleaxis (4 numbers: angle, axis x y z)"},
      {"quaternion", "", "'' is not a quaternion (4 numbers)"},
      {"enum(false,true)", "maybe", "'maybe' is not one of false, true"},
      {"enum(false,true)", "1", "'1' is not one of false, true"},
      {"enum(false,true)", "", "'' is not one of false, true"},
      {"float-array", "1 2 3", "'1 2 3' is not nothing (a float-array value can only be sourced)"},
  };
  for (const Case& c : cases) {
    PropertyType t;
    std::string error;
    ASSERT_TRUE(fxe::ParsePropertyType(c.type, t, error));
    uint8_t value[fxe::kMaxPlainValue];
    EXPECT_FALSE(fxe::ParseValue(t, c.text, value, error)) << c.type << " '" << c.text << "'";
    // The whole message is compared, including the quoted text and the list of enum names, so any
    // change of wording must be made here as well.
    EXPECT_EQ(error, c.error);
  }
}

TEST(ValueTexts, NumbersForDocumentAttributes) {
  float f = 0;
  EXPECT_TRUE(fxe::ParseNumber(" 12.5 ", f));
  EXPECT_EQ(f, 12.5f);
  EXPECT_FALSE(fxe::ParseNumber("12s", f));
  EXPECT_FALSE(fxe::ParseNumber("", f));
  EXPECT_FALSE(fxe::ParseNumber("inf", f));
  // Underflow counts as success and stores 0, the same rule as for a float property.
  EXPECT_TRUE(fxe::ParseNumber("1e-50", f));
  EXPECT_EQ(f, 0.0f);
}

}  // namespace
