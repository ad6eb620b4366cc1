// The sky a camera paints when "_SkyHorizon" is set: its clear colour overhead, the horizon
// colour low down, behind the geometry; and the frame's black clear when the first camera does
// not cover the whole screen.
#include "GlTestSupport.h"

#include <glm/ext/matrix_transform.hpp>

namespace lb::test {
namespace {

int Distance(glm::u8vec4 a, glm::vec3 b) {
  const glm::ivec3 d = glm::abs(glm::ivec3(a) - glm::ivec3(b * 255.0f));
  return d.r + d.g + d.b;
}

TEST_F(GlTest, SkyFadesFromHorizonToClearColourBehindTheGeometry) {
  const glm::vec3 top(0.05f, 0.05f, 0.3f), horizon(0.9f, 0.4f, 0.6f);
  renderer_->SetGlobalVector("_SkyHorizon", glm::vec4(horizon, 1.0f));
  renderer_->SetGlobalVector("_Curvature", glm::vec4(0.0f));
  MeshId box = renderer_->CreateBuiltinMesh(BuiltinMesh::Box);
  MaterialId unlit = renderer_->CreateMaterial(Shading::Unlit);
  renderer_->BeginFrame(size_);
  CameraSetup camera = ForwardCamera(glm::vec4(top, 1.0f));
  // Looking up a little, so the top of the view is well above the horizon.
  camera.view = glm::lookAtLH(glm::vec3(0.0f), glm::vec3(0.0f, 0.5f, 1.0f), glm::vec3(0, 1, 0));
  renderer_->SetCamera(camera);
  renderer_->Submit(box, unlit, glm::scale(glm::translate(glm::mat4(1.0f), {0, 10, 20}), glm::vec3(2.0f)),
                    {0, 1, 0, 1});
  renderer_->EndFrame();
  const Image img = Screen();
  EXPECT_LT(Distance(img.At(size_.x / 2, 0), top), Distance(img.At(size_.x / 2, 0), horizon));
  EXPECT_LT(Distance(img.At(4, size_.y - 1), horizon), 40);
  EXPECT_EQ(img.At(size_.x / 2, size_.y / 2), glm::u8vec4(0, 255, 0, 255));  // the box, not the sky
  EXPECT_EQ(renderer_->Stats().batches3d, 1);
}

TEST_F(GlTest, ScreenLeftUncoveredByTheFirstCameraIsBlack) {
  for (const glm::vec4 viewport : {glm::vec4(0, 0, 1, 1), glm::vec4(0, 0, 0.5f, 1)}) {
    renderer_->BeginFrame(size_);
    CameraSetup camera = ForwardCamera({1, 1, 1, 1});
    camera.viewport = viewport;
    renderer_->SetCamera(camera);
    renderer_->EndFrame();
  }
  const Image img = Screen();
  EXPECT_EQ(img.At(2, size_.y / 2), glm::u8vec4(255, 255, 255, 255));
  EXPECT_EQ(img.At(size_.x - 3, size_.y / 2), glm::u8vec4(0, 0, 0, 255)) << "not the previous frame's white";
}

}  // namespace
}  // namespace lb::test
