// InstanceBatcher: grouping by (mesh, material) and packing.
#include "backends/gl/InstanceBatcher.h"

#include <algorithm>

namespace lb {

void InstanceBatcher::Clear() {
  for (size_t i = 0; i < live_; ++i) {
    groups_[i].instances.clear();
    groups_[i].ownColor.clear();
  }
  index_.clear();
  live_ = 0;
  submitted_ = 0;
  packed_.clear();
  batches_.clear();
}

void InstanceBatcher::Add(MeshId mesh, MaterialId material, const glm::mat4& model, const glm::vec4& color,
                          bool hasColor) {
  uint64_t key = (uint64_t(uint32_t(mesh)) << 32) | uint32_t(material);
  auto [it, inserted] = index_.try_emplace(key, live_);
  if (inserted) {
    // Reuse a group slot from an earlier camera so its vectors keep their capacity.
    if (live_ == groups_.size()) groups_.emplace_back();
    groups_[live_].mesh = mesh;
    groups_[live_].material = material;
    ++live_;
  }
  Group& g = groups_[it->second];
  g.instances.push_back({model, color});
  g.ownColor.push_back(hasColor);
  ++submitted_;
}

void InstanceBatcher::Pack(const std::function<BatchMaterial(MaterialId)>& material) {
  packed_.clear();
  batches_.clear();
  packed_.reserve(size_t(submitted_));
  for (size_t i = 0; i < live_; ++i) {
    Group& g = groups_[i];
    BatchMaterial m = material(g.material);
    InstanceBatch batch{g.mesh, g.material, m.shading, int(packed_.size()), int(g.instances.size()), false};
    for (size_t k = 0; k < g.instances.size(); ++k) {
      InstanceData d = g.instances[k];
      if (!g.ownColor[k]) d.color = m.color;
      batch.transparent = batch.transparent || d.color.a < 1.0f;
      packed_.push_back(d);
    }
    batches_.push_back(batch);
  }
  // Opaque before transparent (blending needs what is behind drawn first); fewer program
  // switches when equal shadings are neighbours. Stable: submission order breaks ties.
  std::stable_sort(batches_.begin(), batches_.end(), [](const InstanceBatch& a, const InstanceBatch& b) {
    if (a.transparent != b.transparent) return !a.transparent;
    return a.shading < b.shading;
  });
}

}  // namespace lb
