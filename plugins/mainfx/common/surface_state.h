// surface_state.h - the GL state that the geometry drawers (geomdraw, trifacerender) set from
// their mapping, texture, depth-test and cull-mode inputs before they send any vertex.
#ifndef PLUGINS_MAINFX_COMMON_SURFACE_STATE_H
#define PLUGINS_MAINFX_COMMON_SURFACE_STATE_H

#include <cstdint>

namespace mainfx {

// The declared order of "mappingmode" and "cullmode".
enum Mapping : int32_t { kNone = 0, kSpherical = 1, kCubical = 2, kUV = 3 };
enum Cull : int32_t { kCullNone = 0, kCullFront = 1, kCullBack = 2, kCullAll = 3 };

// Binds `texture` on unit 0 with 2D texturing on unless `mapping` is none (spherical mapping also
// generates s and t from the normals), switches the depth test, and culls the chosen faces (none
// or a value outside the declared names: no culling).
void ApplySurfaceState(int32_t mapping, uint32_t texture, bool depthTest, int32_t cull);

}  // namespace mainfx
#endif
