// OpenGL 1.x calls the effects make that Emscripten's fixed-function emulation lacks, built on
// the calls it has.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <emscripten.h>

extern "C" {

// Matrices and other state in double precision: the emulation answers in floats. Up to 16
// values (a matrix, the largest answer the effects ask for).
void glGetDoublev(GLenum name, GLdouble* values) {
  GLfloat floats[16] = {};
  glGetFloatv(name, floats);
  for (int i = 0; i < 16; ++i) values[i] = floats[i];
}

}  // extern "C"

// glPushAttrib and glPopAttrib: a stack of the state the effects change and expect back when a
// context ends (the emulation has no attribute stack). Whatever the mask, the same groups are
// saved: the switches (blending, depth and stencil test, culling, scissor, texturing, lighting,
// alpha test, fog), blending and depth functions, the write masks, culling and winding, line
// width, viewport and scissor box. Lights' own switches and the current colour are not kept.
namespace {

const GLenum kSwitches[] = {GL_BLEND,        GL_DEPTH_TEST,   GL_CULL_FACE,
                            GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_POLYGON_OFFSET_FILL,
                            GL_TEXTURE_2D,   GL_LIGHTING,     GL_ALPHA_TEST,
                            GL_FOG};
constexpr int kSwitchCount = sizeof kSwitches / sizeof kSwitches[0];

struct Attributes {
  GLboolean on[kSwitchCount];
  GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEquation;
  GLint depthFunc, cullMode, frontFace;
  GLboolean depthMask, colorMask[4];
  GLfloat lineWidth;
  GLint viewport[4], scissor[4];
};

constexpr int kDepth = 16;  // as deep as GL's own attribute stack
Attributes gStack[kDepth];
int gTop = 0;

const GLenum kClientArrays[4] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY,
                                 GL_TEXTURE_COORD_ARRAY};
struct ClientAttributes {
  int arrays[4];
  GLint unpackAlignment;
};
ClientAttributes gClientStack[kDepth];
int gClientTop = 0;

// clang-format off
// Whether client array `which` (of kClientArrays; texture coordinates of the client's active
// unit) is on, from the emulation's table.
EM_JS(int, ClientArrayOn, (int which), {
  const g = GLImmediate;
  const slot = [g.VERTEX, g.NORMAL, g.COLOR, g.TEXTURE0 + g.clientActiveTexture][which];
  return g.enabledClientAttributes[slot] ? 1 : 0;
});
// clang-format on

}  // namespace

extern "C" {

void glPushAttrib(GLbitfield) {
  if (gTop == kDepth) return;  // GL_STACK_OVERFLOW: GL leaves the stack as it is too
  Attributes& a = gStack[gTop++];
  for (int i = 0; i < kSwitchCount; ++i) a.on[i] = glIsEnabled(kSwitches[i]);
  glGetIntegerv(GL_BLEND_SRC_RGB, &a.blendSrcRgb);
  glGetIntegerv(GL_BLEND_DST_RGB, &a.blendDstRgb);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &a.blendSrcAlpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &a.blendDstAlpha);
  glGetIntegerv(GL_BLEND_EQUATION, &a.blendEquation);
  glGetIntegerv(GL_DEPTH_FUNC, &a.depthFunc);
  glGetIntegerv(GL_CULL_FACE_MODE, &a.cullMode);
  glGetIntegerv(GL_FRONT_FACE, &a.frontFace);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &a.depthMask);
  glGetBooleanv(GL_COLOR_WRITEMASK, a.colorMask);
  glGetFloatv(GL_LINE_WIDTH, &a.lineWidth);
  glGetIntegerv(GL_VIEWPORT, a.viewport);
  glGetIntegerv(GL_SCISSOR_BOX, a.scissor);
}

void glPopAttrib(void) {
  if (gTop == 0) return;  // GL_STACK_UNDERFLOW
  const Attributes& a = gStack[--gTop];
  for (int i = 0; i < kSwitchCount; ++i) {
    if (a.on[i])
      glEnable(kSwitches[i]);
    else
      glDisable(kSwitches[i]);
  }
  glBlendFuncSeparate(a.blendSrcRgb, a.blendDstRgb, a.blendSrcAlpha, a.blendDstAlpha);
  glBlendEquation(a.blendEquation);
  glDepthFunc(a.depthFunc);
  glCullFace(a.cullMode);
  glFrontFace(a.frontFace);
  glDepthMask(a.depthMask);
  glColorMask(a.colorMask[0], a.colorMask[1], a.colorMask[2], a.colorMask[3]);
  glLineWidth(a.lineWidth);
  glViewport(a.viewport[0], a.viewport[1], a.viewport[2], a.viewport[3]);
  glScissor(a.scissor[0], a.scissor[1], a.scissor[2], a.scissor[3]);
}

// The client state: which of the four arrays are on (the emulation keeps them in its own
// table, which glIsEnabled does not answer for), and the unpack alignment.
void glPushClientAttrib(GLbitfield) {
  if (gClientTop == kDepth) return;
  ClientAttributes& c = gClientStack[gClientTop++];
  for (int i = 0; i < 4; ++i) c.arrays[i] = ClientArrayOn(i);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &c.unpackAlignment);
}

void glPopClientAttrib(void) {
  if (gClientTop == 0) return;
  const ClientAttributes& c = gClientStack[--gClientTop];
  for (int i = 0; i < 4; ++i) {
    if (c.arrays[i])
      glEnableClientState(kClientArrays[i]);
    else
      glDisableClientState(kClientArrays[i]);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, c.unpackAlignment);
}

}  // extern "C"

extern "C" {

// A material value given alone, as the emulation takes it in a vector.
void glMaterialf(GLenum face, GLenum name, GLfloat value) { glMaterialfv(face, name, &value); }

// The emulation lights with one colour sum; a separate specular colour (added after texturing)
// is not to be had, and the request is left out: highlights on textured faces are then tinted by
// the texture, the one difference this makes.
void glLightModeli(GLenum name, GLint value) {
  if (name == GL_LIGHT_MODEL_TWO_SIDE) glLightModelf(name, static_cast<GLfloat>(value));
}

// Interleaved arrays of the formats with float texture coordinates, normals and positions; the
// others leave the arrays as they are.
void glInterleavedArrays(GLenum format, GLsizei stride, const void* pointer) {
  const char* p = static_cast<const char*>(pointer);
  int tex = 0, colour = 0, normal = 0;
  switch (format) {
    case GL_V3F: break;
    case GL_T2F_V3F: tex = 2; break;
    case GL_N3F_V3F: normal = 3; break;
    case GL_T2F_N3F_V3F: tex = 2, normal = 3; break;
    case GL_C4F_N3F_V3F: colour = 4, normal = 3; break;
    case GL_T2F_C4F_N3F_V3F: tex = 2, colour = 4, normal = 3; break;
    default: return;
  }
  const GLsizei whole = static_cast<GLsizei>((tex + colour + normal + 3) * sizeof(GLfloat));
  if (stride == 0) stride = whole;
  if (tex) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(tex, GL_FLOAT, stride, p);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  p += tex * sizeof(GLfloat);
  if (colour) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(colour, GL_FLOAT, stride, p);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
  }
  p += colour * sizeof(GLfloat);
  if (normal) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, p);
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
  }
  p += normal * sizeof(GLfloat);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, p);
}

}  // extern "C"

extern "C" {

// WebGL reads (glReadPixels, glCopyTexImage2D) from the drawing buffer, which is the back
// buffer the effects draw to: choosing it is all the effects ask for.
void glReadBuffer(GLenum) {}

}  // extern "C"

extern "C" {

void emscripten_glCopyTexImage2D(GLenum target, GLint level, GLenum format, GLint x, GLint y,
                                 GLsizei width, GLsizei height, GLint border);

// A copy of the drawing into a texture: WebGL copies only the channels the drawing buffer has,
// and the page's has no alpha (so that the canvas shows as drawn), so an RGBA copy becomes an RGB
// one, whose alpha reads as 1.
void glCopyTexImage2D(GLenum target, GLint level, GLenum format, GLint x, GLint y, GLsizei width,
                      GLsizei height, GLint border) {
  if (format == GL_RGBA || format == GL_RGBA8 || format == 4) format = GL_RGB;
  if (format == GL_RGB8 || format == 3) format = GL_RGB;
  emscripten_glCopyTexImage2D(target, level, format, x, y, width, height, border);
}

}  // extern "C"
