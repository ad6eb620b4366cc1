// The headless renderer accepts every call, hands out distinct handles and counts nothing.
#include "backends/headless/NullRenderer.h"
#include "platform/Render.h"

#include <gtest/gtest.h>

namespace lb {
namespace {

TEST(NullRenderer, AcceptsAWholeFrameAndCountsNothing) {
  NullRenderer null;
  Renderer& r = null;
  MeshId box = r.CreateBuiltinMesh(BuiltinMesh::Box);
  // One vertex with no normals and no indices is enough, because a mesh handle must come back
  // without any geometry check.
  const glm::vec3 v[] = {{0, 0, 0}};
  MeshId custom = r.CreateMesh(v, {}, {});
  MaterialId m = r.CreateMaterial(Shading::Course);
  EXPECT_NE(box, 0);
  EXPECT_NE(box, custom);
  // A mesh handle must not equal a material handle either, so handles differ across kinds and not
  // just within one.
  EXPECT_NE(custom, m);
  r.SetMaterialVector(m, "_Color", glm::vec4(1, 0, 0, 1));
  r.SetGlobalVector("_CamPos", glm::vec4(1.0f));
  r.BeginFrame({540, 960});
  r.SetCamera(CameraSetup{});
  for (int i = 0; i < 300; ++i) r.Submit(box, m, glm::mat4(1.0f));
  // Neither handle was given out above, and the call must still pass without touching the zero
  // counts checked after the frame.
  r.Submit(12345, 678, glm::mat4(1.0f), glm::vec4(1.0f));
  r.DrawRect({0, 0}, {10, 10}, RectStyle{});
  r.DrawText("SCORE", {0, 0}, TextStyle{});
  r.DrawImage(99, {0, 0}, {1, 1});
  r.EndFrame();
  RenderStats s = r.Stats();
  EXPECT_EQ(s.drawCalls, 0);
  EXPECT_EQ(s.instances, 0);
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  EXPECT_FALSE(r.ReadPixels(rgba, w, h));
  EXPECT_FALSE(r.WritePng("/nonexistent/shot.png"));
}

TEST(NullRenderer, MeasuresTextByCodePointsAndLines) {
  NullRenderer r;
  EXPECT_EQ(r.MeasureText("", 20.0f), glm::vec2(0.0f));
  glm::vec2 ab = r.MeasureText("AB", 20.0f);
  // 22 is two characters at 11 each, or 0.55 of the size of 20 per code point. Counting bytes
  // would give 44 for the accented pair below.
  EXPECT_FLOAT_EQ(ab.x, 22.0f);
  EXPECT_FLOAT_EQ(r.MeasureText("\xC3\xA9\xC3\xA9", 20.0f).x, ab.x);  // two code points, four bytes
  EXPECT_FLOAT_EQ(r.MeasureText("AB\nA", 20.0f).y, 2.0f * ab.y);
}

}  // namespace
}  // namespace lb
