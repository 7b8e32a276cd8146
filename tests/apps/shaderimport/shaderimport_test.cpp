// shaderimport: exports of a shader playground (small fixtures written for these tests) turned
// into shader files and a document; the document plays with the real engine and plug-ins; what
// cannot be mapped is named; exports that are not one are refused with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "apps/shaderimport/shader_import.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/plugin_library.h"
#include "tests/support/test_files.h"
#include "vintra/fxengine.h"

namespace shaderimport {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const char* name) {
  return fxtest::ReadFile(std::string(FX_TEST_DATA_DIR) + "/apps/shaderimport/fixtures/" + name);
}

// Calls ImportShader in-process on a fixture with two buffers, an image and a sound pass, then
// checks the three results it fills in: the files by path, the document text, and the list of what
// was not mapped.
TEST(ShaderImport, BuffersCommonCodeAndChannelsBecomeADocument) {
  Import import;
  std::string error;
  ASSERT_TRUE(ImportShader(Fixture("two_buffers.json"), "two.json", import, error)) << error;
  // The document itself plus one shader file for each of bufa, bufb and the image; the sound pass
  // adds none.
  ASSERT_EQ(import.files.size(), 4u);
  const std::string& doc = import.files["demo.qap"];
  // Buffers first, in their order, then the image; links, feedback, filters and wraps.
  const std::vector<std::string> inOrder = {
      R"(<effect type="glslbuffer" name="bufa">)",
      R"(<set property="file" value="shaders/bufa.glsl"/>)",
      R"(<set property="format" value="float"/>)",
      R"(<set property="channel0kind" value="self"/>)",
      R"(<set property="channel1" source="bufb.texture"/>)",
      R"(<set property="channel1filter" value="nearest"/>)",
      R"(<set property="channel1wrap" value="repeat"/>)",
      R"(<effect type="glslbuffer" name="bufb">)",
      R"(<set property="channel0" source="bufa.texture"/>)",
      R"(<set property="channel0filter" value="mipmap"/>)",
      R"(<effect type="glslpaint" name="image">)",
      R"(<set property="channel0" source="bufb.texture"/>)",
      R"(<set property="channel3kind" value="music"/>)",
  };
  // Each search starts where the previous part was found, so the parts must appear in this order.
  // The position is not moved past the match, so two equal neighbours in the list would both match
  // the same text; keep neighbouring entries distinct.
  size_t at = 0;
  for (const std::string& part : inOrder) {
    const size_t found = doc.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << " in\n" << doc;
    at = found;
  }
  // Searches the whole document, so it covers channel 2 of both Buffer A and the image, including
  // any kind, filter or wrap property.
  EXPECT_EQ(doc.find("channel2"), std::string::npos);  // keyboard, cube map: not mapped
  // Position 0 means the shared code comes before the buffer's own code in the written shader.
  EXPECT_EQ(import.files["shaders/bufa.glsl"].find("// common code\nfloat level(vec4 c)"), 0u);
  const std::vector<std::string> unmapped = {
      "Sound: a sound pass",
      "Buffer A iChannel2: keyboard",
      "Image iChannel1: the texture /media/a/noise.png (put the picture beside the document and "
      "set channel1)",
      "Image iChannel2: cubemap",
      "Image iChannel3: music (the channel shows the document's music; add a stream player)",
  };
  // Compares the order and the exact wording as well. Music is in both results: the document gets
  // a channel3kind for it, and the note still tells the user to add a player.
  EXPECT_EQ(import.unmapped, unmapped);
}

TEST(ShaderImport, AnImageOnlyExportIsOnePaintWithItsCodeAsWritten) {
  Import import;
  std::string error;
  const std::string json = Fixture("image_only.json");
  ASSERT_TRUE(ImportShader(json, "one.json", import, error)) << error;
  // The whole document is compared, so an extra property or changed indentation fails here. The
  // title's & < > must come out escaped, even inside the XML comment.
  EXPECT_EQ(import.files["demo.qap"],
            "<demo>\n"
            "  <!-- Rings &amp; &lt;stripes&gt;, imported from a shader playground -->\n"
            "  <context type=\"openglrender\" name=\"screen\">\n"
            "    <effect type=\"glslpaint\" name=\"image\">\n"
            "      <set property=\"file\" value=\"shaders/image.glsl\"/>\n"
            "    </effect>\n"
            "  </context>\n"
            "</demo>\n");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(import.files["shaders/image.glsl"].rfind("void mainImage(out vec4 fragColor", 0), 0u);
  EXPECT_TRUE(import.unmapped.empty());
}

TEST(ShaderImport, ExportsThatAreNotOneAreRefused) {
  // Passes are counted from 1 in the messages: a second image at index 1 is reported as renderpass
  // 2. An empty code text is accepted, which is how the last case gets as far as its second image.
  const std::pair<std::string, std::string> cases[] = {
      {"{\"Shader\": ", "x.json: not JSON"},
      {"[1, 2]", "x.json: no 'renderpass' list: not a shader export"},
      {R"({"renderpass": {}})", "x.json: no 'renderpass' list: not a shader export"},
      {R"({"renderpass": [{"type": "buffer", "code": ""}]})", "x.json: no image pass"},
      {R"({"renderpass": [7]})", "x.json: renderpass 1: not an object"},
      {R"({"renderpass": [{"type": "image", "code": 5}]})",
       "x.json: renderpass 1: 'code' is not a text"},
      {R"({"renderpass": [{"type": "image", "code": "", "inputs": 3}]})",
       "x.json: renderpass 1: 'inputs' is not a list"},
      {R"({"renderpass": [{"type": "image", "code": ""}, {"type": "image", "code": ""}]})",
       "x.json: renderpass 2: a second image pass"},
  };
  for (const auto& [json, message] : cases) {
    Import import;
    std::string error;
    EXPECT_FALSE(ImportShader(json, "x.json", import, error)) << json;
    EXPECT_EQ(error, message);
  }
}

// The imported document, written by the program itself, plays: the engine loads it with the
// real plug-ins and the buffers feed each other as the export says.
class ImportedDocument : public fxtest::GLTest {};

TEST_F(ImportedDocument, PlaysWithTheRealPlugins) {
  const fs::path dir = fs::path(FX_BUILD_DIR) / "tests" / "shaderimport" / "plays";
  // Clears the output of an earlier run, so the files loaded below must come from this one.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string json = (dir / "export.json").string();
  { std::ofstream(json) << Fixture("two_buffers.json"); }
  const std::string command = std::string(SHADERIMPORT_PROGRAM) + " " + json + " " +
                              (dir / "out").string() + " > " + (dir / "listing.txt").string();
  // Channels that cannot be mapped do not fail the program: it exits with 0 and lists them on
  // standard output.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string listing = fxtest::ReadFile((dir / "listing.txt").string());
  EXPECT_NE(listing.find("/out/demo.qap\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("not mapped: Buffer A iChannel2: keyboard\n"), std::string::npos);

  FxePluginSet* plugins = fxe_load_plugins(fxtest::PluginDirectory().c_str());
  ASSERT_NE(plugins, nullptr) << fxe_last_error();
  const fs::path previous = fs::current_path();
  // The document names its shaders by relative paths such as shaders/bufa.glsl, so the test moves
  // into the output directory before loading.
  fs::current_path(dir / "out");
  FxeDocument* doc = fxe_load_document("demo.qap", plugins);
  // EXPECT rather than ASSERT: an ASSERT would return here and skip restoring the working
  // directory and unloading the plug-ins.
  EXPECT_NE(doc, nullptr) << fxe_last_error();
  if (doc) {
    for (int frame = 0; frame < 4; ++frame) {
      resetState();
      fxe_draw(doc);
      fxe_advance(doc, 0.04);
    }
    // bufb after frame k is 0.25 + 0.5 bufa_k, bufa_k = 0.25 + 0.5 bufb_(k-1).
    double b = 0;
    // From b = 0 the four rounds give 0.375, 0.46875, 0.4921875 and 0.498046875, so the red value
    // expected below is about 127.
    for (int k = 0; k < 4; ++k) b = 0.25 + 0.5 * (0.25 + 0.5 * b);
    EXPECT_NEAR(pixelAt(20, 20).r, b * 255, 1.5);
    // The document goes before the plug-in set it was loaded with.
    fxe_unload_document(doc);
  }
  fs::current_path(previous);
  fxe_unload_plugins(plugins);
}

TEST(ShaderImport, TheProgramSaysWhatWentWrong) {
  const std::string missing =
      std::string(SHADERIMPORT_PROGRAM) + " /nonexistent/x.json out 2>/dev/null";
  // std::system returns a wait status, so the exit code has to be extracted: 1 for an input that
  // cannot be read, 2 for missing arguments.
  EXPECT_EQ(WEXITSTATUS(std::system(missing.c_str())), 1);
  const std::string usage = std::string(SHADERIMPORT_PROGRAM) + " 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(usage.c_str())), 2);
}

}  // namespace
}  // namespace shaderimport
