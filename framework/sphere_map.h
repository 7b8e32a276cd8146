// sphere_map.h - reflection (sphere) mapping, shared by the effects that draw shiny surfaces.
#ifndef FX_FRAMEWORK_SPHERE_MAP_H
#define FX_FRAMEWORK_SPHERE_MAP_H

#include <cstdint>

#include "platform/gl_procs.h"

namespace fx {

// Generates the active unit's s and t texture coordinates as a sphere map (from the normals
// as the eye sees them) and turns that generation on.
void EnableSphereMapping();

// Puts `texture` on the second texture unit as a sphere map added to the colour of the first,
// then selects the first unit again. Needs a current GL context and the unit selector
// (fxp_gl_active_texture, not null). The generation stays on for that unit.
void AddSphereMapOnSecondUnit(FxpActiveTextureProc activeTexture, uint32_t texture);

}  // namespace fx
#endif  // FX_FRAMEWORK_SPHERE_MAP_H
