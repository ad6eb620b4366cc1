// How a finished frame reaches the window: kept off screen and copied, drawn straight into the
// window, and with the 3D part drawn at a lower render scale under a full-resolution 2D layer.
#include "GlTestSupport.h"

#include <glm/ext/matrix_transform.hpp>

namespace lb::test {
namespace {

class PresentTest : public GlTest {
protected:
  // A red box in the middle on the grey clear, and a green 2D bar with a hard edge at x = 61.
  void DrawScene() {
    if (!box_) {
      box_ = renderer_->CreateBuiltinMesh(BuiltinMesh::Box);
      red_ = renderer_->CreateMaterial(Shading::Unlit);
      renderer_->SetMaterialVector(red_, "_Color", {1, 0, 0, 1});
    }
    renderer_->BeginFrame(size_);
    renderer_->SetCamera(ForwardCamera());
    renderer_->Submit(box_, red_, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 6)));
    renderer_->DrawRect({11, 20}, {50, 30}, RectStyle{{0, 1, 0, 1}});
    renderer_->EndFrame();
  }
  // Columns of the middle row that are mostly red: where the box is.
  static glm::ivec2 RedSpan(const Image& image) {
    glm::ivec2 span(-1, -1);
    for (int x = 0; x < image.width; ++x) {
      const glm::u8vec4 c = image.At(x, image.height / 2);
      if (c.r > 200 && c.g < 60) span = {span.x < 0 ? x : span.x, x};
    }
    return span;
  }
  MeshId box_ = 0;
  MaterialId red_ = 0;
};

TEST_F(PresentTest, StraightToTheWindowShowsTheSameFrameAsTheKeptCopy) {
  DrawScene();
  const Image kept = Screen();
  renderer_->SetKeepFrames(false);
  // Twice, so the second frame lands in a back buffer that held an older one.
  for (int i = 0; i < 2; ++i) {
    DrawScene();
    window_->SwapBuffers();
  }
  DrawScene();
  const Image shown = Screen();  // before the swap, as the game's end-of-frame reads are
  ASSERT_EQ(shown.width, kept.width);
  ASSERT_EQ(shown.height, kept.height);
  int differing = 0;
  for (size_t i = 0; i < kept.rgba.size(); ++i) differing += std::abs(int(kept.rgba[i]) - int(shown.rgba[i])) > 2;
  EXPECT_EQ(differing, 0) << "the window's frame differs from the off-screen one";
  // Back to kept frames: the copy is exact again without a swap.
  renderer_->SetKeepFrames(true);
  DrawScene();
  EXPECT_EQ(Screen().rgba, kept.rgba);
}

TEST_F(PresentTest, ARenderScaleShrinksOnlyThe3DPicture) {
  DrawScene();
  const Image full = Screen();
  for (float scale : {0.5f, 0.25f}) {
    SCOPED_TRACE(scale);
    renderer_->SetRenderScale(scale);
    DrawScene();
    const Image scaled = Screen();
    ASSERT_EQ(scaled.width, full.width) << "the frame keeps the window's size";
    // The box is where it was (within the coarser pixels) and the 2D bar is pixel for pixel
    // the same, hard edge and all: the interface is not scaled.
    const glm::ivec2 a = RedSpan(full), b = RedSpan(scaled);
    ASSERT_GE(a.x, 0);
    EXPECT_NEAR(b.x, a.x, 1.0 / scale + 1);
    EXPECT_NEAR(b.y, a.y, 1.0 / scale + 1);
    EXPECT_EQ(scaled.At(60, 35), full.At(60, 35));
    EXPECT_EQ(scaled.At(61, 35), full.At(61, 35));
    EXPECT_EQ(scaled.At(11, 20), full.At(11, 20));
  }
  // Out-of-range scales are clamped, NaN means full resolution.
  renderer_->SetRenderScale(std::numeric_limits<float>::quiet_NaN());
  DrawScene();
  EXPECT_EQ(Screen().rgba, full.rgba);
}

}  // namespace
}  // namespace lb::test
