// The frame drawn on screen, and once more for a screenshot when the game asked for one.
#include "engine/FrameDrawer.h"

#include "platform/Interface.h"

#include <utility>

namespace lb {

void FrameDrawer::Draw(World& world, glm::ivec2 drawable) {
  if (world.interface().TakeScreenshotRequest()) {
    DrawOnce(world, drawable, true);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    shot_ = {};
    if (renderer_.ReadPixels(rgba, w, h) && w > 0 && h > 0) {
      shot_.width = w;
      shot_.height = h;
      shot_.rgb.resize(std::size_t(w) * std::size_t(h) * 3);
      for (std::size_t i = 0, n = std::size_t(w) * std::size_t(h); i < n; ++i)
        for (std::size_t k = 0; k < 3; ++k) shot_.rgb[i * 3 + k] = rgba[i * 4 + k];
    }
  }
  // Drawn last, so that the window shows (and ReadPixels gives) the frame as it is.
  DrawOnce(world, drawable, false);
}

void FrameDrawer::DrawOnce(World& world, glm::ivec2 drawable, bool screenshot) {
  renderer_.BeginFrame(drawable);
  scene_.Render(world, drawable);
  world.interface().Draw(renderer_, screenshot);
  renderer_.EndFrame();
}

bool FrameDrawer::TakeScreenshot(Picture& into) {
  if (shot_.empty()) return false;
  into = std::exchange(shot_, Picture{});
  return true;
}

}  // namespace lb
