// read_scene.h - reads a scene file through the file library and loads it in place.
//
//   scenefile::Scene scene;
//   scenefile::LoadResult r = scenefile::ReadScene("data/stage.q3d", scene);
//   if (!r.ok()) ... r.message ...   // "cannot read ...", or what the loader refused
//
// The file is read once, into a block the scene keeps: its arrays point into it. The first
// bytes are read on their own to plan where the block starts (placement.h), so that the
// large arrays land aligned and nothing is moved or copied after the read.
#ifndef LIBS_SCENE_READ_SCENE_H
#define LIBS_SCENE_READ_SCENE_H

#include "loader.h"

namespace scenefile {

// Bytes read to plan the placement before the rest. When the first arrays lie further in,
// planning reads on, up to kPlanningLimit or an eighth of the file, whichever is more: the
// bytes read to plan are moved once the plan is made, which costs little at that size.
inline constexpr size_t kPlanningBytes = 64 << 10;
inline constexpr size_t kPlanningLimit = 1 << 20;

// Reads the file at `path` (any path the file library opens, archive entries too) and loads
// it as LoadScene of OwnedBytes does. -> kUnreadable with "PATH: why" when the file cannot be
// opened or read, or is larger than 2 GiB; otherwise what the load gives. The scene is
// cleared first and left empty on failure.
LoadResult ReadScene(const char* path, Scene& scene, const LoadOptions& options = {});

}  // namespace scenefile
#endif  // LIBS_SCENE_READ_SCENE_H
