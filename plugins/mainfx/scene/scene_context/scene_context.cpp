#include "scene_context.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <strings.h>

#include "libs/violib/violib.h"
#include "mainfx/properties.h"
#include "plugins/mainfx/common/camera.h"  // kAllAttributeBits
#include "scene_drawing.h"
#include "plugins/mainfx/common/scene_loading.h"
#include "vintra/debug.h"
#include "vintra/stream_buffer.h"

namespace mainfx {

namespace {
namespace P = props::q3dscene;
namespace F = props::q3dfindobject;

}  // namespace

std::vector<CameraSwitch> ReadCameraSwitches(const char* text) {
  std::vector<CameraSwitch> table;
  VioWords* words = vio_words_open(text);
  if (!words) return table;
  char camera[64];
  while (vio_words_next(words, camera, sizeof camera)) {
    const long n = std::clamp<long>(std::strtol(camera, nullptr, 10), INT32_MIN, INT32_MAX);
    table.push_back({int32_t(n), vio_words_float(words)});
  }
  vio_words_close(words);
  return table;
}

// ---- q3dscene -----------------------------------------------------------------------------------

Q3DScene::~Q3DScene() {
  if (scene_) ReleaseSceneGL(*scene_);
}

void Q3DScene::load() {
  if (scene_) ReleaseSceneGL(*scene_);
  scene_.reset();
  const FxResource* file = inputValue(P::kScene);
  if (!file || !file->bytes) return;
  auto scene = std::unique_ptr<scenefile::Scene>(new (std::nothrow) scenefile::Scene);
  if (!scene) {
    std::fprintf(stderr, "q3dscene: no memory for the scene\n");
    return;
  }
  if (LoadSceneResource(file, *scene, false, host) == SceneLoad::kLoaded) scene_ = std::move(scene);
}

void Q3DScene::publish() {
  if (thisContext) thisContext->value = scene_.get();
}

int32_t Q3DScene::init(FxHostServices* hostServices) {
  EffectBase::init(hostServices);
  // The multitexture entry, the camera type and the table are taken even while the scene
  // has no data, so that a file bound later draws and switches like one bound from the start.
  activeTexture_ = fxp_gl_active_texture();
  cameraType_ = in(P::kCameratype);
  if (const char* text = in(P::kCameraswitch)) {
    switches_ = ReadCameraSwitches(text);
    for (const CameraSwitch& s : switches_)
      fx::DebugPrint("addingcamera: %d, %f\n", s.camera, double(s.time));
    switchIndex_ = 0;
    fx::DebugPrint("camtype:%d\n", cameraType_);
  }
  load();
  if (!scene_) return 1;  // nothing loaded: the context value stays unwritten
  publish();
  // One frame without a camera compiles every mesh's display list, so that the first
  // visible frame shows the whole scene. It draws with the lights on; everything it
  // changes is put back.
  glPushAttrib(kAllAttributeBits);
  glPushMatrix();
  scene_->activeCamera = 0;
  DrawScene(*scene_, 0, activeTexture_);
  glPopMatrix();
  glPopAttrib();
  return 1;
}

void Q3DScene::changed(int32_t kind, uint32_t index) {
  if (kind != fx::kBindInput || index != P::kScene.index) return;
  load();
  publish();
}

int32_t Q3DScene::render(float time, int32_t) {
  glPushMatrix();
  glPushAttrib(kAllAttributeBits);
  glEnable(GL_DEPTH_TEST);
  if (!scene_) return 1;
  if (cameraType_ == 0) {
    scene_->activeCamera = in(P::kActivecamera);
  } else {
    const int32_t i = switchIndex_;
    if (i != -1 && size_t(i) + 1 < switches_.size() && switches_[size_t(i)].time > 0.0f &&
        time > switches_[size_t(i)].time) {
      const CameraSwitch &from = switches_[size_t(i)], &to = switches_[size_t(i) + 1];
      fx::DebugPrint("switching camera at:%f to: %d (%f) from:%d (%f)\n", double(time), to.camera,
                     double(from.time), from.camera, double(from.time));
      switchIndex_ = i + 1;
      scene_->activeCamera = to.camera;
    }
  }
  DrawScene(*scene_, time * in(P::kTimescale), activeTexture_);
  // The effects inside the scene (glows placed on its objects) read the view back, which makes a
  // threaded driver stop; handed over now, the scene's draws run on the driver's thread while it
  // does, not on this one.
  fx::StreamBuffer::HandOver();
  return 1;
}

void Q3DScene::postRender() {
  glPopAttrib();
  glPopMatrix();
}

int32_t Q3DScene::possibleSwitches() const {
  int32_t n = 0;
  while (size_t(n) + 1 < switches_.size() && switches_[size_t(n)].time > 0.0f) ++n;
  return n;
}

int32_t Q3DScene::stateReach(FxStateReach* reach) {
  const int32_t n = cameraType_ == 0 ? 0 : possibleSwitches();
  if (n == 0) return 0;
  *reach = FxStateReach{FX_STATE_FRAMES, double(n), nullptr};
  return 1;
}

// ---- q3deffects and q3dfindobject ---------------------------------------------------------------

int32_t Q3DEffects::init(FxHostServices* hostServices) {
  EffectBase::init(hostServices);
  if (thisContext) thisContext->value = this;
  return 1;
}

int32_t Q3DFindObject::render(float, int32_t) {
  const auto* scene =
      parentContext ? static_cast<const scenefile::Scene*>(parentContext->value) : nullptr;
  if (!scene) return 0;
  const char* name = in(F::kName);
  if (!name) return 0;
  for (const scenefile::SceneDummy* helper : scene->helpers) {
    if (strcasecmp(helper->name.c_str(), name) != 0) continue;
    if (const scenefile::SceneTransform* t = scene->transform(helper->id))
      out(F::kPosition, FxVector{t->position[0], t->position[1], t->position[2]});
    return 1;
  }
  return 1;
}

}  // namespace mainfx
