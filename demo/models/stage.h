// stage.h - the 3D part's animated stage, written as a glTF file for sceneconv.
#ifndef DEMO_MODELS_STAGE_H
#define DEMO_MODELS_STAGE_H

#include <string>

namespace models {

// Writes stage.gltf, stage.bin and the stage's textures (floor.tga, wall.tga, metal.tga)
// into `dir`. -> false when a file cannot be written.
bool WriteStage(const std::string& dir);

}  // namespace models
#endif  // DEMO_MODELS_STAGE_H
