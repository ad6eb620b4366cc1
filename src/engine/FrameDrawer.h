// One frame of a world on the screen: its cameras, then its interface. On a frame the game asked
// to photograph (the death picture), the frame is drawn first as a screenshot sees it (canvases
// kept out of screenshots, such as the death flash and every overlay, left out) and read back,
// then drawn as the player sees it. The picture waits for the game to read it through ReadScreen.
#pragma once

#include "engine/SceneRenderer.h"
#include "platform/NativeServices.h"
#include "platform/Render.h"

namespace lb {

class FrameDrawer {
public:
  /// Both must outlive this.
  FrameDrawer(Renderer& renderer, SceneRenderer& scene) : renderer_(renderer), scene_(scene) {}

  /// BeginFrame to EndFrame of the renderer, at `drawable` pixels.
  void Draw(World& world, glm::ivec2 drawable);
  /// Moves the screenshot drawn since the last call into `into`; false when there is none.
  bool TakeScreenshot(Picture& into);

private:
  void DrawOnce(World& world, glm::ivec2 drawable, bool screenshot);

  Renderer& renderer_;
  SceneRenderer& scene_;
  Picture shot_;
};

}  // namespace lb
