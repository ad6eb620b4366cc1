// GlRenderer's frame: cameras, submissions, and the instanced 3D draws of each camera.
#include "backends/gl/GlRenderer.h"

#include "platform/Log.h"

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace lb {

namespace {
// Whether triangles wound counter-clockwise in world space (outward by the right-hand rule)
// stay counter-clockwise on screen: a mirrored view or a left-handed projection flips them.
bool CounterClockwiseFront(const CameraSetup& c) {
  float handedness = c.projection[2][3] != 0.0f ? -c.projection[2][3] : -c.projection[2][2];
  return glm::determinant(glm::mat3(c.view)) * handedness > 0.0f;
}

}  // namespace

float GlRenderer::SkyHorizonUp(const CameraSetup& camera) const {
  // The bent course drops by c * d^2 at depth d, so from an eye h above the ground (y = 0) it
  // is seen no higher than atan(2 * sqrt(c * h)) below the horizontal: the sky's horizon.
  const float h = std::max(glm::inverse(camera.view)[3].y, 0.0f);
  const float c = std::max(GetGlobalVector("_Curvature", glm::vec4(0.0f)).x, 0.0f);
  return -std::sin(std::atan(2.0f * std::sqrt(c * h)));
}

namespace {

glm::ivec4 PixelRect(const glm::vec4& normalised, int width, int height) {
  glm::vec4 r = glm::clamp(normalised, 0.0f, 1.0f);
  int x = int(r.x * float(width) + 0.5f), y = int(r.y * float(height) + 0.5f);
  int w = int(r.z * float(width) + 0.5f), h = int(r.w * float(height) + 0.5f);
  return {x, y, std::min(w, width - x), std::min(h, height - y)};
}
}  // namespace

void GlRenderer::BeginFrame(glm::ivec2 drawableSize) {
  if (inFrame_) WarnOnce(warnedFrame_, "render: BeginFrame without EndFrame; the unfinished frame is dropped");
  drawableSize = glm::max(drawableSize, glm::ivec2(1));
  if (drawableSize != drawable_) hasPixels_ = false;
  drawable_ = drawableSize;
  window_.width = drawable_.x;
  window_.height = drawable_.y;
  // Careful: a frame that stops being kept leaves hasPixels_ to the window's buffer.
  if (keepFrames_) {
    if (!EnsureTarget(screen_, drawable_)) hasPixels_ = false;
  } else if (screen_.fbo) {
    FreeTarget(screen_);
  }
  if (renderScale_ < 1.0f) {
    const glm::ivec2 scaled = glm::max(glm::ivec2(glm::vec2(drawable_) * renderScale_ + 0.5f), glm::ivec2(1));
    EnsureTarget(scaled_, scaled);
  } else if (scaled_.fbo) {
    FreeTarget(scaled_);
  }
  stats_ = {};
  batcher_.Clear();
  uiBatcher_.Clear();
  hasCamera_ = false;
  depthClearPending_ = false;
  inFrame_ = true;
  // A frame no camera clears starts black rather than showing the previous one. The clear
  // waits: a first camera that clears the whole screen itself makes it unnecessary, and on a
  // software rasteriser a full-screen clear is a noticeable part of the frame.
  screenClearPending_ = true;
}

void GlRenderer::ClearScreenIfPending() {
  if (!screenClearPending_) return;
  screenClearPending_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, SceneTarget()->fbo);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::SetCamera(const CameraSetup& camera) {
  if (!inFrame_) {
    WarnOnce(warnedFrame_, "render: SetCamera outside BeginFrame/EndFrame is ignored");
    return;
  }
  FlushCamera();
  skyPending_ = skyCamera_ = false;
  GlTarget* target = CameraTarget(camera.target);
  if (!target || (!target->fbo && target != &window_)) {
    WarnOnce(warnedTarget_, "render: a camera names unknown render target " + std::to_string(camera.target));
    hasCamera_ = false;
    return;
  }
  camera_ = camera;
  hasCamera_ = true;
  ++stats_.cameras;
  glm::ivec4 r = PixelRect(camera.viewport, target->width, target->height);
  if (target == SceneTarget()) {
    const bool coversScreen = r == glm::ivec4(0, 0, target->width, target->height);
    if (camera.clear == CameraClear::ColorAndDepth && coversScreen) screenClearPending_ = false;
    else ClearScreenIfPending();
  }
  // A depth clear waits for the camera's first batch: a camera that draws nothing (the
  // carousel's while a run is on) costs no full-screen clear. It is kept, not dropped, when
  // the next camera might draw on that depth without clearing it.
  const bool clearsDepth = camera.clear != CameraClear::Nothing;
  if (depthClearPending_ && !(clearsDepth && depthClearTarget_ == camera.target && depthClearRect_ == r))
    ClearDepthIfPending();
  depthClearPending_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
  glViewport(r.x, r.y, r.z, r.w);
  if (!clearsDepth) return;
  const glm::vec4 horizon = GetGlobalVector("_SkyHorizon", glm::vec4(0.0f));
  // The sky covers the whole viewport, so it stands in for the colour clear.
  skyHorizon_ = horizon;
  skyPending_ = camera.clear == CameraClear::ColorAndDepth && horizon.a > 0.0f;
  skyCamera_ = skyPending_;
  depthClearPending_ = true;
  depthClearTarget_ = camera.target;
  depthClearRect_ = r;
  if (camera.clear == CameraClear::ColorAndDepth && !skyPending_) {
    // The scissor keeps the clear inside this camera's viewport.
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.x, r.y, r.z, r.w);
    glDepthMask(GL_TRUE);
    glClearColor(camera.clearColor.r, camera.clearColor.g, camera.clearColor.b, camera.clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    depthClearPending_ = false;
  }
}

void GlRenderer::ClearDepthIfPending() {
  if (!depthClearPending_) return;
  depthClearPending_ = false;
  // By id: a target made since may have moved the others in memory.
  GlTarget* target = CameraTarget(depthClearTarget_);
  if (!target) return;
  const glm::ivec4 r = depthClearRect_;
  glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
  glEnable(GL_SCISSOR_TEST);
  glScissor(r.x, r.y, r.z, r.w);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::DrawSky(const CameraSetup& camera, const glm::vec4& horizon) {
  // Counted as a clear, not among the scene's batches. Drawn first and without the depth test:
  // on a software rasteriser testing every pixel against the cleared depth cost more than
  // shading the pixels the course covers afterwards.
  skyPending_ = false;
  if (!EnsureSkyProgram()) return;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(sky_.id);
  const glm::mat4 inverse = glm::inverse(camera.projection * camera.view);
  glUniformMatrix4fv(sky_.invViewProj, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform4fv(sky_.top, 1, glm::value_ptr(camera.clearColor));
  glUniform4fv(sky_.horizon, 1, glm::value_ptr(horizon));
  glUniform1f(sky_.horizonUp, SkyHorizonUp(camera));
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
}

void GlRenderer::Submit(MeshId mesh, MaterialId material, const glm::mat4& world) {
  Enqueue(mesh, material, world, glm::vec4(1.0f), false);
}

void GlRenderer::Submit(MeshId mesh, MaterialId material, const glm::mat4& world, const glm::vec4& color) {
  Enqueue(mesh, material, world, color, true);
}

void GlRenderer::Enqueue(MeshId mesh, MaterialId material, const glm::mat4& world, const glm::vec4& color,
                         bool hasColor) {
  if (!inFrame_ || !hasCamera_) {
    ++stats_.rejected;
    WarnOnce(warnedNoCamera_, "render: a mesh was submitted with no camera set; it is not drawn");
    return;
  }
  bool meshOk = mesh > 0 && size_t(mesh) <= meshes_.size() && meshes_[size_t(mesh) - 1];
  bool materialOk = material > 0 && size_t(material) <= materials_.size() && materials_[size_t(material) - 1];
  if (!meshOk || !materialOk) {
    ++stats_.rejected;
    WarnOnce(warnedBadHandle_, "render: submit with unknown mesh " + std::to_string(mesh) + " or material " +
                                   std::to_string(material) + "; it is not drawn");
    return;
  }
  // The course bend moves each vertex by the square of its depth, so a box deep along z (a lane
  // of the course) is drawn from its sliced twin; from its two ends alone its faces would be
  // straight chords under the bent curve, and what stands on it would seem to float beside it.
  const GlMesh& m = *meshes_[size_t(mesh) - 1];
  if (m.slicedVariant && materials_[size_t(material) - 1]->shading == Shading::Course) {
    const float depth = std::abs(world[0].z) + std::abs(world[1].z) + std::abs(world[2].z);
    if (depth > kSlicedBoxMinDepth) mesh = m.slicedVariant;
  }
  batcher_.Add(mesh, material, world, color, hasColor);
}

void GlRenderer::SetSceneUniforms(const SceneProgram& p) const {
  glm::mat4 viewProj = camera_.projection * camera_.view;
  glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  auto global = [&](const char* name) { return GetGlobalVector(name, glm::vec4(0.0f)); };
  glUniform4fv(p.camPos, 1, glm::value_ptr(global("_CamPos")));
  glUniform4fv(p.curvature, 1, glm::value_ptr(global("_Curvature")));
  glUniform4fv(p.fogColor, 1, glm::value_ptr(global("_FogColor")));
  glUniform4fv(p.fogRange, 1, glm::value_ptr(global("_FogRange")));
  if (p.beat >= 0) glUniform4fv(p.beat, 1, glm::value_ptr(global("_Beat")));
  glm::vec3 dir = glm::length(light_.direction) > 0.0f ? glm::normalize(light_.direction) : glm::vec3(0, -1, 0);
  glm::vec3 colour = light_.color * light_.intensity;
  glUniform3fv(p.lightDir, 1, glm::value_ptr(dir));
  glUniform3fv(p.lightColor, 1, glm::value_ptr(colour));
  glUniform3fv(p.ambient, 1, glm::value_ptr(light_.ambient));
  if (p.skyHorizon >= 0) {
    // Alpha 0 (no sky for this camera) makes the course fog into the flat fog colour.
    const glm::vec4 horizon = skyCamera_ ? skyHorizon_ : glm::vec4(0.0f);
    glUniform4fv(p.skyTop, 1, glm::value_ptr(camera_.clearColor));
    glUniform4fv(p.skyHorizon, 1, glm::value_ptr(horizon));
    glUniform1f(p.horizonUp, SkyHorizonUp(camera_));
  }
}

void GlRenderer::BindInstances(GLintptr firstByte) {
  const GLsizei stride = sizeof(InstanceData);
  for (GLuint column = 0; column < 4; ++column)
    glVertexAttribPointer(kAttribModel + column, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(firstByte + GLintptr(column * sizeof(glm::vec4))));
  glVertexAttribPointer(kAttribColor, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(firstByte + GLintptr(offsetof(InstanceData, color))));
}

void GlRenderer::FlushCamera() {
  if (hasCamera_ && skyPending_) DrawSky(camera_, skyHorizon_);
  if (!hasCamera_ || batcher_.Empty()) return;
  ClearDepthIfPending();
  batcher_.Pack([this](MaterialId id) {
    const Material& m = *materials_[size_t(id) - 1];
    auto it = m.vectors.find("_Color");
    return BatchMaterial{it == m.vectors.end() ? glm::vec4(1.0f) : it->second, int(m.shading)};
  });
  const std::vector<InstanceData>& packed = batcher_.Packed();
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  auto bytes = GLsizeiptr(packed.size() * sizeof(InstanceData));
  // Orphan the old storage so the driver need not wait for the previous camera's draws.
  if (bytes > instanceCapacity_) instanceCapacity_ = bytes * 2;
  glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, packed.data());

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(CounterClockwiseFront(camera_) ? GL_CCW : GL_CW);
  int boundProgram = -1;
  for (const InstanceBatch& b : batcher_.Batches()) {
    if (!EnsureSceneProgram(b.shading)) continue;
    if (b.shading != boundProgram) {
      boundProgram = b.shading;
      glUseProgram(programs_[b.shading].id);
      SetSceneUniforms(programs_[b.shading]);
    }
    if (b.transparent) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
    const GlMesh& mesh = *meshes_[size_t(b.mesh) - 1];
    if (programs_[b.shading].edges >= 0) glUniform1f(programs_[b.shading].edges, mesh.boxEdges ? 1.0f : 0.0f);
    glBindVertexArray(mesh.vao);
    BindInstances(GLintptr(size_t(b.first) * sizeof(InstanceData)));
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, b.count);
    ++stats_.drawCalls;
    ++stats_.batches3d;
    stats_.instances += b.count;
    stats_.triangles += mesh.indexCount / 3 * b.count;
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  batcher_.Clear();
}

void GlRenderer::EndFrame() {
  if (!inFrame_) {
    WarnOnce(warnedFrame_, "render: EndFrame without BeginFrame is ignored");
    return;
  }
  FlushCamera();
  depthClearPending_ = false;  // no camera comes after it to draw on that depth
  ClearScreenIfPending();
  GlTarget* frame = FrameTarget();
  if (scaled_.fbo) {
    // The smaller 3D picture is stretched over the whole frame before the 2D layer goes on.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scaled_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame->fbo);
    glBlitFramebuffer(0, 0, scaled_.width, scaled_.height, 0, 0, drawable_.x, drawable_.y, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
  }
  DrawUi();
  if (frame != &window_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame->fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, drawable_.x, drawable_.y, 0, 0, drawable_.x, drawable_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  inFrame_ = false;
  hasCamera_ = false;
  hasPixels_ = frame == &window_ || frame->fbo != 0;
  lastStats_ = stats_;
}

}  // namespace lb
