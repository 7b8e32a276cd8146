// scene_loading.h - loading a scene resource for drawing, and the scene's OpenGL objects.
//
// The scene file library (scene/) reads files without OpenGL; this is the side that
// needs a current GL context: the number of lights GL offers, texture upload, and
// releasing textures and display lists again. Used by the scene context and by
// geomload.
#ifndef PLUGINS_MAINFX_COMMON_SCENE_LOADING_H
#define PLUGINS_MAINFX_COMMON_SCENE_LOADING_H

#include "libs/scene/loader.h"
#include "vintra/hostservices.h"
#include "vintra/records.h"

namespace mainfx {

enum class SceneLoad {
  kNoData,  // the resource has no bytes: nothing was loaded
  kLoaded,  // the scene holds the file
  kRefused  // the file is damaged: the scene is empty, one line went to standard error
};

// Loads the bytes of `resource` into `scene` (cleared first). The scene's large arrays
// point into the resource's bytes where they can, so the bytes must stay as they are for
// as long as the scene is used (the engine keeps them until the document unloads).
// Full loads (meshesOnly false) need a current GL context: the scene keeps the first
// GL_MAX_LIGHTS lights of a file that has more, with one line on standard error ("scene file
// NAME: 9 lights, more than the 8 OpenGL offers: the first 8 are used"), and every texture
// image is uploaded (UploadSceneTextures). An unknown chunk type in a full load is a
// fault reported to `host` (may be null) through its host services (FX_FAULT_SCENE_CHUNK,
// message "scene file NAME: Unknown CHUNK 'XXXX' found, aborting", brief the loader's
// message): the player ends the process over it (a message box captioned "Error", status 1),
// the studio takes it. The scene is empty and the load kRefused; when no host took the fault,
// the line goes to standard error as for a damaged file. A damaged file is refused with
// "scene file NAME: MESSAGE" on standard error. Mesh-only loads skip every other chunk and
// touch no GL.
SceneLoad LoadSceneResource(const FxResource* resource, scenefile::Scene& scene, bool meshesOnly,
                            FxHostServices* host);

// Gives every texture with an image a GL texture (linear filters, internal format RGBA,
// pixels as RGB or RGBA by bytes per pixel; with another bytes-per-pixel value the
// texture gets a name but no image). Textures without an image keep the name -1.
void UploadSceneTextures(scenefile::Scene& scene);

// Deletes the scene's GL textures and display lists and marks them gone (-1). Call
// before discarding a scene while its GL context is current.
void ReleaseSceneGL(scenefile::Scene& scene);

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_COMMON_SCENE_LOADING_H
