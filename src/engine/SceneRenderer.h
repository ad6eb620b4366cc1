// Draws a World through a Renderer: every live camera in rising depth, each submitting the live
// mesh renderers on its culling mask as instances coloured per object, with the world's global
// shader vectors and its directional light. Call Render between the renderer's BeginFrame and
// EndFrame; the interface layer is the app's business, drawn after it.
#pragma once

#include "platform/Presentation.h"
#include "platform/Render.h"

#include <glm/mat4x4.hpp>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace lb {

class SceneRenderer {
public:
  /// What the latest Render did.
  struct FrameCounts {
    int cameras = 0;
    int renderers = 0;  ///< live mesh renderers with a known mesh and material
    int submitted = 0;  ///< submissions over all cameras
  };

  /// Draws with `renderer`, which must outlive this; its meshes and materials are made on the
  /// first Render and kept.
  explicit SceneRenderer(Renderer& renderer) : renderer_(renderer) {}
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Sets the cameras and submits the scene of `world` for a frame of `drawableSize` pixels.
  /// Does not call BeginFrame or EndFrame.
  void Render(World& world, glm::ivec2 drawableSize);
  const FrameCounts& counts() const { return counts_; }

private:
  struct Item {
    glm::mat4 world;
    glm::vec4 color;
    MeshId mesh;
    MaterialId material;
    int layer;
  };

  void CreateResources();
  void ForwardGlobals(const World& world);
  void ForwardLight(const LiveRenderables& live);
  void CollectItems(const World& scene, const LiveRenderables& live);
  void DrawCamera(const Camera& camera, glm::ivec2 drawableSize);
  MeshId MeshFor(const std::string& name);
  MaterialId MaterialFor(const std::string& name);
  /// The world matrix of a transform with a parent, cached for this frame.
  const glm::mat4& ParentMatrix(const Transform* parent);
  glm::mat4 WorldMatrix(const Transform* t);

  Renderer& renderer_;
  bool created_ = false;
  MeshId meshes_[6] = {};
  MaterialId materials_[3] = {};
  std::set<std::string, std::less<>> unknownNames_;
  std::unordered_map<const Transform*, glm::mat4> parentCache_;
  std::vector<Item> items_;
  std::vector<const Camera*> cameras_;
  bool lightFromScene_ = false;
  FrameCounts counts_;
};

}  // namespace lb
