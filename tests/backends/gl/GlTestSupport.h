// Shared set-up of the drawing tests: a display (Xvfb when DISPLAY is unset), a hidden SDL
// window with its GL context, a GlRenderer, and small helpers to look at the pixels.
#pragma once

#include "support/LogCapture.h"
#include "backends/gl/GlRenderer.h"
#include "backends/sdl/SdlWindow.h"
#include "platform/Log.h"

#include <glm/gtc/type_precision.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lb::test {

/// Collects log lines while alive (for "one clear log line" checks).
/// Top-down RGBA8 pixels of a frame with helpers.
struct Image {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  glm::u8vec4 At(int x, int y) const;
  /// Pixels within the rectangle whose colour differs from `background` by more than `tolerance`.
  int CountDiffering(glm::ivec4 rect, glm::u8vec4 background, int tolerance = 24) const;
  /// Number of distinct colours (capped at 64).
  int DistinctColours() const;
};

class GlTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  /// The latest frame of the screen.
  Image Screen();
  /// Camera at the origin looking along +z (left-handed), for the small test scenes.
  CameraSetup ForwardCamera(glm::vec4 clearColour = {0.5f, 0.5f, 0.5f, 1.0f}) const;
  /// A temporary folder of this test, removed at the end.
  std::filesystem::path TempDir();

  glm::ivec2 size_{270, 480};
  std::unique_ptr<SdlWindow> window_;
  std::unique_ptr<Renderer> renderer_;  // through the interface, as the engine calls it
  std::filesystem::path temp_;
};

}  // namespace lb::test
