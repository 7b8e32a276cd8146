// OpenGL entry points and extension checks through SDL.
#include "gl_procs.h"

#include <SDL.h>

extern "C" {

void* fxp_gl_proc(const char* name) {
  if (!name || !SDL_GL_GetCurrentContext()) return nullptr;
  return SDL_GL_GetProcAddress(name);
}

int fxp_gl_extension(const char* name) {
  if (!name || !SDL_GL_GetCurrentContext()) return 0;
  return SDL_GL_ExtensionSupported(name) == SDL_TRUE ? 1 : 0;
}

FxpActiveTextureProc fxp_gl_active_texture(void) {
  // The extension test also fails without a current context, so the lookup runs only when the
  // extension is offered; a non-null pointer alone would not prove support.
  if (!fxp_gl_extension("GL_ARB_multitexture")) return nullptr;
  return reinterpret_cast<FxpActiveTextureProc>(fxp_gl_proc("glActiveTextureARB"));
}

}  // extern "C"
