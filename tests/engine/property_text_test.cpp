// setPropertyText: every property type set from its text form through the
// HostServices record, as an effect does it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"

namespace {

using ::testing::HasSubstr;

// These numbers are handed to log.record as input indexes, so their order has to follow the
// probe's declared inputs; kF is 2, kV is 5 and kE is 9, the same values recorder.cpp spells out.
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
  kText
};

class PropertyText : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NE(load("<demo>\n<effect type=\"probe\" name=\"p\"/>\n</demo>"), nullptr);
    host = log.host(0);
    ASSERT_NE(host, nullptr);
  }
  // Looks up the record bound to input `input` of effect 0 (kind 1 is inputs, kind 2 outputs) and
  // calls through the host's function pointer; 1 means set, 0 refused.
  int set(uint32_t input, const char* text) {
    return host->setPropertyText(host, static_cast<FxPropertyRecord*>(log.record(0, 1, input)),
                                 text);
  }
  // The value starts FX_VALUE_OFFSET bytes into the record. Raw bytes let one table compare values
  // of different types.
  std::vector<uint8_t> bytes(uint32_t input, size_t n) {
    const uint8_t* v = static_cast<uint8_t*>(log.record(0, 1, input)) + FX_VALUE_OFFSET;
    return std::vector<uint8_t>(v, v + n);
  }
  FxHostServices* host = nullptr;
};

// T must be trivially copyable, since its bytes are taken with memcpy.
template <typename T>
std::vector<uint8_t> BytesOf(const T& v) {
  std::vector<uint8_t> out(sizeof v);
  std::memcpy(out.data(), &v, sizeof v);
  return out;
}

// Besides the plain forms, the table covers spaces around a number (" -2 "), an exponent ("1e3"
// gives 1000) and an enum name in another case ("Zero" gives 0).
TEST_F(PropertyText, EveryPlainTypeTakesItsTextForm) {
  struct Case {
    uint32_t input;
    const char* text;
    std::vector<uint8_t> expected;
  } cases[] = {
      {kF, "0.125", BytesOf(0.125f)},
      {kF, " -2 ", BytesOf(-2.0f)},
      {kBare, "1e3", BytesOf(1000.0f)},
      {kI, "-17", BytesOf(int32_t{-17})},
      {kV, "1 -2 3.5", BytesOf(FxVector{1, -2, 3.5f})},
      {kC, "0 0.5 1 0.25", BytesOf(FxRGBA{0, 0.5f, 1, 0.25f})},
      {kAA, "180 0 1 0", BytesOf(FxAngleAxis{180, 0, 1, 0})},
      {kQ, "0.5 0.5 0.5 0.5", BytesOf(FxQuaternion{{0.5f, 0.5f, 0.5f, 0.5f}})},
      {kE, "two", BytesOf(int32_t{2})},
      {kE, "Zero", BytesOf(int32_t{0})},
      {kFail, "true", BytesOf(int32_t{1})},
      {kImg, "none", BytesOf(uint32_t{0})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set(c.input, c.text), 1) << c.text << ": " << fxe_last_error();
    // Compares as many bytes as the expected value has: 4 for a float, more for a vector or
    // colour.
    EXPECT_EQ(bytes(c.input, c.expected.size()), c.expected) << c.text;
  }
}

TEST_F(PropertyText, ATextThatDoesNotFitChangesNothing) {
  struct Case {
    uint32_t input;
    const char* text;
    const char* reason;
  } cases[] = {
      {kV, "1 2", "'1 2' is not a vector (3 numbers)"},
      {kE, "maybe", "'maybe' is not one of zero, one, two"},
      {kF, "fast", "'fast' is not a number"},
      {kI, "1.5", "'1.5' is not a whole number"},
      {kC, "1 1 1", "'1 1 1' is not an rgba colour (4 numbers)"},
      {kGeo, "cube", "'cube' is not nothing (a geom value can only be sourced)"},
  };
  for (const Case& c : cases) {
    // Sixteen bytes are taken whatever the type, so a refused text must also leave the bytes after
    // a shorter value alone.
    const std::vector<uint8_t> before = bytes(c.input, 16);
    EXPECT_EQ(set(c.input, c.text), 0) << c.text;
    EXPECT_EQ(bytes(c.input, 16), before) << c.text;
    // Stops before the property name because that differs from case to case.
    EXPECT_THAT(fxe_last_error(), HasSubstr("demo.qap:2: probe 'p': property '"));
    EXPECT_THAT(fxe_last_error(), HasSubstr(c.reason));
  }
}

TEST_F(PropertyText, TextsAreTheEnginesOwnCopiesAndEarlierOnesStayValid) {
  std::string text = "first text";
  ASSERT_EQ(set(kS, text.c_str()), 1);
  const char* first = input<const char*>(0, kS);
  // A different address shows that the engine did not keep the caller's pointer; the next lines
  // show that its text does not follow the caller's either.
  EXPECT_NE(first, text.c_str());
  text = "changed by the caller";
  EXPECT_STREQ(input<const char*>(0, kS), "first text");
  ASSERT_EQ(set(kS, "second text"), 1);
  EXPECT_STREQ(input<const char*>(0, kS), "second text");
  EXPECT_STREQ(first, "first text");  // an effect may still hold the old pointer
  ASSERT_EQ(set(kText, ""), 1);
  // EXPECT_STREQ tells a null pointer from "", so an empty text must be stored as a real, empty
  // string.
  EXPECT_STREQ(input<const char*>(0, kText), "");
}

TEST_F(PropertyText, PointerTypesTakeOnlyTheEmptyTextAndOutputsCanBeSetToo) {
  int dummy = 0;
  // Starts from a non-null pointer, so the null found afterwards can only come from the call.
  input<void*>(0, kFa) = &dummy;
  EXPECT_EQ(set(kFa, ""), 1);
  EXPECT_EQ(input<void*>(0, kFa), nullptr);
  auto* out = static_cast<FxPropertyRecord*>(log.record(0, 2, 1));  // output "fsum"
  EXPECT_EQ(host->setPropertyText(host, out, "4.5"), 1);
  EXPECT_FLOAT_EQ(fx::Value<float>(out), 4.5f);
}

TEST_F(PropertyText, ResourcesAreReadWhole) {
  // The explicit length 5 keeps the zero byte in the middle; without it the string would end after
  // "ab".
  const std::string path = dir.write("blob.bin", std::string("ab\0cd", 5));
  ASSERT_EQ(set(kRes, path.c_str()), 1) << fxe_last_error();
  // A copy of the record's value, kept to compare with after the failed read below.
  const FxResource r = input<FxResource>(0, kRes);
  EXPECT_STREQ(r.name, path.c_str());
  ASSERT_EQ(r.size, 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes), 5), std::string("ab\0cd", 5));
  EXPECT_EQ(set(kRes, (dir.path() + "/missing.bin").c_str()), 0);
  EXPECT_THAT(fxe_last_error(), HasSubstr("cannot read '" + dir.path() + "/missing.bin'"));
  // The same address as before means that a file that cannot be read leaves the earlier resource
  // in place.
  EXPECT_EQ(input<FxResource>(0, kRes).bytes, r.bytes);
}

TEST_F(PropertyText, RecordsThatAreNotThisDocumentsAreRefused) {
  // A zeroed block that no document handed out, aligned to 8 so that it can be passed as a record.
  alignas(8) uint8_t foreign[24] = {};
  EXPECT_EQ(host->setPropertyText(host, reinterpret_cast<FxPropertyRecord*>(foreign), "1"), 0);
  EXPECT_THAT(fxe_last_error(), HasSubstr("not a property record of this document"));
  // This record does belong to the document, but it is a context rather than an input or output,
  // and is refused as well.
  auto* context = static_cast<FxPropertyRecord*>(log.record(0, FX_BIND_THIS_CONTEXT, 0));
  EXPECT_EQ(host->setPropertyText(host, context, "1"), 0);
  EXPECT_EQ(host->setPropertyText(host, nullptr, "1"), 0);
  EXPECT_EQ(set(kF, nullptr), 0);

  // A record of another document is not this one's, even at the same slot.
  ASSERT_NE(load("<demo><effect type=\"probe\"/></demo>"), nullptr);
  // Serial numbers go on counting across documents, so effect 1 is the new document's probe while
  // effect 0 is still the first one's.
  FxHostServices* other = log.host(1);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(
      other->setPropertyText(other, static_cast<FxPropertyRecord*>(log.record(0, 1, kF)), "1"), 0);
}

}  // namespace
