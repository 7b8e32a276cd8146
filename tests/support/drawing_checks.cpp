/*
 * Turns what a draw callback sends to OpenGL into lists that tests can compare. Capture runs the
 * callback in feedback mode, Parse walks the returned stream of tokens and AddDistinct folds
 * repeated corners into one Vert. SameVertices then compares such a list with the expected one as
 * sets. The remaining helpers lay out float arrays behind an engine header, make a small texture
 * and read back GL state. Apart from the comparison and the arrays, they need a current GL
 * context.
 */
#include "drawing_checks.h"

#include <cmath>
#include <sstream>

namespace drawtest {

namespace {

bool Near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// `tolerance` applies to positions only; colours and texture coordinates use the fixed 1e-3.
bool Matches(const Vert& a, const Vert& b, bool withTexture, float tolerance) {
  const float ct = 1e-3f;
  bool ok = Near(a.x, b.x, tolerance) && Near(a.y, b.y, tolerance) && Near(a.c.r, b.c.r, ct) &&
            Near(a.c.g, b.c.g, ct) && Near(a.c.b, b.c.b, ct) && Near(a.c.a, b.c.a, ct);
  if (withTexture) ok = ok && Near(a.s, b.s, ct) && Near(a.t, b.t, ct);
  return ok;
}

// Keeps the first of several near-equal vertices. Texture coordinates always take part; in a
// capture without them they are 0 on both sides and change nothing.
void AddDistinct(std::vector<Vert>& out, const Vert& v) {
  for (const Vert& o : out)
    if (Matches(o, v, true, 1e-4f)) return;
  out.push_back(v);
}

std::string Describe(const Vert& v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ") rgba(" << v.c.r << ", " << v.c.g << ", " << v.c.b << ", "
    << v.c.a << ") st(" << v.s << ", " << v.t << ")";
  return s.str();
}

// Reads a feedback buffer of polygons whose vertices have `stride` floats.
std::vector<Vert> Parse(const std::vector<GLfloat>& buffer, GLint used, int stride) {
  std::vector<Vert> out;
  // A negative count means that the feedback buffer overflowed; it is read as an empty stream.
  size_t i = 0, end = used < 0 ? 0 : size_t(used);
  while (i < end) {
    GLenum token = GLenum(buffer[i++]);
    size_t n = 0;
    if (token == GL_POLYGON_TOKEN) {
      // Only polygons carry a vertex count. A triangle with stride 7 takes 2 + 3 * 7 = 23 floats.
      n = size_t(buffer[i++]);
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      n = 2;
    } else if (token == GL_POINT_TOKEN) {
      n = 1;
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      // A pass-through token is followed by one value, which is skipped.
      ++i;
      continue;
    } else {
      // The length of any other record is not known here, so reading stops and keeps the vertices
      // found so far.
      break;
    }
    for (size_t k = 0; k < n && i + stride <= end; ++k, i += stride) {
      const GLfloat* f = &buffer[i];
      // f[2] is the window depth, which is not compared.
      Vert v{f[0], f[1], {f[3], f[4], f[5], f[6]}};
      if (stride >= 11) {
        v.s = f[7];
        v.t = f[8];
      }
      AddDistinct(out, v);
    }
  }
  return out;
}

std::vector<Vert> Capture(const std::function<void()>& draw, GLenum type, int stride) {
  std::vector<GLfloat> buffer(1 << 20);
  // The buffer must be set before feedback mode is entered. Going back to GL_RENDER returns the
  // number of floats written, or a negative number on overflow.
  glFeedbackBuffer(GLsizei(buffer.size()), type, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  GLint used = glRenderMode(GL_RENDER);
  EXPECT_GE(used, 0) << "feedback buffer overflow";
  return Parse(buffer, used, stride);
}

}  // namespace

std::vector<Vert> DrawnVertices(const std::function<void()>& draw) {
  // Seven floats: x, y, z and four colour components. The textured form adds s, t, r and q, which
  // makes 11.
  return Capture(draw, GL_3D_COLOR, 7);
}

std::vector<Vert> DrawnTexturedVertices(const std::function<void()>& draw) {
  return Capture(draw, GL_3D_COLOR_TEXTURE, 11);
}

::testing::AssertionResult SameVertices(const std::vector<Vert>& drawn,
                                        const std::vector<Vert>& expected, bool withTexture,
                                        float tolerance) {
  std::string problems;
  // One pass looks for extra vertices and the other for missing ones. Counts are not compared, so
  // several drawn vertices may match one expected entry, and two empty lists agree.
  for (const Vert& d : drawn) {
    bool found = false;
    for (const Vert& e : expected) found = found || Matches(d, e, withTexture, tolerance);
    if (!found) problems += "\n  unexpected vertex " + Describe(d);
  }
  for (const Vert& e : expected) {
    bool found = false;
    for (const Vert& d : drawn) found = found || Matches(d, e, withTexture, tolerance);
    if (!found) problems += "\n  missing vertex " + Describe(e);
  }
  if (problems.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << drawn.size() << " distinct vertices drawn:" << problems;
}

// `count` is in elements: 12 floats at 3 per element give 4, and a remainder is dropped. The
// header points into the vector's storage, so `values` must not be resized afterwards.
Array::Array(std::initializer_list<float> v, int floatsPerElement) : values(v) {
  header.count = int32_t(values.size() / size_t(floatsPerElement));
  header.elements = values.data();
}

GLuint MakeCheckerTexture() {
  const uint8_t texels[16] = {255, 0, 0,   255, 0,   255, 0,   255,   // bottom row: red, green
                              0,   0, 255, 255, 255, 255, 255, 255};  // top row: blue, white
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // The default minifying filter needs mipmaps; with level 0 alone the texture would be incomplete
  // and would not be applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // Nothing stays bound, so the caller must bind the returned name, and also delete it.
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

std::vector<fxtest::Pixel> ReadBack() { return fxtest::ReadPixels(kSize, kSize); }

int ModelViewDepth() {
  GLint depth = 0;
  // The depth is 1 when only the initial matrix is on the stack.
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  return depth;
}

}  // namespace drawtest
