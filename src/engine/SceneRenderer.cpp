// SceneRenderer: the per-frame walk over the live lists (never the object tree), world matrices
// computed once per object, and one CameraSetup per camera in rising depth.
#include "engine/SceneRenderer.h"

#include "platform/GameObject.h"
#include "platform/Log.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <string_view>

namespace lb {

namespace {

constexpr std::array<std::string_view, 6> kMeshNames = {"box", "sphere", "cylinder", "capsule", "quad", "coin"};
constexpr std::array<BuiltinMesh, 6> kMeshKinds = {BuiltinMesh::Box,     BuiltinMesh::Sphere, BuiltinMesh::Cylinder,
                                                   BuiltinMesh::Capsule, BuiltinMesh::Quad,   BuiltinMesh::Coin};
constexpr std::array<std::string_view, 3> kMaterialNames = {"course", "lit", "unlit"};
constexpr std::array<Shading, 3> kShadings = {Shading::Course, Shading::Lit, Shading::Unlit};

template <std::size_t N>
int IndexOf(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return int(i);
  return -1;
}

glm::mat4 Projection(const Camera& c, float aspect) {
  const float nearClip = std::max(c.nearClip, 1e-4f);
  const float farClip = std::max(c.farClip, nearClip + 1e-3f);
  if (c.orthographic) {
    const float h = c.orthographicSize;
    return glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, nearClip, farClip);
  }
  const float fov = glm::radians(std::clamp(c.fieldOfView, 1.0f, 179.0f));
  return glm::perspectiveLH_NO(fov, aspect, nearClip, farClip);
}

}  // namespace

void SceneRenderer::CreateResources() {
  for (std::size_t i = 0; i < kMeshKinds.size(); ++i) meshes_[i] = renderer_.CreateBuiltinMesh(kMeshKinds[i]);
  for (std::size_t i = 0; i < kShadings.size(); ++i) materials_[i] = renderer_.CreateMaterial(kShadings[i]);
  created_ = true;
}

MeshId SceneRenderer::MeshFor(const std::string& name) {
  const int i = IndexOf(kMeshNames, name);
  if (i >= 0) return meshes_[i];
  if (unknownNames_.insert("mesh " + name).second) Log::Warning("render: unknown mesh \"", name, "\"; not drawn");
  return 0;
}

MaterialId SceneRenderer::MaterialFor(const std::string& name) {
  const int i = IndexOf(kMaterialNames, name);
  if (i >= 0) return materials_[i];
  if (unknownNames_.insert("material " + name).second)
    Log::Warning("render: unknown material \"", name, "\"; not drawn");
  return 0;
}

const glm::mat4& SceneRenderer::ParentMatrix(const Transform* parent) {
  auto [it, inserted] = parentCache_.try_emplace(parent);
  // References into the map survive the rehashing that the recursion may cause; iterators do not.
  glm::mat4& slot = it->second;
  if (inserted)
    slot = parent->parent() ? ParentMatrix(parent->parent()) * parent->localMatrix() : parent->localMatrix();
  return slot;
}

glm::mat4 SceneRenderer::WorldMatrix(const Transform* t) {
  return t->parent() ? ParentMatrix(t->parent()) * t->localMatrix() : t->localMatrix();
}

void SceneRenderer::ForwardGlobals(const World& world) {
  for (const auto& [name, value] : world.globalVectors()) renderer_.SetGlobalVector(name, value);
}

void SceneRenderer::ForwardLight(const LiveRenderables& live) {
  const Light* light = live.lights().empty() ? nullptr : live.lights().front();
  if (!light) {
    // Back to the renderer's own light once the scene's last light has gone.
    if (lightFromScene_) renderer_.SetLight(DirectionalLight{});
    lightFromScene_ = false;
    return;
  }
  DirectionalLight d;
  d.direction = glm::vec3(WorldMatrix(light->transform())[2]);
  d.color = light->color;
  d.intensity = light->intensity;
  d.ambient = light->ambient;
  renderer_.SetLight(d);
  lightFromScene_ = true;
}

void SceneRenderer::CollectItems(const World& scene, const LiveRenderables& live) {
  const auto beatAt = scene.globalVectors().find("_Beat");
  const glm::vec4 beat = beatAt != scene.globalVectors().end() ? beatAt->second : glm::vec4(0.0f);
  items_.clear();
  items_.reserve(live.meshRenderers().size());
  for (const MeshRenderer* r : live.meshRenderers()) {
    const MeshId mesh = MeshFor(r->mesh);
    const MaterialId material = MaterialFor(r->material);
    if (!mesh || !material) continue;
    glm::mat4 world = WorldMatrix(r->transform());
    const float grow = 1.0f + r->beatPulse * beat.y;
    world[0] *= r->size.x * grow;
    world[1] *= r->size.y * grow;
    world[2] *= r->size.z * grow;
    const float glow = 1.0f + r->beatPulse * beat.x;
    const glm::vec4 color(glm::vec3(r->color) * glm::vec3(r->tint) * glow, r->color.a);
    items_.push_back({world, color, mesh, material, r->gameObject()->layer()});
  }
}

void SceneRenderer::DrawCamera(const Camera& camera, glm::ivec2 drawableSize) {
  const glm::mat4 pose = WorldMatrix(camera.transform());
  const glm::vec3 eye(pose[3]);
  const glm::vec3 forward = glm::normalize(glm::vec3(pose[2]));
  const glm::vec3 up = glm::normalize(glm::vec3(pose[1]));
  CameraSetup setup;
  setup.view = glm::lookAtLH(eye, eye + forward, up);
  setup.projection = Projection(camera, float(drawableSize.x) / float(std::max(drawableSize.y, 1)));
  // A camera that does not clear colour draws over the cameras before it (the carousel over
  // the course); the frame itself starts black.
  setup.clear = camera.clearColor ? CameraClear::ColorAndDepth : CameraClear::DepthOnly;
  setup.clearColor = camera.backgroundColor;
  // Read by the renderer as it clears, so it only matters for cameras that clear colour.
  if (camera.clearColor) renderer_.SetGlobalVector("_SkyHorizon", camera.horizonColor);
  renderer_.SetCamera(setup);
  for (const Item& item : items_) {
    if (!camera.cullingMask.Contains(item.layer)) continue;
    renderer_.Submit(item.mesh, item.material, item.world, item.color);
    ++counts_.submitted;
  }
}

void SceneRenderer::Render(World& world, glm::ivec2 drawableSize) {
  if (!created_) CreateResources();
  counts_ = {};
  parentCache_.clear();
  const LiveRenderables& live = LiveRenderables::Of(world);
  ForwardGlobals(world);
  ForwardLight(live);
  CollectItems(world, live);
  counts_.renderers = int(items_.size());

  cameras_.assign(live.cameras().begin(), live.cameras().end());
  // Equal depths keep a fixed order (slot index) so the frame does not flicker between orders.
  std::sort(cameras_.begin(), cameras_.end(), [](const Camera* a, const Camera* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->SlotIndex() < b->SlotIndex();
  });
  drawableSize = glm::max(drawableSize, glm::ivec2(1));
  // The fog fades the course into the first camera's horizon. Set before any camera, since the
  // renderer reads globals when it draws a camera's batches, which may be after the next SetCamera.
  if (!cameras_.empty() && cameras_.front()->horizonColor.a > 0.0f && !world.globalVectors().contains("_FogColor"))
    renderer_.SetGlobalVector("_FogColor", cameras_.front()->horizonColor);
  for (const Camera* camera : cameras_) DrawCamera(*camera, drawableSize);
  counts_.cameras = int(cameras_.size());
}

}  // namespace lb
