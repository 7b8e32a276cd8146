#include "gl_context.h"

#include <emscripten.h>
#include <emscripten/html5.h>

namespace {

// clang-format off
// The emulation sets itself up when its own context maker runs; a context made through html5.h
// does not run it, so the same callbacks run here (its buffers, matrices and shader cache).
EM_JS(void, StartFixedFunction, (), {
  Module.useWebGL = true;
  Browser.moduleContextCreatedCallbacks.forEach(function(callback) { callback(); });
  Browser.moduleContextCreatedCallbacks = [];
  // Quad strips and polygons, which the emulation refuses: a quad strip covers what the triangle
  // strip of the same vertices covers, a convex polygon what their triangle fan covers.
  const flush = GLImmediate.flush;
  GLImmediate.flush = function(count, start, pointer) {
    if (GLImmediate.mode == 8) GLImmediate.mode = 5;  // GL_QUAD_STRIP: GL_TRIANGLE_STRIP
    else if (GLImmediate.mode == 9) GLImmediate.mode = 6;  // GL_POLYGON: GL_TRIANGLE_FAN
    return flush.call(GLImmediate, count, start, pointer);
  };
});
// clang-format on

}  // namespace

namespace fxweb {

bool MakeGLContext(const char* canvas) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_TRUE;
  attributes.antialias = EM_FALSE;
  attributes.preserveDrawingBuffer = EM_TRUE;
  attributes.majorVersion = 1;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context(canvas, &attributes);
  if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS)
    return false;
  StartFixedFunction();
  return true;
}

}  // namespace fxweb
