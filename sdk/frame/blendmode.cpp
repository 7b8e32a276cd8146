/*
 * Turns one blend mode and colour mask into fixed-function OpenGL calls. The write mask is
 * replaced on each call, while the switch touches only the state its own mode needs, so blending
 * left on by one call still applies under a later alpha test.
 */
#include "vintra/blendmode.h"

#include <GL/gl.h>

namespace fx {

void ApplyBlendMode(int32_t blendMode, int32_t colorMask, float alphaRef) {
  // A mask of 10 (8 + 2) writes red and blue only.
  glColorMask(
      (colorMask & kMaskRed) ? GL_TRUE : GL_FALSE, (colorMask & kMaskGreen) ? GL_TRUE : GL_FALSE,
      (colorMask & kMaskBlue) ? GL_TRUE : GL_FALSE, (colorMask & kMaskAlpha) ? GL_TRUE : GL_FALSE);
  switch (blendMode) {
    case kBlendAdd:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case kBlendMult:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ZERO, GL_SRC_COLOR);
      break;
    case kBlendAlphaMix:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case kBlendAlphaMask:
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GEQUAL, alphaRef);
      break;
    case kBlendInvAlphaMask:
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_LEQUAL, alphaRef);
      break;
    default:  // none, and any unknown mode: leave blending and alpha test as they are
      break;
  }
}

}  // namespace fx
