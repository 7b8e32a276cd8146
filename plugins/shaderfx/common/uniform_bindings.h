// uniform_bindings.h - the `uniforms` input: which of the shader's own uniforms take which value.
//
// The text is a blank- or semicolon-separated list of NAME=VALUE, where VALUE is one of the
// numbered inputs (p0..p7 for a float, v0..v3 for a vec3), a number, or three numbers joined by
// commas ("tint=1,0.5,0"). A name bound to a numbered input follows it every frame, so a curve,
// a formula or a link drives the uniform. Pure text work, any thread.
#ifndef PLUGINS_SHADERFX_COMMON_UNIFORM_BINDINGS_H
#define PLUGINS_SHADERFX_COMMON_UNIFORM_BINDINGS_H

#include <string>
#include <string_view>
#include <vector>

namespace shaderfx {

struct UniformBinding {
  enum Kind { kFloatInput, kVectorInput, kFloat, kVector } kind = kFloat;
  std::string name;
  int input = 0;               // 0..7 for kFloatInput, 0..3 for kVectorInput
  float value[3] = {0, 0, 0};  // kFloat uses value[0]
  bool isVector() const { return kind == kVectorInput || kind == kVector; }
};

// Reads `text`. Returns false with `error` naming the entry at fault ("uniforms: 'speed=p9':
// there are inputs p0 to p7") and the reason; a name given twice is an error too.
bool ParseUniformBindings(std::string_view text, std::vector<UniformBinding>& out,
                          std::string& error);

}  // namespace shaderfx

#endif  // PLUGINS_SHADERFX_COMMON_UNIFORM_BINDINGS_H
