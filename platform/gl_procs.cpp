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

}  // extern "C"
