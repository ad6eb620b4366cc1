// A scene shaped like a run of the game, for the render demo and the render benchmark: 40
// lane platforms, 300 spectrum wall boxes in one material, a player, coins, a header with
// text and a rounded play button. Uses only the Renderer interface.
#pragma once

#include "platform/Render.h"

namespace lb {

class DemoScene {
public:
  /// Makes the meshes and materials in `renderer`, which must outlive the scene.
  explicit DemoScene(Renderer& renderer);
  /// Draws one whole frame (BeginFrame to EndFrame) at `time` seconds into the run.
  void DrawFrame(glm::ivec2 drawable, float time);

private:
  void DrawCourse(float time);
  void DrawInterface(glm::ivec2 drawable, float time);

  Renderer& r_;
  MeshId box_ = 0, capsule_ = 0, coin_ = 0, sphere_ = 0;
  MaterialId platform_ = 0, wall_ = 0, player_ = 0, coinMaterial_ = 0, sun_ = 0;
};

}  // namespace lb
