// The per-world lists of live renderers, cameras and lights. Each component keeps its index in
// its list, so enabling and disabling are O(1) swaps however many walls the course holds.
#include "platform/Presentation.h"

#include <unordered_map>

namespace lb {

namespace {
std::unordered_map<const World*, LiveRenderables>& Registry() {
  // Node-based: a world's entry stays put while other worlds come and go.
  static std::unordered_map<const World*, LiveRenderables> registry;
  return registry;
}
}  // namespace

LiveRenderables& LiveRenderables::Of(const World& world) { return Registry()[&world]; }

template <class T>
void LiveRenderables::AddTo(T* c, std::vector<T*> LiveRenderables::*list) {
  if (c->liveIndex_ >= 0) return;
  std::vector<T*>& v = Of(c->world()).*list;
  c->liveIndex_ = int(v.size());
  v.push_back(c);
}

template <class T>
void LiveRenderables::RemoveFrom(T* c, std::vector<T*> LiveRenderables::*list) {
  if (c->liveIndex_ < 0) return;
  auto it = Registry().find(&c->world());
  if (it == Registry().end()) {
    c->liveIndex_ = -1;
    return;
  }
  std::vector<T*>& v = it->second.*list;
  const auto index = std::size_t(c->liveIndex_);
  // Swap the last entry into the hole and tell it where it now is.
  v[index] = v.back();
  v[index]->liveIndex_ = int(index);
  v.pop_back();
  c->liveIndex_ = -1;
  if (it->second.Empty()) Registry().erase(it);
}

void LiveRenderables::Add(MeshRenderer* c) { AddTo(c, &LiveRenderables::meshRenderers_); }
void LiveRenderables::Add(Camera* c) { AddTo(c, &LiveRenderables::cameras_); }
void LiveRenderables::Add(Light* c) { AddTo(c, &LiveRenderables::lights_); }
void LiveRenderables::Remove(MeshRenderer* c) { RemoveFrom(c, &LiveRenderables::meshRenderers_); }
void LiveRenderables::Remove(Camera* c) { RemoveFrom(c, &LiveRenderables::cameras_); }
void LiveRenderables::Remove(Light* c) { RemoveFrom(c, &LiveRenderables::lights_); }

void MeshRenderer::OnEnable() { LiveRenderables::Add(this); }
void MeshRenderer::OnDisable() { LiveRenderables::Remove(this); }
void Camera::OnEnable() { LiveRenderables::Add(this); }
void Camera::OnDisable() { LiveRenderables::Remove(this); }
void Light::OnEnable() { LiveRenderables::Add(this); }
void Light::OnDisable() { LiveRenderables::Remove(this); }

}  // namespace lb
