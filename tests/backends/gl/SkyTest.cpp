// The sky a camera paints when "_SkyHorizon" is set: its clear colour overhead, the horizon
// colour low down, behind the geometry; and the frame's black clear when the first camera does
// not cover the whole screen.
#include "GlTestSupport.h"

#include <glm/ext/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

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

// The sky's gradient as the renderer defines it, for one view ray's elevation sine `up`.
glm::vec3 ExpectedSky(float up, float horizonUp, glm::vec3 top, glm::vec3 horizon) {
  auto smooth = [](float a, float b, float x) {
    const float t = glm::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
  };
  const float t = smooth(horizonUp - 0.03f, horizonUp + 0.55f, up);
  const float below = smooth(horizonUp - 0.02f, horizonUp - 0.45f, up);
  return glm::mix(glm::mix(horizon, top, std::sqrt(t)), top, 0.85f * below);
}

TEST_F(GlTest, SkyMatchesItsGradientAtEveryPixelAcrossTheHorizon) {
  const glm::vec3 top(0.05f, 0.05f, 0.3f), horizon(0.9f, 0.4f, 0.6f);
  renderer_->SetGlobalVector("_SkyHorizon", glm::vec4(horizon, 1.0f));
  renderer_->SetGlobalVector("_Curvature", glm::vec4(0.0f));
  // Level and turned a little sideways, so the horizon band crosses the middle of the view.
  CameraSetup camera = ForwardCamera(glm::vec4(top, 1.0f));
  camera.view = glm::lookAtLH(glm::vec3(0.0f), glm::vec3(0.3f, 0.05f, 1.0f), glm::vec3(0, 1, 0));
  renderer_->BeginFrame(size_);
  renderer_->SetCamera(camera);
  renderer_->EndFrame();
  const Image img = Screen();
  const glm::mat4 inverse = glm::inverse(camera.projection * camera.view);
  int worst = 0, worstX = 0, worstY = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const glm::vec2 p((float(x) + 0.5f) / float(img.width) * 2.0f - 1.0f,
                        1.0f - (float(y) + 0.5f) / float(img.height) * 2.0f);
      const glm::vec4 n = inverse * glm::vec4(p, -1.0f, 1.0f), f = inverse * glm::vec4(p, 1.0f, 1.0f);
      const glm::vec3 ray = glm::vec3(f) / f.w - glm::vec3(n) / n.w;
      const glm::vec3 want = ExpectedSky(glm::normalize(ray).y, 0.0f, top, horizon) * 255.0f;
      const glm::ivec3 d = glm::abs(glm::ivec3(img.At(x, y)) - glm::ivec3(want + 0.5f));
      const int m = std::max({d.r, d.g, d.b});
      if (m > worst) std::tie(worst, worstX, worstY) = std::tie(m, x, y);
    }
  }
  // A level or two of rounding and interpolation: coarse rows would band the horizon.
  EXPECT_LE(worst, 2) << "at " << worstX << "," << worstY;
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
