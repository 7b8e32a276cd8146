// Saving edited curves: load a document, edit curves in place as the spline editor does, save,
// load the saved file again and find the same curves; the rest of the source stays as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/fxengine.h"
#include "libs/violib/violib.h"
#include "plugins/mainfx/animation/spline_effects.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SaveTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/curves-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    plugins_ = fxe_load_plugins(FX_PLUGIN_DIR "/effects");
    if (!plugins_) plugins_ = fxe_load_plugins(FX_PLUGIN_DIR);
    ASSERT_NE(plugins_, nullptr) << fxe_last_error();
  }
  void TearDown() override {
    for (FxeDocument* d : documents_) fxe_unload_document(d);
    fxe_unload_plugins(plugins_);
    std::filesystem::remove_all(dir_);
  }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  FxeDocument* load(const std::string& path) {
    testing::internal::CaptureStdout();  // the spline effects' progress lines
    FxeDocument* d = fxe_load_document(path.c_str(), plugins_);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(d, nullptr) << fxe_last_error();
    if (d) documents_.push_back(d);
    return d;
  }

  // The spline effect of element `index` (document order), as the spline editor sees it.
  static mainfx::QSpline* spline(FxeDocument* d, size_t index) {
    return static_cast<mainfx::QSpline*>(reinterpret_cast<fx::EffectBase*>(d->nodes.at(index).effect));
  }

  static void addKey(VioSpline* curve, float time, std::vector<float> values, float tension = 0) {
    VioSplineKey* k = vio_spline_new_key(curve);
    k->time = time;
    k->tension = tension;
    std::copy(values.begin(), values.end(), k->values);
    ASSERT_EQ(vio_spline_add_key(curve, k), 1);
  }

  std::string dir_;
  FxePluginSet* plugins_ = nullptr;
  std::vector<FxeDocument*> documents_;
};

const char* kDocument = R"(<?xml version="1.0"?>
<demo>
  <!-- a path, a fade and a tint to edit -->
  <clock name="beat" tempo='2'/>
  <effect type="vectorspline" name="path" start="1" end="50">
    <set property="type" value="hermite"/>
    <set property="data">KEY 0 0 0 0 0 0 0
      KEY 1 1 2 3 0 0 0</set>
    <set property="scale"   value="1"/>
  </effect>
  <effect type="spline" name="fade"/>
  <effect type="rgbaspline" name="tint" clock="beat">
    <set property="loop" value="restart"/><!-- keep me -->
    <set property="data"/>
  </effect>
  <effect type="spline" name="untouched">
    <set property="data" value="KEY 0 5 0 0 0"/>
  </effect>
</demo>
)";

TEST_F(SaveTest, SavedCurvesLoadAgainAsEdited) {
  const std::string path = write("demo.qap", kDocument);
  FxeDocument* doc = load(path);
  ASSERT_NE(doc, nullptr);
  // Edit as the editor does: keys, interpolation type, then prepare.
  mainfx::QSpline* pathEffect = spline(doc, 0);
  addKey(pathEffect->curve, 2.5f, {5, -5, 0.25f}, 0.5f);
  pathEffect->curve->type = VIO_SPLINE_BSPLINE;
  vio_spline_prepare(pathEffect->curve);
  mainfx::QSpline* fade = spline(doc, 1);
  addKey(fade->curve, 0.5f, {0.75f});
  vio_spline_prepare(fade->curve);
  mainfx::QSpline* tint = spline(doc, 2);
  addKey(tint->curve, 1, {1, 0.5f, 0.25f, 1});
  vio_spline_prepare(tint->curve);

  ASSERT_EQ(fxe_save_document(doc, nullptr), 1) << fxe_last_error();
  const std::string saved = ReadFile(path);
  EXPECT_EQ(saved,
            "<?xml version=\"1.0\"?>\n"
            "<demo>\n"
            "  <!-- a path, a fade and a tint to edit -->\n"
            "  <clock name=\"beat\" tempo='2'/>\n"
            "  <effect type=\"vectorspline\" name=\"path\" start=\"1\" end=\"50\">\n"
            "    <set property=\"type\" value=\"bspline\"/>\n"
            "    <set property=\"data\">KEY 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
            "KEY 1.000000 1.000000 2.000000 3.000000 0.000000 0.000000 0.000000\n"
            "KEY 2.500000 5.000000 -5.000000 0.250000 0.500000 0.000000 0.000000\n"
            "</set>\n"
            "    <set property=\"scale\"   value=\"1\"/>\n"
            "  </effect>\n"
            "  <effect type=\"spline\" name=\"fade\">\n"
            "    <set property=\"data\" value=\"KEY 0.000000 0.000000 0.000000 0.000000 0.000000&#10;"
            "KEY 0.500000 0.750000 0.000000 0.000000 0.000000&#10;"
            "KEY 1.000000 0.000000 0.000000 0.000000 0.000000&#10;"
            "KEY 2.000000 0.000000 0.000000 0.000000 0.000000&#10;\"/>\n"
            "  </effect>\n"
            "  <effect type=\"rgbaspline\" name=\"tint\" clock=\"beat\">\n"
            "    <set property=\"loop\" value=\"restart\"/><!-- keep me -->\n"
            "    <set property=\"data\" value=\"KEY 1.000000 1.000000 0.500000 0.250000 1.000000 0.000000 0.000000 0.000000&#10;\"/>\n"
            "  </effect>\n"
            "  <effect type=\"spline\" name=\"untouched\">\n"
            "    <set property=\"data\" value=\"KEY 0.000000 5.000000 0.000000 0.000000 0.000000&#10;\"/>\n"
            "  </effect>\n"
            "</demo>\n");

  FxeDocument* again = load(path);
  ASSERT_NE(again, nullptr);
  for (size_t element = 0; element < 4; ++element) {
    VioSpline* edited = spline(doc, element)->curve;
    VioSpline* reloaded = spline(again, element)->curve;
    EXPECT_EQ(reloaded->type, edited->type) << element;
    EXPECT_EQ(spline(again, element)->loopMode, spline(doc, element)->loopMode) << element;
    for (float t = -1; t < 4; t += 0.125f) {
      const std::vector<float> a(vio_spline_evaluate(edited, t), vio_spline_evaluate(edited, t) + edited->dimension);
      const float* b = vio_spline_evaluate(reloaded, t);
      for (int j = 0; j < edited->dimension; ++j) EXPECT_FLOAT_EQ(b[j], a[size_t(j)]) << element << " t=" << t;
    }
  }
  // Saving again without edits writes the same text.
  const std::string second = dir_ + "/second.qap";
  ASSERT_EQ(fxe_save_document(again, second.c_str()), 1) << fxe_last_error();
  EXPECT_EQ(ReadFile(second), saved);
}

TEST_F(SaveTest, ByteOrderMarkAndWindowsLineEndsStayAsTheyWere) {
  const std::string source =
      "\xEF\xBB\xBF<demo>\r\n  <!-- \xC3\xA9t\xC3\xA9 -->\r\n"
      "  <effect type=\"spline\" name=\"a\">\r\n    <set property=\"data\">KEY 0 1\r\n 0 0 0</set>\r\n"
      "  </effect>\r\n  <effect type=\"spline\" name=\"b\"><set property=\"type\" value=\"linear\"/></effect>\r\n"
      "</demo>\r\n";
  const std::string path = write("windows.qap", source);
  FxeDocument* doc = load(path);
  ASSERT_NE(doc, nullptr);
  addKey(spline(doc, 0)->curve, 2, {3});
  vio_spline_prepare(spline(doc, 0)->curve);
  spline(doc, 1)->curve->type = VIO_SPLINE_HERMITE;
  ASSERT_EQ(fxe_save_document(doc, nullptr), 1) << fxe_last_error();
  EXPECT_EQ(ReadFile(path),
            "\xEF\xBB\xBF<demo>\r\n  <!-- \xC3\xA9t\xC3\xA9 -->\r\n"
            "  <effect type=\"spline\" name=\"a\">\r\n    <set property=\"data\">"
            "KEY 0.000000 1.000000 0.000000 0.000000 0.000000\nKEY 2.000000 3.000000 0.000000 0.000000 0.000000\n"
            "</set>\r\n  </effect>\r\n"
            "  <effect type=\"spline\" name=\"b\">\r\n    <set property=\"data\" value=\"KEY 0.000000 0.000000 0.000000 0.000000 0.000000&#10;"
            "KEY 1.000000 0.000000 0.000000 0.000000 0.000000&#10;KEY 2.000000 0.000000 0.000000 0.000000 0.000000&#10;\"/>"
            "<set property=\"type\" value=\"hermite\"/></effect>\r\n"
            "</demo>\r\n");
  EXPECT_NE(load(path), nullptr);
}

TEST_F(SaveTest, AFailedSaveLeavesTheOldFileAndSavesLater) {
  const std::string path = write("demo.qap", kDocument);
  FxeDocument* doc = load(path);
  ASSERT_NE(doc, nullptr);
  addKey(spline(doc, 1)->curve, 3, {9});
  vio_spline_prepare(spline(doc, 1)->curve);
  // A directory where the file should go: the rename fails, nothing is left behind.
  const std::string blocked = dir_ + "/blocked.qap";
  std::filesystem::create_directory(blocked);
  EXPECT_EQ(fxe_save_document(doc, blocked.c_str()), 0);
  EXPECT_NE(std::string(fxe_last_error()).find(blocked + ": cannot write"), std::string::npos) << fxe_last_error();
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  EXPECT_EQ(fxe_save_document(doc, (dir_ + "/missing/demo.qap").c_str()), 0);
  EXPECT_NE(std::string(fxe_last_error()).find("missing/demo.qap"), std::string::npos) << fxe_last_error();
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(ReadFile(path), kDocument);
  // The values the failed saves could not write are written by the next save.
  ASSERT_EQ(fxe_save_document(doc, path.c_str()), 1) << fxe_last_error();
  EXPECT_NE(ReadFile(path).find("KEY 3.000000 9.000000"), std::string::npos);
  EXPECT_EQ(fxe_save_document(nullptr, path.c_str()), 0);
}

}  // namespace
