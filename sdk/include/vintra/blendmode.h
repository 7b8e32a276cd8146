// blendmode.h - turns an effect's "blendmode" and "colormask" properties into
// OpenGL state.
//
// Every drawing effect with those two properties calls ApplyBlendMode just
// before it draws. It only ever enables and sets state, never disables it:
// the enclosing rendering context restores all attributes after its effects,
// so within one context a later effect sees what an earlier one left.
#ifndef VINTRA_BLENDMODE_H
#define VINTRA_BLENDMODE_H

#include <cstdint>

namespace fx {

// Values of "enum(none,add,mult,alphamix,alphamask,invalphamask)"; the shorter
// enum of most effects is a prefix of it.
enum BlendMode : int32_t {
  kBlendNone = 0,          // nothing changes
  kBlendAdd = 1,           // blending on, factors (one, one)
  kBlendMult = 2,          // blending on, factors (zero, source colour)
  kBlendAlphaMix = 3,      // blending on, factors (source alpha, 1 - source alpha)
  kBlendAlphaMask = 4,     // alpha test on, passes alpha >= reference
  kBlendInvAlphaMask = 5,  // alpha test on, passes alpha <= reference
};

// Bits of "enum(none,a,b,ba,g,ga,gb,gba,r,ra,rb,rba,rg,rga,rgb,rgba)": the
// position of a name in that list is exactly its set of bits.
enum ColorMaskBits : int32_t {
  kMaskAlpha = 1,
  kMaskBlue = 2,
  kMaskGreen = 4,
  kMaskRed = 8,
  kMaskAll = 15,
};

// Sets the colour write mask from `colorMask` (only its low four bits count:
// red = 8, green = 4, blue = 2, alpha = 1), then the blending or alpha-test
// state of `blendMode` with `alphaRef` as the alpha test's reference. A blend
// mode outside 0..5 changes nothing, like kBlendNone. Needs a current GL
// context; never fails.
void ApplyBlendMode(int32_t blendMode, int32_t colorMask, float alphaRef);

}  // namespace fx
#endif  // VINTRA_BLENDMODE_H
