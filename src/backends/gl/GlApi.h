// The GL entry points the renderer calls: OpenGL 3.3 core through libepoxy on the desktop,
// OpenGL ES 3.0 (WebGL 2) in the browser build, whose calls Emscripten binds itself. The two
// share every call the renderer makes; the shaders differ only in their first lines.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace lb {

/// The lines every shader source starts with: the language version and, for GLSL ES, the
/// precisions the desktop language leaves implied.
inline const char* GlslHeader() {
#ifdef __EMSCRIPTEN__
  return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
  return "#version 330 core\n";
#endif
}

}  // namespace lb
