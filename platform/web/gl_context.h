// The web build's OpenGL: a WebGL 1 context on the page's canvas with Emscripten's fixed-function
// emulation over it, set up as its own window code would set it up.
#pragma once

namespace fxweb {

// Makes the context on the canvas of that CSS selector ("#canvas") and makes it current: no
// alpha channel, a depth and a stencil buffer, one sample a pixel (as the native frames), and the
// drawing kept after it is shown, so the page can read the last frame. -> false when the browser
// gives no WebGL context.
bool MakeGLContext(const char* canvas);

}  // namespace fxweb
