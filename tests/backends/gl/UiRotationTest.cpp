// Turned 2D quads: the batcher turns the corners about the rectangle's centre and leaves the
// shader's local coordinates unturned; on a real context the pixels follow the turned shape.
#include "GlTestSupport.h"

#include "backends/gl/UiBatcher.h"

namespace lb::test {
namespace {

TEST(UiBatcherRotation, TurnsCornersCounterClockwiseAboutTheCentre) {
  UiBatcher b;
  b.Rect({100, 100}, {40, 20}, RectStyle{}, 90.0f);
  b.Image(3, {100, 100}, {40, 20}, glm::vec4(1.0f), 0.0f, glm::vec4(0, 0, 1, 1), 90.0f);
  ASSERT_EQ(b.QuadCount(), 2);
  const auto& v = b.Vertices();
  for (int q = 0; q < 2; ++q) {
    // The centre (120, 110) stays; the top-left corner (-20, -10 from it) turns a quarter
    // counter-clockwise on screen, to (-10, +20): down-left, as pixels run y down.
    const UiVertex& topLeft = v[size_t(q) * 4];
    EXPECT_NEAR(topLeft.pos.x, 110.0f, 1e-4f);
    EXPECT_NEAR(topLeft.pos.y, 130.0f, 1e-4f);
    EXPECT_EQ(topLeft.local, glm::vec2(-20, -10)) << "the rounded-corner field keeps its own frame";
    const UiVertex& topRight = v[size_t(q) * 4 + 1];
    EXPECT_NEAR(topRight.pos.x, 110.0f, 1e-4f);
    EXPECT_NEAR(topRight.pos.y, 90.0f, 1e-4f);
  }
  b.Clear();
  b.Rect({0, 0}, {10, 10}, RectStyle{});
  EXPECT_EQ(b.Vertices()[2].pos, glm::vec2(10, 10)) << "no turn by default";
}

TEST_F(GlTest, ATurnedRectangleLightsItsTurnedShape) {
  renderer_->BeginFrame(size_);
  renderer_->DrawRect({85, 230}, {100, 20}, RectStyle{{0, 1, 0, 1}}, 90.0f);
  renderer_->EndFrame();
  Image img = Screen();
  const glm::u8vec4 green(0, 255, 0, 255), black(0, 0, 0, 255);
  EXPECT_EQ(img.At(135, 240), green) << "centre";
  EXPECT_EQ(img.At(135, 195), green) << "along the turned length";
  EXPECT_EQ(img.At(135, 285), green);
  EXPECT_EQ(img.At(95, 240), black) << "where the unturned rectangle would be";
  EXPECT_EQ(img.At(175, 240), black);
}

}  // namespace
}  // namespace lb::test
