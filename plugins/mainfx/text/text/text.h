// "text": a string of one or more lines drawn as filled glyph outlines of an
// outline font, centred on a position, turned, scaled and coloured.
//
// A backslash in the text starts a new line. One line is one unit high before
// scaling by `size`; the block of lines is centred on `position` both ways.
// Documents are UTF-8: characters map onto the font's 256 character codes
// (platform/fonts/char_codes.h); one outside them draws as '?'.
#ifndef PLUGINS_MAINFX_TEXT_TEXT_TEXT_H
#define PLUGINS_MAINFX_TEXT_TEXT_TEXT_H

#include <cstdint>
#include <vector>

#include "platform/fonts/outline_font.h"
#include "vintra/effectbase.h"

namespace mainfx {

class Text : public fx::EffectBase {
 public:
  // Finds or builds the font named by `font` in the current GL context.
  // Returns 1.
  int32_t init(FxHostServices* hostServices) override;
  // A re-bound `font` switches to that font; when it cannot be made the
  // effect keeps its previous one. Other re-bindings change nothing.
  void changed(int32_t kind, uint32_t index) override;
  // Draws the text and returns 1. The placement (translation, rotation,
  // scale and the move down to the last line) stays on the model-view matrix;
  // the rendering context restores it.
  int32_t render(float time, int32_t unused) override;

  // The font in use, null until one could be made (no GL context current).
  const FxpOutlineFont* font() const { return font_; }

 private:
  const FxpOutlineFont* font_ = nullptr;
  std::vector<uint8_t> codes_;  // the text's character codes, reused between renders
};

}  // namespace mainfx
#endif  // PLUGINS_MAINFX_TEXT_TEXT_TEXT_H
