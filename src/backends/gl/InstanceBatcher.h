// Groups a camera's submissions by (mesh, material) so each group is one instanced draw, and
// packs their per-instance data (model matrix, colour) into one buffer for one upload.
// Opaque groups come first, ordered by shading; groups with any alpha below 1 come last.
#pragma once

#include "platform/Render.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace lb {

/// The per-instance vertex data the shaders read (80 bytes).
struct InstanceData {
  glm::mat4 model;
  glm::vec4 color;
};

/// One instanced draw: `count` instances starting at `first` in the packed buffer.
struct InstanceBatch {
  MeshId mesh = 0;
  MaterialId material = 0;
  int shading = 0;
  int first = 0;
  int count = 0;
  bool transparent = false;
};

/// What the batcher needs to know of a material when it packs.
struct BatchMaterial {
  glm::vec4 color{1.0f};
  int shading = 0;
};

class InstanceBatcher {
public:
  /// Forgets the submissions (keeps the memory for the next camera).
  void Clear();
  /// Adds one instance; `color` is used when `hasColor`, else the material's colour at Pack.
  void Add(MeshId mesh, MaterialId material, const glm::mat4& model, const glm::vec4& color, bool hasColor);
  bool Empty() const { return submitted_ == 0; }
  /// Packs the instances group by group and orders the groups for drawing.
  void Pack(const std::function<BatchMaterial(MaterialId)>& material);
  const std::vector<InstanceData>& Packed() const { return packed_; }
  const std::vector<InstanceBatch>& Batches() const { return batches_; }

private:
  struct Group {
    MeshId mesh;
    MaterialId material;
    std::vector<InstanceData> instances;
    std::vector<bool> ownColor;
  };

  std::unordered_map<uint64_t, size_t> index_;
  std::vector<Group> groups_;
  size_t live_ = 0;  // groups_[0, live_) are in use this camera
  int submitted_ = 0;
  std::vector<InstanceData> packed_;
  std::vector<InstanceBatch> batches_;
};

}  // namespace lb
