// The GL entry points of platform/window/gl_procs.h for the web build: the browser's context
// with Emscripten's fixed-function emulation, which has multitexturing built in.
#include "platform/window/gl_procs.h"

#include <GL/gl.h>
#include <emscripten/html5.h>

#include <cstring>

namespace {
void ActiveTexture(unsigned int unit) { glActiveTexture(unit); }
}  // namespace

extern "C" void* fxp_gl_proc(const char* name) {
  if (!name || emscripten_webgl_get_current_context() == 0) return nullptr;
  return emscripten_webgl_get_proc_address(name);
}

extern "C" int fxp_gl_extension(const char* name) {
  if (!name || emscripten_webgl_get_current_context() == 0) return 0;
  if (std::strcmp(name, "GL_ARB_multitexture") == 0) return 1;
  return emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), name);
}

extern "C" FxpActiveTextureProc fxp_gl_active_texture(void) {
  return emscripten_webgl_get_current_context() == 0 ? nullptr : ActiveTexture;
}
