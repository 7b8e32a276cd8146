// sphere_map.h - reflection (sphere) mapping, shared by the effects that draw shiny surfaces.
#ifndef VINTRA_SPHERE_MAP_H
#define VINTRA_SPHERE_MAP_H

#include <cstdint>

namespace fx {

// Selects the active texture unit (glActiveTextureARB: GL_TEXTURE0_ARB, GL_TEXTURE1_ARB, ...).
using ActiveTextureProc = void (*)(unsigned int unit);

// Generates the active unit's s and t texture coordinates as a sphere map (from the normals
// as the eye sees them) and turns that generation on.
void EnableSphereMapping();

// Puts `texture` on the second texture unit as a sphere map added to the colour of the first,
// then selects the first unit again. Needs a current GL context and the unit selector
// (the host's glActiveTextureARB entry, not null). The generation stays on for that unit.
void AddSphereMapOnSecondUnit(ActiveTextureProc activeTexture, uint32_t texture);

}  // namespace fx
#endif  // VINTRA_SPHERE_MAP_H
