// glsl_source.h - the one place where an author's fragment shader becomes the text the driver
// compiles, and where the driver's messages are mapped back to the author's file and line.
//
// Two forms are accepted. A plain fragment shader has its own `void main()` and declares what it
// uses; it gets only a version line (its own, when it starts with one). A shader in the
// playground form defines `void mainImage(out vec4 fragColor, in vec2 fragCoord)` and uses the
// playground's inputs undeclared; it is wrapped: the version line, the declarations of every
// input (StandardUniforms), the author's text, and a `main` that calls mainImage. The wrapper
// adds lines before the author's text only, so a driver's line number maps back by subtracting
// one offset. Pure text work: no OpenGL, any thread.
#ifndef PLUGINS_SHADERFX_COMMON_GLSL_SOURCE_H
#define PLUGINS_SHADERFX_COMMON_GLSL_SOURCE_H

#include <string>
#include <string_view>

namespace shaderfx {

// The GLSL the final text is written for. Desktop OpenGL's compatibility profile is what the
// player and the studio run; a GLSL ES 3.00 dialect (for a browser's WebGL 2) needs only another
// version line and precision statements here.
enum class GlslDialect { kCompat330, kCompat130 };

enum class ShaderForm { kPlain, kMainImage };

// kMainImage when `text` defines a function named mainImage and no `main`, else kPlain.
// Comments are skipped.
ShaderForm DetectForm(std::string_view text);

struct AssembledSource {
  std::string text;     // what glShaderSource gets
  int linesBefore = 0;  // lines the wrapper put before the author's first line
  ShaderForm form = ShaderForm::kPlain;
};

// The final fragment shader for the author's `text` in `dialect`. A `#version` line of the
// author's own (first non-blank line) is kept in place of the default one and counted as the
// author's line 1. The playground form's inputs p0..p7 and v0..v3 are declared only when the
// author's text does not declare them itself.
AssembledSource AssembleFragmentSource(std::string_view text, GlslDialect dialect);

// The vertex shader every pass uses: the vertex positions are clip coordinates already.
std::string PassVertexSource(GlslDialect dialect);

// The driver's info log with each line number of the author's text rewritten as
// "<file>:<line>: <message>" (file is the name shown to the author: the shader file, or the
// element's name for a shader given as text). Mesa and other drivers write "0:14(5): error: ..."
// or "ERROR: 0:14: ..."; lines of the wrapper (before the author's text, or after it) are shown
// as "<file>: (wrapper) ...". Lines without a position are kept, prefixed with the file. The
// result has no trailing line break.
std::string MapDriverLog(std::string_view log, std::string_view file, int linesBefore,
                         int authorLines);

// Lines in `text` (a last line without a line break counts).
int CountLines(std::string_view text);

}  // namespace shaderfx

#endif  // PLUGINS_SHADERFX_COMMON_GLSL_SOURCE_H
