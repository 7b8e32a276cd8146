// scene_drawing.h - how a loaded scene and each of its objects draw themselves.
//
// The scene file library (scene/) holds the objects without OpenGL; these functions
// are their drawing side. A frame of a scene is DrawScene: the controllers move their
// transforms, the active camera sets the projection and the view, the lights are set
// up, and every mesh is drawn at its transform. Each mesh is compiled into one display
// list on its first draw and replayed afterwards, so the per-frame cost of a static
// mesh is one glCallList; the frame in which a mesh compiles shows nothing of it.
//
// Every function needs a current GL context. `activeTexture` is the selector of the
// active texture unit (platform/gl_procs.h), or null when the driver has no second
// unit: reflection maps then do nothing.
#ifndef PLUGINS_MAINFX_SCENE_SCENE_CONTEXT_SCENE_DRAWING_H
#define PLUGINS_MAINFX_SCENE_SCENE_CONTEXT_SCENE_DRAWING_H

#include <cstddef>

#include "libs/scene/scene.h"
#include "platform/window/gl_procs.h"

namespace mainfx {

// One frame of the scene at `time` (seconds of animation; the scene runs 1.2 times as
// fast). With scene.activeCamera 0 no camera is applied: the meshes are drawn in the
// current matrices. A camera number outside 1..camera count loads the identity view
// and applies no camera. Lights turn lighting on (and set scene.lightingOn); lighting
// is off again at the end. The model-view matrix is left as the camera set it.
void DrawScene(scenefile::Scene& scene, float time, FxpActiveTextureProc activeTexture);

// Moves the controller's transform to its tracks' values at `time`; controllers of
// other kinds, or without tracks, do nothing.
void ApplySceneController(scenefile::Scene& scene, const scenefile::SceneController& controller,
                          float time);

// Multiplies the current matrix by the transform's rotation (its quaternion, normalised
// in place) and position.
void ApplySceneTransform(scenefile::SceneTransform& transform);

// Loads the camera's projection (vertical angle 0.75 x its field of view, aspect 4:3)
// and its view into the model-view matrix, which stays selected: looking along the
// inverse of its transform, or from its position at its target's with z up.
void ApplySceneCamera(scenefile::Scene& scene, const scenefile::SceneCamera& camera);

// Enables and sets up the light's GL light at its transform's position (a spot light
// keeps its cone, pointing down the scene's -z) and marks it with a white 5-pixel point.
void ApplySceneLight(const scenefile::Scene& scene, const scenefile::SceneLight& light);

// Multiplies the current matrix by the mesh's transform, then replays its display list,
// or compiles it (without drawing) when it has none yet. The list holds the groups whose
// material blends (alpha mode blend) when `blended`, else all the others; DrawScene draws the
// second kind of every mesh first.
void ApplySceneMesh(scenefile::Scene& scene, scenefile::SceneMesh& mesh,
                    FxpActiveTextureProc activeTexture, bool blended = false);

// The group's triangles in immediate mode, with the texture coordinates, normals and
// positions that the mesh's vertex format holds.
void DrawSceneMeshGroup(const scenefile::SceneMesh& mesh, size_t group);

// Sets the material's shading, maps (a base map on unit 0, a reflection map as a sphere
// map added on unit 1), colours, blending and polygon mode. A material with only a
// reflection map sets its no-depth-test flag.
void ApplySceneMaterial(const scenefile::Scene& scene, scenefile::SceneMaterial& material,
                        FxpActiveTextureProc activeTexture);
// Turns the second texture unit off again when the material used it.
void UnapplySceneMaterial(const scenefile::SceneMaterial& material,
                          FxpActiveTextureProc activeTexture);

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_SCENE_SCENE_CONTEXT_SCENE_DRAWING_H
