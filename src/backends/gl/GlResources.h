// GPU-side resources of the renderer: mesh buffers, textures and framebuffer objects, each a
// plain struct with a make and a free function. All need the renderer's GL context current.
#pragma once

#include "backends/gl/MeshBuilder.h"

#include "backends/gl/GlApi.h"

#include <cstdint>
#include <span>
#include <vector>

namespace lb {

struct GlMesh {
  GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
  GLsizei indexCount = 0;
  bool boxEdges = false;  // the built-in box: the course shading draws its edges
  int slicedVariant = 0;  // the built-in box: its sliced twin, drawn for boxes deep along z
};

struct GlTexture {
  GLuint id = 0;
  int width = 0, height = 0;
  bool owned = true;      // false for a render target's colour (freed with the target)
  bool bottomUp = false;  // rendered images store their first row at the bottom
};

struct GlTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  int textureId = 0;  // the colour as a TextureId, 0 for the screen's own target
};

/// Uploads positions and normals (interleaved) and indices into a new vertex array.
GlMesh MakeMesh(const MeshData& data);
void FreeMesh(GlMesh& mesh);

/// A linear-filtered RGBA8 texture from top-down rows (null pixels: uninitialised).
GlTexture MakeTexture(int width, int height, const uint8_t* rgba);
void FreeTexture(GlTexture& texture);

/// A colour texture plus 24-bit depth; false when the driver calls it incomplete.
bool MakeTarget(int width, int height, GlTarget& out);
void FreeTarget(GlTarget& target);

/// Reads a framebuffer's colour as top-down RGBA8.
void ReadFramebuffer(GLuint fbo, int width, int height, std::vector<uint8_t>& rgba);

}  // namespace lb
