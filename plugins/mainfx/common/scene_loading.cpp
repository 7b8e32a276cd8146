#include "scene_loading.h"

#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "libs/violib/printable.h"
#include "vintra/engine_notes.h"

namespace mainfx {

SceneLoad LoadSceneResource(const FxResource* resource, scenefile::Scene& scene, bool meshesOnly,
                            FxHostServices* host) {
  scene.clear();
  if (!resource || !resource->bytes || resource->size <= 0) return SceneLoad::kNoData;
  scenefile::LoadOptions options;
  options.meshesOnly = meshesOnly;
  // The engine keeps a resource's bytes, unchanged, until the document unloads, after every
  // effect is gone: the scene's arrays can point into them.
  options.borrowBytes = true;
  if (!meshesOnly) {
    GLint lights = 8;  // the least any OpenGL offers
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    options.maxLights = lights > 0 ? lights : 8;
  }
  const scenefile::LoadResult r =
      scenefile::LoadScene(resource->bytes, size_t(resource->size), scene, options);
  switch (r.status) {
    case scenefile::LoadStatus::kOk:
      if (r.lightsLeftOut > 0)
        std::fprintf(
            stderr,
            "scene file %s: %d lights, more than the %d OpenGL offers: the first %d are used\n",
            resource->name ? resource->name : "(unnamed)", int(r.lightsInFile),
            int(options.maxLights), int(options.maxLights));
      if (!meshesOnly) UploadSceneTextures(scene);
      return SceneLoad::kLoaded;
    case scenefile::LoadStatus::kUnknownChunk: {
      // Reported to the host, which decides: the player ends the process with the loader's
      // message in a message box, the studio reports it with the element. The scene stays empty.
      const std::string fault = "scene file " +
                                vio::Printable(resource->name ? resource->name : "(unnamed)") +
                                ": " + r.message;
      scene.clear();
      if (fx::ReportFault(host, FxFault{FX_FAULT_SCENE_CHUNK, fault.c_str(), r.message.c_str()}))
        return SceneLoad::kRefused;
      break;  // no host took it: said on the standard error as for a corrupt file
    }
    case scenefile::LoadStatus::kCorrupt:
    case scenefile::LoadStatus::kUnreadable: break;
  }
  std::fprintf(stderr, "scene file %s: %s\n", resource->name ? resource->name : "(unnamed)",
               r.message.c_str());
  return SceneLoad::kRefused;
}

void UploadSceneTextures(scenefile::Scene& scene) {
  // Rows of 3-byte pixels are packed without padding.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (scenefile::SceneTexture* t : scene.textures) {
    if (!t || !t->hasImage() || t->glName != -1) continue;
    GLuint name = 0;
    glGenTextures(1, &name);
    t->glName = int32_t(name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if ((t->bytesPerPixel == 3 || t->bytesPerPixel == 4) && t->width > 0 && t->height > 0)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->width, t->height, 0,
                   t->bytesPerPixel == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, t->pixels.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void ReleaseSceneGL(scenefile::Scene& scene) {
  for (scenefile::SceneTexture* t : scene.textures) {
    if (!t || t->glName == -1) continue;
    const GLuint name = GLuint(t->glName);
    glDeleteTextures(1, &name);
    t->glName = -1;
  }
  for (scenefile::SceneMesh* m : scene.meshes) {
    for (int32_t* list : {&m->displayList, &m->blendedDisplayList}) {
      if (*list == -1) continue;
      glDeleteLists(GLuint(*list), 1);
      *list = -1;
    }
  }
}

}  // namespace mainfx
