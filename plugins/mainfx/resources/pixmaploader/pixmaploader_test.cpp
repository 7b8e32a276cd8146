// pixmaploader through mainfx's exports, on the image samples of the file
// library's tests (32 x 16: red top left, green top right, blue bottom left,
// white bottom right), and the memfile driver it registers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libs/violib/violib.h"
#include "tests/support/effect_harness.h"

namespace {

using fxtest::EffectHarness;

std::vector<uint8_t> Sample(const std::string& file) {
  std::ifstream in(std::string(FX_TEST_DATA_DIR) + "/libs/violib/data/" + file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Loader {
  EffectHarness e{fxtest::Mainfx(), "pixmaploader"};
  std::string name;
  std::vector<uint8_t> bytes;
  int32_t& width = e.get<int32_t>("width", -5);
  int32_t& height = e.get<int32_t>("height", -5);
  FxArray*& data = e.get<FxArray*>("data");
  VioPixmap*& pixmap = e.get<VioPixmap*>("pixmap");
  Loader(std::string resourceName, std::vector<uint8_t> contents)
      : name(std::move(resourceName)), bytes(std::move(contents)) {
    bind();
  }
  void bind() { e.set<FxResource>("name", {name.c_str(), int32_t(bytes.size()), bytes.data()}); }
};

// The colour of pixel (x, y), top row first, in the published rgba-array.
FxRGBA ColourAt(const FxArray* a, int x, int y) {
  const float* c = a->elements + 4 * (y * 32 + x);
  return {c[0], c[1], c[2], c[3]};
}

TEST(PixmapLoader, ImageKindsByExtension) {
  struct Case {
    const char* name;
    const char* file;
    bool loads;
  };
  const Case cases[] = {
      {"pattern.jpg", "pattern.jpg", true},
      {"PATTERN.JPG", "pattern.jpg", true},
      {"pics/pattern.tga", "pattern.tga", true},
      {"pattern.Tga", "pattern_rle.tga", true},
      {"pattern.pcx", "pattern.pcx", true},
      {"pattern.gif", "pattern.gif", true},
      {"pattern.GIF", "pattern.gif", true},
      {"pattern.png", "pattern_alpha.png", true},
      {"pics/pattern.JPEG", "pattern.jpg", true},
      {"pattern.bmp", "pattern.jpg", false},  // no reader for the extension
      {"pattern.png", "pattern.jpg", false},  // the reader rejects the bytes
      {"pattern.tga", "pattern.jpg", false},  // the reader rejects the bytes
      {"gif", "pattern.gif", false},          // no extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loader l(c.name, Sample(c.file));
    ASSERT_FALSE(l.bytes.empty());
    testing::internal::CaptureStderr();
    ASSERT_EQ(l.e.init(), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(l.e.render(0), 1);
    if (!c.loads) {
      EXPECT_EQ(l.pixmap, nullptr);
      EXPECT_EQ(l.width, -5);  // outputs left as they were
      EXPECT_EQ(l.data, nullptr);
      continue;
    }
    ASSERT_NE(l.pixmap, nullptr);
    EXPECT_EQ(l.width, 32);
    EXPECT_EQ(l.height, 16);
    ASSERT_NE(l.data, nullptr);
    ASSERT_EQ(l.data->count, 32 * 16);
    const FxRGBA green = ColourAt(l.data, 24, 4), blue = ColourAt(l.data, 4, 12);
    EXPECT_NEAR(green.r, 0, 0.1);
    EXPECT_NEAR(green.g, 1, 0.1);
    EXPECT_NEAR(blue.b, 1, 0.1);
    EXPECT_NEAR(blue.g, 0, 0.1);
    EXPECT_FLOAT_EQ(green.a, 1);
    EXPECT_EQ(l.pixmap->pixels[4 * (4 * 32 + 24) + 1], uint8_t(std::lround(green.g * 255)));
  }
}

TEST(PixmapLoader, BrokenResources) {
  std::vector<uint8_t> jpg = Sample("pattern.jpg"), gif = Sample("pattern.gif");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t init;
  };
  const Case cases[] = {
      {"half.jpg", std::vector<uint8_t>(jpg.begin(), jpg.begin() + long(jpg.size() / 2)), 1},
      {"tiny.gif", std::vector<uint8_t>(gif.begin(), gif.begin() + 10), 1},
      {"empty.tga", {}, 1},
      {"", jpg, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loader l(c.name, c.bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(l.e.init(), c.init);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(l.pixmap, nullptr);
    EXPECT_EQ(l.width, -5);
    if (c.init) {
      EXPECT_NE(err.find(std::string("pixmaploader: ") + c.name + ": "), std::string::npos) << err;
    }
  }
  // A resource record with no name at all.
  EffectHarness e(fxtest::Mainfx(), "pixmaploader");
  e.set<FxResource>("name", {nullptr, 0, nullptr});
  EXPECT_EQ(e.init(), 0);
}

// A new resource is loaded when "name" is re-bound: on success the outputs
// show it (the old pixmap is freed); on failure they keep the old one, which
// stays readable.
TEST(PixmapLoader, Reload) {
  Loader l("pattern.jpg", Sample("pattern.jpg"));
  ASSERT_EQ(l.e.init(), 1);
  VioPixmap* const first = l.pixmap;
  ASSERT_NE(first, nullptr);

  l.name = "pattern.bmp";
  testing::internal::CaptureStderr();
  l.bind();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(l.pixmap, first);
  l.name = "broken.gif";
  l.bytes.resize(20);
  testing::internal::CaptureStderr();
  l.bind();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(l.pixmap, first);
  EXPECT_EQ(l.width, 32);
  EXPECT_EQ(first->width, 32);
  EXPECT_GT(first->pixels[4 * (4 * 32 + 24) + 1], 200);  // still the green quarter

  l.name = "small.tga";
  l.bytes = Sample("pattern_topleft.tga");
  l.bind();
  ASSERT_NE(l.pixmap, nullptr);
  EXPECT_NE(l.pixmap, first);
  EXPECT_EQ(l.width, 32);
  EXPECT_EQ(l.data->count, 32 * 16);
}

// The driver through its record, on a file over a block of our own.
TEST(MemfileDriver, ReadAndControl) {
  {
    Loader l("pattern.gif", Sample("pattern.gif"));
    l.e.init();  // registers the driver
  }
  const VioFileDriver* d = vio_find_driver("memfile");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->banner, "Memfile VIO driver / v 0.1 / Marbo");
  EXPECT_EQ(d->open("anything", "rb"), nullptr);  // no block outside a load

  uint8_t block[20];
  for (int i = 0; i < 20; ++i) block[i] = uint8_t(i);
  VioDriverFile f{};
  f.bytes = block;
  f.size = 20;
  uint8_t out[100] = {};
  struct Step {
    int32_t code;  // 0: read `count` bytes
    int32_t count;
    int32_t result;
    int32_t position;  // after the step
  };
  const Step steps[] = {
      {0, 4, 4, 4},
      {VIO_CONTROL_TELL, 0, 4, 4},
      {VIO_CONTROL_SEEK_CUR, 0, 0, 4},
      {-100, 0, 0, 0},  // announce, then the offset
      {VIO_CONTROL_SEEK_END, 0, 0, 0},
      {5, 0, 0, 20},
      {VIO_CONTROL_AT_END, 0, 1, 20},
      {0, 10, 0, 20},
      {VIO_CONTROL_SEEK_TO, 0, 1, 20},
      {10, 0, 0, 10},
      {0, 100, 10, 20},
      {VIO_CONTROL_SEEK_SET, 0, 0, 20},
      {3, 0, 0, 3},
      {VIO_CONTROL_SIZE, 0, 20, 3},
      {0, -5, 0, 3},
      {12345, 0, 0, 3},
  };
  for (size_t k = 0; k < sizeof steps / sizeof steps[0]; ++k) {
    const Step& s = steps[k];
    SCOPED_TRACE(testing::Message() << "step " << k);
    const int32_t r = s.code ? d->control(&f, s.code, nullptr) : d->read(&f, out, s.count);
    EXPECT_EQ(r, s.result);
    EXPECT_EQ(f.position, s.position);
  }
  EXPECT_EQ(out[0], 10);  // the read after the seek to 10
  int32_t size = 2;
  EXPECT_EQ(d->control(&f, VIO_CONTROL_SET_SIZE, &size), 0);
  EXPECT_EQ(f.size, 2);
  EXPECT_EQ(f.position, 2);  // kept within the new size
  EXPECT_EQ(d->read(&f, out, 5), 0);
  EXPECT_EQ(d->control(&f, VIO_CONTROL_SET_BYTES, nullptr), 0);
  EXPECT_EQ(d->read(&f, out, 5), -1);
  EXPECT_EQ(d->write(&f, out, 5), -1);
  EXPECT_EQ(d->close(&f), 1);
}

}  // namespace
