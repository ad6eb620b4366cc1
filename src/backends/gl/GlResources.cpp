// Making and freeing the renderer's GPU resources, and reading pixels back.
#include "backends/gl/GlResources.h"

#include "backends/gl/GlShaders.h"

#include <cstring>

namespace lb {

// Creates and frees the GL objects behind meshes, textures and render targets, and copies
// framebuffers into memory. MakeMesh weaves positions and normals into one buffer of six floats
// per vertex, so there must be at least as many normals as positions. MakeTarget gets its colour
// image from MakeTexture and hands out a target only when the framebuffer is complete. The free
// functions reset the struct to its defaults, so freeing it again is harmless. Several functions
// change the current GL bindings without restoring them, so callers must bind what they need
// afterwards.
GlMesh MakeMesh(const MeshData& data) {
  GlMesh mesh;
  std::vector<float> interleaved;
  interleaved.reserve(data.positions.size() * 6);
  for (size_t i = 0; i < data.positions.size(); ++i) {
    const glm::vec3 &p = data.positions[i], &n = data.normals[i];
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
  }
  glGenVertexArrays(1, &mesh.vao);
  glBindVertexArray(mesh.vao);
  glGenBuffers(1, &mesh.vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(kAttribPosition);
  glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(kAttribNormal);
  glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  // The instance attributes are pointed at the shared instance buffer per draw.
  for (GLuint a = kAttribModel; a <= kAttribColor; ++a) {
    // A matrix attribute takes four locations, one per column, followed by the colour. Divisor 1
    // advances them once per instance instead of once per vertex.
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glGenBuffers(1, &mesh.indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  mesh.indexCount = GLsizei(data.indices.size());
  // The vertex array is released while the index buffer is still bound, since unbinding that
  // buffer first would erase it from the array.
  glBindVertexArray(0);
  return mesh;
}

void FreeMesh(GlMesh& mesh) {
  glDeleteVertexArrays(1, &mesh.vao);
  glDeleteBuffers(1, &mesh.vertexBuffer);
  glDeleteBuffers(1, &mesh.indexBuffer);
  mesh = {};
}

GlTexture MakeTexture(int width, int height, const uint8_t* rgba) {
  GlTexture t;
  t.width = width;
  t.height = height;
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

void FreeTexture(GlTexture& texture) {
  // A render target's colour is only borrowed here; FreeTarget deletes it.
  if (texture.owned) glDeleteTextures(1, &texture.id);
  texture = {};
}

bool MakeTarget(int width, int height, GlTarget& out) {
  GlTarget t;
  t.width = width;
  t.height = height;
  // Only the GL name is kept. Null pixels reserve storage, so the content is undefined until
  // something is cleared or drawn.
  t.color = MakeTexture(width, height, nullptr).id;
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Leaves the window's framebuffer bound, whichever one was bound before.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    // Frees the partly built target; out keeps its former value.
    FreeTarget(t);
    return false;
  }
  out = t;
  return true;
}

void FreeTarget(GlTarget& target) {
  glDeleteFramebuffers(1, &target.fbo);
  glDeleteRenderbuffers(1, &target.depth);
  // Any GlTexture sharing this name must have owned set to false, or the name would be deleted
  // twice.
  glDeleteTextures(1, &target.color);
  target = {};
}

void ReadFramebuffer(GLuint fbo, int width, int height, std::vector<uint8_t>& rgba) {
  // Four bytes per pixel with no gaps between rows, which is the layout the flip below counts on.
  const size_t row = size_t(width) * 4;
  rgba.resize(row * size_t(height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL's first row is the bottom one; screenshots are stored top-down.
  std::vector<uint8_t> swap(row);
  // Swaps rows from the outside in and stops halfway, as going on would undo the flip. With height
  // 5, rows 0 and 4 and rows 1 and 3 trade places, and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = rgba.data() + size_t(y) * row;
    uint8_t* b = rgba.data() + size_t(height - 1 - y) * row;
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
}

}  // namespace lb
