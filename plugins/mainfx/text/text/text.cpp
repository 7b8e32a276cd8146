#include "text.h"

#include <GL/gl.h>

#include <cstring>

#include "mainfx/properties.h"
#include "platform/fonts/char_codes.h"
#include "vintra/blendmode.h"

namespace mainfx {

namespace P = mainfx::props::text;

namespace {

const char* FontName(const char* name) { return name ? name : ""; }

}  // namespace

int32_t Text::init(FxHostServices* hostServices) {
  host = hostServices;
  font_ = fxp_outline_font(FontName(in(P::kFont)), 0.0f);
  return 1;
}

void Text::changed(int32_t kind, uint32_t index) {
  if (kind != fx::kBindInput || index != P::kFont.index) return;
  if (const FxpOutlineFont* font = fxp_outline_font(FontName(in(P::kFont)), 0.0f)) font_ = font;
}

int32_t Text::render(float, int32_t) {
  // An effect initialised without a GL context gets its font at its first render.
  if (!font_) font_ = fxp_outline_font(FontName(in(P::kFont)), 0.0f);

  glDisable(GL_DEPTH_TEST);
  fx::ApplyBlendMode(in(P::kBlendmode), in(P::kColormask), 0.5f);
  const FxRGBA color = in(P::kColor);
  glColor4fv(&color.r);

  const char* text = in(P::kText);
  fxp::fonts::TextToCodes(text ? std::string_view(text) : std::string_view(), codes_);

  // Measure: the widest line and the number of lines.
  int lines = 1;
  double widest = 0, current = 0;
  for (uint8_t code : codes_) {
    if (code == '\\') {
      ++lines;
      if (current >= widest) widest = current;
      current = 0;
    } else if (font_) {
      current += font_->glyphs[code].cellIncX;
    }
  }
  if (current >= widest) widest = current;

  const FxVector position = in(P::kPosition);
  const FxAngleAxis rotation = in(P::kRotation);
  const float size = in(P::kSize);
  glTranslatef(position.x, position.y, position.z);
  glRotatef(rotation.angle, rotation.x, rotation.y, rotation.z);
  glScalef(size, size, size);
  // Centre the block of one-unit lines both ways; the first baseline lies
  // the descent above the bottom of its slot.
  glTranslatef(static_cast<float>(-widest / 2), lines / 2.0f - 1.0f, 0);
  glTranslatef(0, font_ ? font_->descentRatio : 0.0f, 0);
  if (!font_) return 1;

  // Each line is one batch of list calls from the line's start; every list
  // moves the pen by its glyph's advance.
  glListBase(font_->listBase);
  size_t start = 0;
  for (size_t i = 0; i <= codes_.size(); ++i) {
    if (i < codes_.size() && codes_[i] != '\\') continue;
    if (start > 0) glTranslatef(0, -1, 0);
    glPushMatrix();
    if (i > start)
      glCallLists(static_cast<GLsizei>(i - start), GL_UNSIGNED_BYTE, codes_.data() + start);
    glPopMatrix();
    start = i + 1;
  }
  return 1;
}

}  // namespace mainfx
