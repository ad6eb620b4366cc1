// The GLSL 3.30 programs: one scene program per shading kind (course = lit + curved horizon
// + fog, lit, unlit) reading per-instance matrices and colours, and the 2D layer's program.
#pragma once

#include "platform/Render.h"

#include "backends/gl/GlApi.h"

#include <string>

namespace lb {

/// Vertex attribute locations shared by the scene programs and the mesh buffers.
enum SceneAttrib : GLuint { kAttribPosition = 0, kAttribNormal = 1, kAttribModel = 2, kAttribColor = 6 };

struct SceneProgram {
  GLuint id = 0;
  GLint viewProj = -1, camPos = -1, curvature = -1, fogColor = -1, fogRange = -1;
  GLint lightDir = -1, lightColor = -1, ambient = -1;
  GLint edges = -1;                                    ///< course only: 1 draws the glowing edges of a box
  GLint beat = -1;                                     ///< course only: "_Beat", the edges' pulse
  GLint skyTop = -1, skyHorizon = -1, horizonUp = -1;  ///< course only: fog into the sky
};

struct SkyProgram {
  GLuint id = 0;
  GLint invViewProj = -1, top = -1, horizon = -1, horizonUp = -1;
};

struct UiProgram {
  GLuint id = 0;
  GLint screen = -1, font = -1, image = -1;
};

/// Compiles and links the scene program for `shading`; false with the GL log in `error`.
bool BuildSceneProgram(Shading shading, SceneProgram& out, std::string& error);
/// Compiles and links the sky gradient program; false with the GL log in `error`.
bool BuildSkyProgram(SkyProgram& out, std::string& error);
/// Compiles and links the 2D program for one kind of quad (a UiKind: plain, shape, image,
/// glyph); false with the GL log in `error`.
bool BuildUiProgram(int kind, UiProgram& out, std::string& error);

}  // namespace lb
