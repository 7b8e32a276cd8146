// The GL side of loading a scene resource: texture upload, the light limit GL sets,
// refused files, and the unknown-chunk message box that ends the process.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "plugins/mainfx/common/scene_loading.h"
#include "tests/libs/scene/scene_samples.h"
#include "tests/support/gl_fixture.h"

namespace {

using namespace scenetest;

class SceneGL : public fxtest::GLTest {};

FxResource Resource(const std::vector<uint8_t>& bytes) {
  return {"test.scene", int32_t(bytes.size()), bytes.data()};
}

TEST_F(SceneGL, TexturesAreUploadedOncePerImage) {
  FileBuilder f;
  f.add(Texture(1, 3, 2, 3));  // rows of 9 bytes: no padding to 4 may be assumed
  f.add(Texture(2, 1, 1, 4));
  auto& odd = f.add(Texture(3, 1, 1, 2));  // named, but no image given
  (void)odd;
  f.add(std::make_unique<SceneTexture>()).id = 4;  // no image: no name
  const std::vector<uint8_t> bytes = f.bytes();
  const FxResource resource = Resource(bytes);
  Scene scene;
  ASSERT_EQ(mainfx::LoadSceneResource(&resource, scene, false, nullptr),
            mainfx::SceneLoad::kLoaded);

  const SceneTexture& rgb = *scene.texture(1);
  ASSERT_NE(rgb.glName, -1);
  glBindTexture(GL_TEXTURE_2D, GLuint(rgb.glName));
  std::vector<uint8_t> read(3 * 2 * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
  for (int p = 0; p < 6; ++p) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(read[4 * p + c], rgb.pixels[3 * p + c]) << "pixel " << p;
    EXPECT_EQ(read[4 * p + 3], 255);
  }
  GLint filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR);
  EXPECT_TRUE(glIsTexture(GLuint(scene.texture(2)->glName)));
  EXPECT_NE(scene.texture(3)->glName, -1);
  GLint width = -1;
  glBindTexture(GL_TEXTURE_2D, GLuint(scene.texture(3)->glName));
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(scene.texture(4)->glName, -1);

  const GLuint first = GLuint(rgb.glName);
  mainfx::ReleaseSceneGL(scene);
  EXPECT_FALSE(glIsTexture(first));
  EXPECT_EQ(scene.texture(1)->glName, -1);
}

TEST_F(SceneGL, LightsBeyondWhatGLOffersAreLeftOutWithOneLine) {
  GLint offered = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &offered);
  FileBuilder f;
  f.add(Material(0));
  f.add(Mesh(1));
  f.add(Transform(1));
  for (int i = 0; i <= offered; ++i) f.add(Light(10 + i)), f.add(Transform(10 + i, float(i)));
  const std::vector<uint8_t> bytes = f.bytes();
  const FxResource resource = Resource(bytes);
  Scene scene;
  testing::internal::CaptureStderr();
  EXPECT_EQ(mainfx::LoadSceneResource(&resource, scene, false, nullptr),
            mainfx::SceneLoad::kLoaded);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string n = std::to_string(offered);
  EXPECT_EQ(said, "scene file test.scene: " + std::to_string(offered + 1) +
                      " lights, more than the " + n + " OpenGL offers: the first " + n +
                      " are used\n");
  // The first lights in file order, numbered from GL_LIGHT0; the mesh is there as before.
  ASSERT_EQ(scene.lights.size(), size_t(offered));
  for (int i = 0; i < offered; ++i) {
    EXPECT_EQ(scene.lights[size_t(i)]->id, 10 + i);
    EXPECT_EQ(scene.lights[size_t(i)]->glLight, GL_LIGHT0 + i);
  }
  EXPECT_EQ(scene.meshes.size(), 1u);
  // As many lights as GL offers load without a word.
  FileBuilder g;
  for (int i = 0; i < offered; ++i) g.add(Light(i)), g.add(Transform(i));
  const std::vector<uint8_t> enough = g.bytes();
  const FxResource full = Resource(enough);
  testing::internal::CaptureStderr();
  EXPECT_EQ(mainfx::LoadSceneResource(&full, scene, false, nullptr), mainfx::SceneLoad::kLoaded);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(scene.lights.size(), size_t(offered));
}

TEST_F(SceneGL, NoDataLoadsNothing) {
  Scene scene;
  const FxResource empty{"none", 0, nullptr};
  EXPECT_EQ(mainfx::LoadSceneResource(&empty, scene, false, nullptr), mainfx::SceneLoad::kNoData);
  EXPECT_EQ(mainfx::LoadSceneResource(nullptr, scene, true, nullptr), mainfx::SceneLoad::kNoData);
  EXPECT_TRUE(scene.empty());
}

// A host's record as the studio's engine (report, 1.2), or one that predates `report` (fault
// alone, 1.1), answering `answer`; remembers what it got.
struct FaultHost {
  FxHostServices host{};
  int answer = 1;
  int kind = 0;
  std::string message, brief;
  static int Report(FxHostServices* h, const FxFault* f) {
    auto* self = static_cast<FaultHost*>(h->engine);
    if (f) {
      self->kind = f->kind;
      self->message = f->message;
      self->brief = f->brief;
    }
    return self->answer;
  }
  static int Fault(FxHostServices* h, const char* m) {
    auto* self = static_cast<FaultHost*>(h->engine);
    if (m) self->message = m;
    return self->answer;
  }
  FaultHost(bool withReport, int answer) : answer(answer) {
    host.engine = this;
    host.fault = Fault;
    if (withReport) host.report = Report;
  }
  FaultHost(const FaultHost&) = delete;
};

// The unknown chunk is reported to the host, which decides (the player ends the process over it:
// see the player's tests); the loader itself never ends the process. The scene stays empty and
// the load is refused; when no host took the fault, the line goes to the standard error.
TEST_F(SceneGL, AnUnknownChunkIsReportedToTheHost) {
  ChunkWriter w;
  w.begin(0x4B4E554A);  // "JUNK"
  w.end();
  const std::vector<uint8_t> bytes = w.take();
  const FxResource resource = Resource(bytes);
  const std::string message = "scene file test.scene: Unknown CHUNK 'JUNK' found, aborting";

  FaultHost studio(true, 1);
  Scene scene;
  testing::internal::CaptureStderr();
  EXPECT_EQ(mainfx::LoadSceneResource(&resource, scene, false, &studio.host),
            mainfx::SceneLoad::kRefused);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(studio.kind, FX_FAULT_SCENE_CHUNK);
  EXPECT_EQ(studio.message, message);
  EXPECT_EQ(studio.brief, "Unknown CHUNK 'JUNK' found, aborting");
  EXPECT_TRUE(scene.empty());

  struct Case {
    const char* who;
    FaultHost* host;
    const char* err;
  };
  FaultHost olderTaker(false, 1), olderDecliner(false, 0);
  const std::string said = message + "\n";
  const Case cases[] = {
      {"a 1.1 host that takes faults", &olderTaker, ""},
      {"a 1.1 host that declines (wanted the plug-in to end the process)", &olderDecliner,
       said.c_str()},
      {"no host", nullptr, said.c_str()},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(mainfx::LoadSceneResource(&resource, scene, false, c.host ? &c.host->host : nullptr),
              mainfx::SceneLoad::kRefused)
        << c.who;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.who;
    if (c.host) {
      EXPECT_EQ(c.host->message, message) << c.who;
    }
    EXPECT_TRUE(scene.empty()) << c.who;
  }
  // A mesh-only load skips it.
  EXPECT_EQ(mainfx::LoadSceneResource(&resource, scene, true, nullptr), mainfx::SceneLoad::kLoaded);
}

}  // namespace
