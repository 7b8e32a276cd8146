// "q3dscene", "q3deffects" and "q3dfindobject": a scene file on the screen, and the
// rest of a demo placed in it.
//
//   <context type="q3dscene">            the scene, drawn every frame with one of its cameras
//     <effect type="q3dfindobject"/>      the position of a named helper, as an output
//     <context type="q3deffects">         OpenGL effects drawn with the scene camera's view
//       <effect type="oval" .../>
//     </context>
//   </context>
//
// The scene context's own context value is its loaded scenefile::Scene (null while the
// resource has no data); "q3deffects" publishes itself. Children render after the
// scene and before its postRender, so they see the camera's matrices and the
// positions the scene's controllers set in the same frame.
#ifndef PLUGINS_MAINFX_SCENE_SCENE_CONTEXT_SCENE_CONTEXT_H
#define PLUGINS_MAINFX_SCENE_SCENE_CONTEXT_SCENE_CONTEXT_H

#include <memory>
#include <vector>

#include "libs/scene/scene.h"
#include "platform/window/gl_procs.h"
#include "vintra/effectbase.h"

namespace mainfx {

// One entry of the camera switch table: after `time`, the next entry's camera takes over.
struct CameraSwitch {
  int32_t camera;
  float time;
};

// Reads a switch table: a camera number (as by atoi) and a time (as by atof), pair after
// pair, separated by blanks. A camera number with no time after it gets time 0, which
// ends the table's switching there. Any number of pairs.
std::vector<CameraSwitch> ReadCameraSwitches(const char* text);

class Q3DScene : public fx::EffectBase {
 public:
  // Properties (props::q3dscene): "scene" the file, "timescale" applied to the render
  // time, "activecamera" (static mode, 1-based, 0 none), "cameratype" static or dynamic,
  // "cameraswitch" the table of dynamic mode. The camera type and the table are read
  // once, at init.
  ~Q3DScene() override;

  // Loads the scene (a resource without data loads nothing; a damaged file is reported
  // on standard error and loads nothing; an unknown chunk type ends the process),
  // reads the switch table, publishes the scene as the context value and compiles every
  // mesh with one warm-up frame that leaves the GL state as it found it. Returns 1.
  int32_t init(FxHostServices* hostServices) override;
  // A new "scene" binding releases the old scene's textures and display lists and loads
  // the new file; its meshes compile on their first frame.
  void changed(int32_t kind, uint32_t index) override;
  // Pushes the matrix and every attribute, enables the depth test, picks the camera
  // (static: "activecamera"; dynamic: at most one step along the table per frame) and
  // draws the scene at time x timescale. Returns 1.
  int32_t render(float time, int32_t unused) override;
  // Pops the attributes and the matrix.
  void postRender() override;
  // Static mode, or a table that cannot switch: the declared reach (picture). Dynamic mode with
  // N possible switches: frames:N, the catch-up. A render takes one switch at most, so the camera
  // depends on the renders before; stepped from any frame N renders back, the catch-up ends on
  // the entry one pass shows (it either reaches the switches passed or takes all N).
  int32_t stateReach(FxStateReach* reach) override;
  // The switches the table can take: entries before the first time of 0 or below, short of the
  // last entry.
  int32_t possibleSwitches() const;

  // For tests: the switch table as read, and the current entry (-1 without a table).
  const std::vector<CameraSwitch>& switches() const { return switches_; }
  int32_t switchIndex() const { return switchIndex_; }

 private:
  // Replaces the scene with the file bound to "scene"; null when there is none.
  void load();
  void publish();

  std::unique_ptr<scenefile::Scene> scene_;
  int32_t cameraType_ = 0;
  std::vector<CameraSwitch> switches_;
  int32_t switchIndex_ = -1;
  FxpActiveTextureProc activeTexture_ = nullptr;
};

// Lets OpenGL effects draw inside a scene. Publishes itself; draws nothing.
class Q3DEffects : public fx::EffectBase {
 public:
  int32_t init(FxHostServices* hostServices) override;
  int32_t render(float time, int32_t unused) override { return 1; }
};

// Output "position": where the scene's helper named by "name" (any ASCII case; the
// first in file order) is this frame. Returns 0 without a scene or a name; 1 otherwise,
// leaving the output as it was when no helper has the name.
class Q3DFindObject : public fx::EffectBase {
 public:
  int32_t render(float time, int32_t unused) override;
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_SCENE_SCENE_CONTEXT_SCENE_CONTEXT_H
