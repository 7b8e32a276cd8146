// Images become textures (once per file name) and resources are read whole,
// both through the file library, with an OpenGL context current.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>

#include "engine_fixture.h"
#include "tests/support/gl_fixture.h"

namespace {

using ::testing::HasSubstr;

// Input indices of the probe effect, as passed to input() and log.record(). They have to match the
// indices the recorder binds.
enum : uint32_t { kImg = 10, kPicture = 11, kRes = 12 };

// A 2x2 uncompressed 32-bit TGA stored top row first: red, green / blue, white.
std::string TwoByTwoTga() {
  // The TGA header is 18 bytes. Those left at zero include the high bytes of the 16-bit width and
  // height, so setting the low bytes to 2 is enough.
  std::string t(18, '\0');
  t[2] = 2;      // true colour, uncompressed
  t[12] = 2;     // width
  t[14] = 2;     // height
  t[16] = 32;    // bits per pixel
  t[17] = 0x28;  // 8 alpha bits, top row first
  // TGA stores pixels as blue, green, red, alpha, so 0, 0, 255, 255 is opaque red. Four pixels
  // make 16 bytes and the whole file 34.
  const unsigned char bgra[] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
  t.append(reinterpret_cast<const char*>(bgra), sizeof bgra);
  return t;
}

class Files : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    // The context has to be current before a test loads a document, because images become textures
    // during the load.
    gl = std::make_unique<fxtest::GLContext>(64, 64);
    ASSERT_TRUE(gl->ok()) << gl->error();
    EngineTest::SetUp();
  }
  void TearDown() override {
    EngineTest::TearDown();  // unloads documents while the context is current
    gl.reset();
  }
  std::unique_ptr<fxtest::GLContext> gl;
};

TEST_F(Files, AnImageIsUploadedOncePerFileBottomRowFirst) {
  const std::string picture = dir.write("pic.tga", TwoByTwoTga());
  // Three probes cover the attribute form, the element text form with spaces around the path, and
  // the value "none". The first two name the same file, so they must share one texture; "none"
  // must give texture 0 without failing the load.
  FxeDocument* doc = load(
      "<demo>\n"
      "<effect type=\"probe\"><set property=\"img\" value=\"" +
      picture +
      "\"/></effect>\n"
      "<effect type=\"probe\"><set property=\"img\">  " +
      picture +
      "  </set></effect>\n"
      "<effect type=\"probe\"><set property=\"img\" value=\"none\"/></effect>\n"
      "</demo>");
  ASSERT_NE(doc, nullptr);
  const GLuint texture = input<uint32_t>(0, kImg);
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(input<uint32_t>(1, kImg), texture);
  EXPECT_EQ(input<uint32_t>(2, kImg), 0u);
  EXPECT_TRUE(glIsTexture(texture));

  glBindTexture(GL_TEXTURE_2D, texture);
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  // Two by two texels of four bytes are 16 bytes. Each row is 8 bytes, a multiple of the default
  // pack alignment of 4, so glGetTexImage adds no padding.
  std::vector<uint8_t> texels(16);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  // Texture row 0 is the picture's bottom row: blue, white; then red, green.
  EXPECT_EQ(texels, (std::vector<uint8_t>{0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0,
                                          255, 0, 255}));
  // OpenGL's default minifying filter uses mipmaps, and a texture with only level 0 would then be
  // incomplete.
  GLint minFilter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(minFilter, GL_LINEAR);  // complete without mipmaps

  // Unloads now, not in TearDown, so the next line can check that the texture went with its
  // document while the context is still current.
  unload(doc);
  EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(Files, SetPropertyTextLoadsImagesAndKeepsTheValueWhenAFileIsMissing) {
  const std::string picture = dir.write("pic.tga", TwoByTwoTga());
  ASSERT_NE(load("<demo>\n<effect type=\"probe\"/>\n</demo>"), nullptr);
  // The test calls the host the way a plug-in would, through the record handed to effect 0 at
  // init.
  FxHostServices* host = log.host(0);
  auto* img = static_cast<FxPropertyRecord*>(log.record(0, 1, kImg));
  ASSERT_EQ(host->setPropertyText(host, img, picture.c_str()), 1) << fxe_last_error();
  const GLuint texture = fx::Value<uint32_t>(img);
  EXPECT_TRUE(glIsTexture(texture));
  EXPECT_EQ(host->setPropertyText(host, img, (dir.path() + "/gone.tga").c_str()), 0);
  EXPECT_THAT(fxe_last_error(),
              HasSubstr("demo.qap:2: probe: property 'img': cannot read image '"));
  // The failed call must leave the earlier texture in place, not reset the property to 0.
  EXPECT_EQ(fx::Value<uint32_t>(img), texture);
  // A default that names no file leaves no texture and fails nothing.
  EXPECT_EQ(input<uint32_t>(0, kPicture), 0u);
}

TEST_F(Files, ResourceRecordsHoldNameSizeAndBytes) {
  // The explicit length of 4 keeps the zero byte and what follows it; without it the string would
  // end after two bytes.
  const std::string blob = dir.write("blob.bin", std::string("\x01\x02\0\x03", 4));
  const std::string empty = dir.write("empty.bin", "");
  ASSERT_NE(load("<demo>\n"
                 "<effect type=\"probe\"><set property=\"res\" value=\"" +
                 blob +
                 "\"/></effect>\n"
                 "<effect type=\"probe\"><set property=\"res\" value=\"" +
                 empty +
                 "\"/></effect>\n"
                 "</demo>"),
            nullptr);
  // This copies the record but not what it points to. The name and bytes are read while the
  // document is still loaded, since TearDown is what unloads it.
  const FxResource r = input<FxResource>(0, kRes);
  EXPECT_STREQ(r.name, blob.c_str());
  ASSERT_EQ(r.size, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes), 4),
            std::string("\x01\x02\0\x03", 4));
  const FxResource e = input<FxResource>(1, kRes);
  EXPECT_EQ(e.size, 0);
  // An empty file must still give a non-null pointer, so size alone tells that there is nothing to
  // read.
  EXPECT_NE(e.bytes, nullptr);
  EXPECT_STREQ(e.name, empty.c_str());
}

TEST_F(Files, MissingOrUnreadableImagesStopTheLoad) {
  // This file exists but holds no image, so it fails on its contents, while the other two cases
  // name files that were never written.
  const std::string text = dir.write("notes.tga", "this is no picture");
  struct Case {
    std::string file;
    std::string message;
  } cases[] = {
      {dir.path() + "/missing.jpg",
       "demo.qap:3: probe: property 'img': cannot read image '" + dir.path() + "/missing.jpg'"},
      {text, "demo.qap:3: probe: property 'img': cannot read image '" + text + "'"},
      {dir.path() + "/picture.bmp",
       "demo.qap:3: probe: property 'img': cannot read image '" + dir.path() + "/picture.bmp'"},
  };
  for (const Case& c : cases) {
    log.reset();
    EXPECT_THAT(loadError("<demo>\n<effect type=\"probe\">\n<set property=\"img\" value=\"" +
                          c.file + "\"/>\n</effect>\n</demo>"),
                ::testing::StartsWith(c.message));
    // With no filter, an empty trace means the recorder logged no call at all: the load fails
    // before any effect is created.
    EXPECT_EQ(log.trace(), "");
  }
}

// Without a current context an image cannot become a texture: a clear
// message instead of a call into a missing context.
TEST(FilesWithoutContext, AnImageNeedsACurrentContext) {
  // A plain TEST has no fixture, so the directory and plug-in set are made by hand and no OpenGL
  // context is created.
  enginetest::TempDir dir;
  const std::string picture = dir.write("pic.tga", TwoByTwoTga());
  FxePluginSet* set = fxe_load_plugins(enginetest::RecorderDirectory().c_str());
  ASSERT_NE(set, nullptr) << fxe_last_error();
  const std::string doc =
      dir.write("demo.qap", "<demo>\n<effect type=\"probe\"><set property=\"img\" value=\"" +
                                picture + "\"/></effect>\n</demo>");
  EXPECT_EQ(fxe_load_document(doc.c_str(), set), nullptr);
  EXPECT_THAT(fxe_last_error(), HasSubstr("needs a current OpenGL context"));
  // The load returned null, so the plug-in set is all there is to unload.
  fxe_unload_plugins(set);
}

}  // namespace
