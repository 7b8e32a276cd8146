// Image readers: files made by ImageMagick decode to the right pixels; corrupt ones fail.
//
// The samples in data/ (made by data/make_samples.sh) show one 32x16 pattern: red top-left, green
// top-right, blue bottom-left and white bottom-right quarters, a black pixel at (0, 0) and a yellow
// one at (31, 15). The
// *_alpha files make pixel (1, 0) fully transparent. The JPEGs have no marker pixels. The grey
// PNGs hold each colour's luma.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "libs/violib/violib.h"

namespace {

const std::string kData = std::string(FX_TEST_DATA_DIR) + "/libs/violib/data/";

std::string ReadSample(const std::string& name) {
  std::ifstream in(kData + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Rgba {
  int r, g, b, a;
};

Rgba Expected(int x, int y) {
  if (x == 0 && y == 0) return {0, 0, 0, 255};
  if (x == 31 && y == 15) return {255, 255, 0, 255};
  if (y < 8) return x < 16 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
  return x < 16 ? Rgba{0, 0, 255, 255} : Rgba{255, 255, 255, 255};
}

Rgba At(const VioPixmap* p, int x, int y) {
  const uint8_t* px = p->pixels + (size_t(y) * p->width + x) * 4;
  return {px[0], px[1], px[2], px[3]};
}

using Decoder = VioPixmap* (*)(const void*, size_t);

struct Sample {
  const char* file;
  Decoder decode;
};

const Sample kLossless[] = {
    {"pattern.tga", vio_decode_tga},          // 24-bit, bottom row first
    {"pattern_topleft.tga", vio_decode_tga},  // 24-bit, top row first
    {"pattern_rle.tga", vio_decode_tga},      // RLE
    {"pattern_alpha.tga", vio_decode_tga},    // 32-bit with alpha
    {"pattern.gif", vio_decode_gif},
    {"pattern_alpha.gif", vio_decode_gif},        // one transparent colour
    {"pattern.pcx", vio_decode_pcx},              // 24-bit, RLE
    {"pattern_8bit.pcx", vio_decode_pcx},         // 8-bit with palette, RLE
    {"pattern_righttoleft.tga", vio_decode_tga},  // top down, right to left
    {"pattern.png", vio_decode_png},              // RGB, 8 bits a channel
    {"pattern_16bit.png", vio_decode_png},
    {"pattern_alpha.png", vio_decode_png},  // RGBA
    {"pattern_alpha_16bit.png", vio_decode_png},
    {"pattern_palette.png", vio_decode_png},        // 4 bits a pixel
    {"pattern_palette_alpha.png", vio_decode_png},  // palette with a tRNS chunk
    {"pattern_interlaced.png", vio_decode_png},
};

TEST(Images, LosslessFormatsDecodeEveryPixel) {
  for (const Sample& s : kLossless) {
    SCOPED_TRACE(s.file);
    const std::string bytes = ReadSample(s.file);
    VioPixmap* p = s.decode(bytes.data(), bytes.size());
    ASSERT_NE(p, nullptr) << vio_error();
    ASSERT_EQ(p->width, 32);
    ASSERT_EQ(p->height, 16);
    const bool alpha = std::string(s.file).find("alpha") != std::string::npos;
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 32; ++x) {
        const Rgba want = Expected(x, y), got = At(p, x, y);
        if (alpha && x == 1 && y == 0) {
          wrong += got.a != 0;
          continue;
        }
        wrong += got.r != want.r || got.g != want.g || got.b != want.b || got.a != want.a;
      }
    }
    EXPECT_EQ(wrong, 0);
    vio_free_pixmap(p);
  }
}

TEST(Images, JpegDecodesCloseToTheSource) {
  struct Case {
    const char* file;
    bool grey;
  } cases[] = {
      {"pattern.jpg", false}, {"pattern_progressive.jpg", false}, {"pattern_gray.jpg", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadSample(c.file);
    VioPixmap* p = vio_decode_jpeg(bytes.data(), bytes.size());
    ASSERT_NE(p, nullptr) << vio_error();
    ASSERT_EQ(p->width, 32);
    ASSERT_EQ(p->height, 16);
    EXPECT_EQ(p->library[0], VIO_IMAGE_JPEG);
    // Quarter centres; the grey file holds each colour's luma as convert computes it (Rec. 709).
    const int points[][2] = {{8, 4}, {24, 4}, {8, 12}, {24, 12}};
    for (const auto& pt : points) {
      Rgba want = Expected(pt[0], pt[1]);
      if (c.grey) {
        const int luma = (2126 * want.r + 7152 * want.g + 722 * want.b + 5000) / 10000;
        want = {luma, luma, luma, 255};
      }
      const Rgba got = At(p, pt[0], pt[1]);
      EXPECT_NEAR(got.r, want.r, 12) << pt[0] << "," << pt[1];
      EXPECT_NEAR(got.g, want.g, 12) << pt[0] << "," << pt[1];
      EXPECT_NEAR(got.b, want.b, 12) << pt[0] << "," << pt[1];
      EXPECT_EQ(got.a, 255);
    }
    vio_free_pixmap(p);
  }
}

// Grey PNGs of 8 and 16 bits, with and without alpha, give each colour's luma in all three
// channels (Rec. 709, as convert computes it), alpha where the file has it.
TEST(Images, GreyPngsDecodeToLuma) {
  for (const char* file :
       {"pattern_gray.png", "pattern_gray_16bit.png", "pattern_gray_alpha.png"}) {
    SCOPED_TRACE(file);
    const std::string bytes = ReadSample(file);
    VioPixmap* p = vio_decode_png(bytes.data(), bytes.size());
    ASSERT_NE(p, nullptr) << vio_error();
    ASSERT_EQ(p->width, 32);
    ASSERT_EQ(p->height, 16);
    EXPECT_EQ(p->library[0], VIO_IMAGE_PNG);
    const bool alpha = std::string(file).find("alpha") != std::string::npos;
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 32; ++x) {
        const Rgba want = Expected(x, y), got = At(p, x, y);
        const int luma = (2126 * want.r + 7152 * want.g + 722 * want.b + 5000) / 10000;
        const int a = alpha && x == 1 && y == 0 ? 0 : 255;
        wrong += std::abs(got.r - luma) > 1 || got.g != got.r || got.b != got.r || got.a != a;
      }
    }
    EXPECT_EQ(wrong, 0);
    vio_free_pixmap(p);
  }
}

// Damaged data that libjpeg decodes (bytes where a marker should be) reads as it decodes; a file
// that ends early is still refused.
TEST(Images, JpegDecodesThroughCorruptDataWarnings) {
  std::string extraneous = ReadSample("pattern.jpg");
  const size_t dqt = extraneous.find("\xff\xdb");
  ASSERT_NE(dqt, std::string::npos);
  extraneous.insert(dqt, "\x01\x02\x03\x04\x05");
  VioPixmap* p = vio_decode_jpeg(extraneous.data(), extraneous.size());
  ASSERT_NE(p, nullptr) << vio_error();
  const Rgba green = At(p, 24, 4);
  EXPECT_NEAR(green.g, 255, 12);
  EXPECT_NEAR(green.r, 0, 12);
  vio_free_pixmap(p);

  const std::string whole = ReadSample("pattern.jpg");
  const std::string cut = whole.substr(0, whole.size() - 2);  // no end marker
  EXPECT_EQ(vio_decode_jpeg(cut.data(), cut.size()), nullptr);
  EXPECT_NE(std::string(vio_error()).find("Premature end of JPEG file"), std::string::npos)
      << vio_error();
}

TEST(Images, ReadersFetchThroughTheDriversAndChooseByExtension) {
  VioPixmap* p = vio_read_image((kData + "pattern_rle.tga").c_str());
  ASSERT_NE(p, nullptr) << vio_error();
  EXPECT_EQ(p->library[0], VIO_IMAGE_TGA);
  vio_free_pixmap(p);
  p = vio_read_pcx((kData + "pattern_8bit.pcx").c_str());
  ASSERT_NE(p, nullptr) << vio_error();
  EXPECT_EQ(p->library[0], VIO_IMAGE_PCX);
  EXPECT_EQ(p->library[1], 8);
  vio_free_pixmap(p);

  const std::string jpeg = ReadSample("pattern.jpg");
  for (const char* ext : {"JPG", ".jpeg", "dir.x/picture.Jpg"}) {
    p = vio_decode_image(jpeg.data(), jpeg.size(), ext);
    EXPECT_NE(p, nullptr) << ext;
    vio_free_pixmap(p);
  }
  EXPECT_EQ(vio_decode_image(jpeg.data(), jpeg.size(), "png"), nullptr);
  p = vio_read_image((kData + "pattern_palette.png").c_str());
  ASSERT_NE(p, nullptr) << vio_error();
  EXPECT_EQ(p->library[0], VIO_IMAGE_PNG);
  EXPECT_EQ(p->library[1], 4);
  vio_free_pixmap(p);
  EXPECT_EQ(vio_read_image((kData + "pattern.bmp").c_str()), nullptr);
  EXPECT_NE(std::string(vio_error()).find("no image reader for this extension"), std::string::npos)
      << vio_error();
  EXPECT_EQ(vio_read_image((kData + "pattern").c_str()), nullptr);
  EXPECT_EQ(vio_read_image((kData + "missing.jpg").c_str()), nullptr);
  EXPECT_NE(std::string(vio_error()).find("missing.jpg"), std::string::npos) << vio_error();
}

// A decoder given the wrong format refuses it rather than guessing.
TEST(Images, EachDecoderReadsOnlyItsFormat) {
  const std::string gif = ReadSample("pattern.gif"), jpeg = ReadSample("pattern.jpg");
  EXPECT_EQ(vio_decode_tga(gif.data(), gif.size()), nullptr);
  EXPECT_EQ(vio_decode_pcx(jpeg.data(), jpeg.size()), nullptr);
  EXPECT_EQ(vio_decode_gif(jpeg.data(), jpeg.size()), nullptr);
  EXPECT_EQ(vio_decode_jpeg(gif.data(), gif.size()), nullptr);
  EXPECT_EQ(vio_decode_png(jpeg.data(), jpeg.size()), nullptr);
  EXPECT_NE(std::string(vio_error()).find("PNG: not a PNG file"), std::string::npos);
}

TEST(Images, TruncatedFilesFailInEveryFormat) {
  const Sample all[] = {{"pattern.jpg", vio_decode_jpeg},
                        {"pattern_progressive.jpg", vio_decode_jpeg},
                        {"pattern.tga", vio_decode_tga},
                        {"pattern_rle.tga", vio_decode_tga},
                        {"pattern.gif", vio_decode_gif},
                        {"pattern.pcx", vio_decode_pcx},
                        {"pattern_8bit.pcx", vio_decode_pcx},
                        {"pattern.png", vio_decode_png},
                        {"pattern_interlaced.png", vio_decode_png},
                        {"pattern_palette_alpha.png", vio_decode_png}};
  for (const Sample& s : all) {
    const std::string bytes = ReadSample(s.file);
    for (size_t keep : {size_t(0), size_t(5), size_t(20), bytes.size() / 2, bytes.size() - 2}) {
      // A copy of exactly `keep` bytes, so that a read past its end is caught by the sanitizers.
      auto* copy = static_cast<char*>(std::malloc(keep ? keep : 1));
      std::copy(bytes.begin(), bytes.begin() + long(keep), copy);
      vio_set_error("%s", "");
      VioPixmap* p = s.decode(copy, keep);
      EXPECT_EQ(p, nullptr) << s.file << " cut to " << keep << " bytes";
      EXPECT_STRNE(vio_error(), "") << s.file << " cut to " << keep;
      vio_free_pixmap(p);
      std::free(copy);
    }
  }
}

void Put16(std::string& s, size_t at, unsigned v) {
  s[at] = char(v & 0xff);
  s[at + 1] = char(v >> 8);
}

// The sample PNG with another size in its header (IHDR), the header's CRC made to match again,
// so that the decoder sees the new size, not a broken checksum.
std::string PngSized(uint32_t width, uint32_t height) {
  std::string s = ReadSample("pattern.png");
  for (int k = 0; k < 4; ++k) s[16 + size_t(k)] = char(width >> (24 - 8 * k));
  for (int k = 0; k < 4; ++k) s[20 + size_t(k)] = char(height >> (24 - 8 * k));
  const auto* chunk = reinterpret_cast<const Bytef*>(s.data() + 12);  // type and 13 bytes
  const uLong crc = crc32(0, chunk, 17);
  for (int k = 0; k < 4; ++k) s[29 + size_t(k)] = char(crc >> (24 - 8 * k));
  return s;
}

TEST(Images, HeadersThatLieFail) {
  std::string pcxHuge = ReadSample("pattern.pcx");
  Put16(pcxHuge, 8, 16000);  // xmax: far more pixels than the data holds
  Put16(pcxHuge, 66, 16002);
  std::string pcxBadPlanes = ReadSample("pattern.pcx");
  pcxBadPlanes[65] = 2;
  std::string pcxNarrowLine = ReadSample("pattern.pcx");
  Put16(pcxNarrowLine, 66, 8);  // fewer bytes per line than pixels
  std::string pcxNoPalette = ReadSample("pattern_8bit.pcx");
  pcxNoPalette[pcxNoPalette.size() - 769] = 0;
  std::string tgaHuge = ReadSample("pattern.tga");
  Put16(tgaHuge, 12, 60000);
  Put16(tgaHuge, 14, 60000);
  std::string gifHuge = ReadSample("pattern.gif");
  Put16(gifHuge, 6, 60000);
  std::string jpegHuge = ReadSample("pattern.jpg");
  const size_t sof = jpegHuge.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  jpegHuge[sof + 5] = char(0xff);  // height 0xff10
  jpegHuge[sof + 7] = char(0xff);  // width 0xff20

  const struct {
    const char* what;
    std::string bytes;
    Decoder decode;
  } cases[] = {{"PCX larger than its data", pcxHuge, vio_decode_pcx},
               {"PCX with 2 planes", pcxBadPlanes, vio_decode_pcx},
               {"PCX line narrower than the picture", pcxNarrowLine, vio_decode_pcx},
               {"PCX 8-bit without palette", pcxNoPalette, vio_decode_pcx},
               {"TGA 60000x60000", tgaHuge, vio_decode_tga},
               {"GIF 60000 wide", gifHuge, vio_decode_gif},
               {"JPEG 65312x65296", jpegHuge, vio_decode_jpeg}};
  for (const auto& c : cases) {
    VioPixmap* p = c.decode(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(p, nullptr) << c.what;
    vio_free_pixmap(p);
  }
}

TEST(Images, HeaderFaultsAreNamed) {
  std::string gifEmpty = ReadSample("pattern.gif");
  Put16(gifEmpty, 6, 0);
  Put16(gifEmpty, 8, 0);
  std::string gifWide = ReadSample("pattern.gif");
  Put16(gifWide, 6, 20000);
  std::string gifTooMany = ReadSample("pattern.gif");
  Put16(gifTooMany, 6, 16384);
  Put16(gifTooMany, 8, 1025);
  // The LZW code size follows the first image's descriptor (no local colours in the sample).
  std::string gifCodeSize = ReadSample("pattern.gif");
  const size_t image = gifCodeSize.find('\x2c', 13 + (3u << ((gifCodeSize[10] & 7) + 1)));
  ASSERT_NE(image, std::string::npos);
  ASSERT_EQ(gifCodeSize[image + 9] & 0x80, 0);
  gifCodeSize[image + 10] = 13;
  std::string tgaEmpty = ReadSample("pattern.tga");
  Put16(tgaEmpty, 12, 0);
  std::string tgaTall = ReadSample("pattern.tga");
  Put16(tgaTall, 14, 16385);
  std::string pngBadCrc = ReadSample("pattern.png");
  pngBadCrc[20] ^= 1;  // the header's width, its CRC left as it was
  std::string pngBadData = ReadSample("pattern.png");
  const size_t idat = pngBadData.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  pngBadData[idat + 4] = char(0xff);  // the compressed stream's first byte

  const struct {
    std::string bytes;
    Decoder decode;
    const char* message;
  } cases[] = {
      {gifEmpty, vio_decode_gif, "GIF: screen size 0x0"},
      {gifWide, vio_decode_gif, "GIF: screen size 20000x"},
      {gifTooMany, vio_decode_gif,
       "GIF: screen size 16384x1025 is over the limit of 16777216 pixels"},
      {gifCodeSize, vio_decode_gif, "GIF: LZW code size 13 is over 12"},
      {tgaEmpty, vio_decode_tga, "TGA: image size 0x"},
      {tgaTall, vio_decode_tga, "x16385 is over the limit of 16384 a side"},
      {PngSized(20000, 16), vio_decode_png,
       "PNG: image size 20000x16 is over the limit of 16384 a side"},
      {PngSized(16384, 1025), vio_decode_png,
       "PNG: image size 16384x1025 is over the limit of 16777216 pixels"},
      {PngSized(32, 16384), vio_decode_png, "PNG: Not enough image data"},
      {PngSized(0, 16), vio_decode_png, "PNG: Invalid IHDR data"},
      {pngBadCrc, vio_decode_png, "PNG: IHDR: CRC error"},
      {pngBadData, vio_decode_png, "PNG: "},
  };
  for (const auto& c : cases) {
    VioPixmap* p = c.decode(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(p, nullptr) << c.message;
    EXPECT_NE(std::string(vio_error()).find(c.message), std::string::npos) << vio_error();
    vio_free_pixmap(p);
  }
}

}  // namespace
