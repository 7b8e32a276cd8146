// shader_documents_test.h - documents that use the shader effects, loaded by the real engine with
// the real plug-ins into an offscreen 64 x 64 OpenGL context, in a fresh working directory that
// holds the documents' files (the engine reads loose files from there).
#ifndef PLUGINS_SHADERFX_SHADER_DOCUMENTS_TEST_H
#define PLUGINS_SHADERFX_SHADER_DOCUMENTS_TEST_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/gl_fixture.h"
#include "tests/support/plugin_library.h"
#include "vintra/fxengine.h"

namespace shaderfxtest {

class ShaderDocuments : public fxtest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    plugins = fxe_load_plugins(fxtest::PluginDirectory().c_str());
    ASSERT_NE(plugins, nullptr) << fxe_last_error();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::path(FX_BUILD_DIR) / "tests" / "shaderfx" /
          (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "shaders");
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    for (FxeDocument* d : documents) fxe_unload_document(d);
    documents.clear();
    fxe_unload_plugins(plugins);
    fxe_set_sound_tap(nullptr, nullptr);
    std::filesystem::current_path(previous);
    GLTest::TearDown();
  }

  // Writes `bytes` to `name` in the working directory.
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // Loads `text` as doc.qap; null with error() on failure.
  FxeDocument* load(const std::string& text) {
    FxeDocument* doc = fxe_load_document_text("doc.qap", text.data(), text.size(), plugins);
    if (doc) documents.push_back(doc);
    return doc;
  }
  std::string error() const { return fxe_last_error(); }
  // Draws one frame with the clock moved on by `step` seconds after it.
  void frame(FxeDocument* doc, double step = 0.04) {
    resetState();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fxe_draw(doc);
    fxe_advance(doc, step);
  }

  FxePluginSet* plugins = nullptr;
  std::vector<FxeDocument*> documents;
  std::filesystem::path dir, previous;
};

// A document of one render context holding `effects`.
inline std::string InContext(const std::string& effects) {
  return "<demo>\n<context type=\"openglrender\" name=\"screen\">\n" + effects +
         "</context>\n</demo>\n";
}

}  // namespace shaderfxtest

#endif  // PLUGINS_SHADERFX_SHADER_DOCUMENTS_TEST_H
