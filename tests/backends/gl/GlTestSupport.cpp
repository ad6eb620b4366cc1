// GlTest fixture and pixel helpers.
#include "GlTestSupport.h"

#include "LeakHooks.h"
#include "XvfbDisplay.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <set>
#include <unistd.h>

namespace lb::test {

// The fixture gives each test its own hidden window and renderer, and hands the drawn frame over
// as an Image to be examined on the CPU. SetUp goes from display to window to renderer, each
// needing the one before, and TearDown goes back the other way. Pixels are stored row by row, four
// bytes each, and coordinates must lie inside the image.
glm::u8vec4 Image::At(int x, int y) const {
  const uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

int Image::CountDiffering(glm::ivec4 rect, glm::u8vec4 background, int tolerance) const {
  int count = 0;
  // The rectangle is x, y, width, height, so z and w are sizes, not corners.
  for (int y = rect.y; y < rect.y + rect.w; ++y) {
    for (int x = rect.x; x < rect.x + rect.z; ++x) {
      glm::ivec4 d = glm::abs(glm::ivec4(At(x, y)) - glm::ivec4(background));
      // The differences of red, green and blue are summed and alpha is ignored: 8 in each makes
      // 24, which a tolerance of 24 still accepts.
      if (d.r + d.g + d.b > tolerance) ++count;
    }
  }
  return count;
}

int Image::DistinctColours() const {
  std::set<uint32_t> seen;
  for (size_t i = 0; i + 3 < rgba.size() && seen.size() < 64; i += 4)
    seen.insert(uint32_t(rgba[i]) | uint32_t(rgba[i + 1]) << 8 | uint32_t(rgba[i + 2]) << 16);
  return int(seen.size());
}

void GlTest::SetUp() {
  std::string why;
  if (!EnsureDisplay(why)) GTEST_SKIP() << "no X display for the GL tests: " << why;
  WindowConfig config;
  config.width = size_.x;
  config.height = size_.y;
  config.hidden = true;
  config.vsync = false;
  window_ = OpenTestWindow(config);
  ASSERT_TRUE(window_) << "no OpenGL 3.3 core window on this display";
  renderer_ = GlRenderer::Create();
  ASSERT_TRUE(renderer_);
}

void GlTest::TearDown() {
  renderer_.reset();
  // TearDown also runs after a skipped or failed SetUp, when there may be no window. The renderer
  // goes first because its GL objects need the window's context.
  if (window_) CheckLeaksNow();
  window_.reset();
  if (!temp_.empty()) std::filesystem::remove_all(temp_);
}

Image GlTest::Screen() {
  Image image;
  EXPECT_TRUE(renderer_->ReadPixels(image.rgba, image.width, image.height));
  return image;
}

CameraSetup GlTest::ForwardCamera(glm::vec4 clearColour) const {
  CameraSetup c;
  c.view = glm::lookAtLH(glm::vec3(0.0f), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0));
  c.projection = glm::perspectiveLH_NO(glm::radians(60.0f), float(size_.x) / float(size_.y), 0.1f, 1000.0f);
  c.clearColor = clearColour;
  return c;
}

std::filesystem::path GlTest::TempDir() {
  // Made on first use and then reused; the process id keeps parallel runs of one test apart.
  if (temp_.empty()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->name()) + "_" + std::to_string(getpid());
    for (char& c : name)
      if (c == '/') c = '_';  // parameterised tests are named "Case/0"
    temp_ = std::filesystem::temp_directory_path() / ("lb_gl_" + name);
    std::filesystem::create_directories(temp_);
  }
  return temp_;
}

}  // namespace lb::test
