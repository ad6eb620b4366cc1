// DemoScene: a fixed, deterministic course (no randomness: positions come from the index).
#include "backends/gl/DemoScene.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <cmath>
#include <string>

namespace lb {

namespace {
// Draws an endless running course with a sample interface over it, as a function of time alone.
// The constructor makes the meshes and materials once; each DrawFrame then submits the course and
// draws the interface between BeginFrame and EndFrame. Nothing is carried from frame to frame, so
// the same time and drawable size give the same submissions.
constexpr float kLaneX = 6.0f;
constexpr float kSpeed = 40.0f;  // units per second along +z

// Applies the scale first, then the yaw, then the move, so a stretched mesh turns about its own
// centre and keeps its shape.
glm::mat4 Place(glm::vec3 position, glm::vec3 scale, float yawDegrees = 0.0f) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
  m = glm::rotate(m, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
  return glm::scale(m, scale);
}

// A cheap stand-in for a spectrum band: a few sines per band.
float Band(int band, float time) {
  float b = float(band);
  // The product of sine and cosine stays within -1 to 1, so the result stays within 0 to 1.
  return 0.5f + 0.5f * std::sin(time * (3.0f + b * 0.7f) + b) * std::cos(time * 1.3f + b * 0.4f);
}
}  // namespace

DemoScene::DemoScene(Renderer& renderer) : r_(renderer) {
  box_ = r_.CreateBuiltinMesh(BuiltinMesh::Box);
  capsule_ = r_.CreateBuiltinMesh(BuiltinMesh::Capsule);
  coin_ = r_.CreateBuiltinMesh(BuiltinMesh::Coin);
  sphere_ = r_.CreateBuiltinMesh(BuiltinMesh::Sphere);
  platform_ = r_.CreateMaterial(Shading::Course);
  r_.SetMaterialVector(platform_, "_Color", {0.98f, 0.42f, 0.62f, 1.0f});
  wall_ = r_.CreateMaterial(Shading::Course);
  r_.SetMaterialVector(wall_, "_Color", {0.35f, 0.85f, 0.95f, 1.0f});
  // Everything standing on the course bends with it, or it would float above the platforms.
  player_ = r_.CreateMaterial(Shading::Course);
  r_.SetMaterialVector(player_, "_Color", {1.0f, 0.85f, 0.2f, 1.0f});
  coinMaterial_ = r_.CreateMaterial(Shading::Course);
  r_.SetMaterialVector(coinMaterial_, "_Color", {1.0f, 0.78f, 0.1f, 1.0f});
  sun_ = r_.CreateMaterial(Shading::Unlit);
  r_.SetMaterialVector(sun_, "_Color", {1.0f, 0.95f, 0.75f, 1.0f});
  r_.SetLight(DirectionalLight{});
}

void DemoScene::DrawFrame(glm::ivec2 drawable, float time) {
  r_.BeginFrame(drawable);
  DrawCourse(time);
  DrawInterface(drawable, time);
  r_.EndFrame();
}

void DemoScene::DrawCourse(float time) {
  const float runZ = time * kSpeed;
  const glm::vec3 eye(0.0f, 22.0f, runZ - 38.0f);
  r_.SetGlobalVector("_CamPos", glm::vec4(eye, 0.0f));
  CameraSetup cam;
  // Left-handed like the projection below, since the run goes towards +z. The view direction drops
  // 0.28 per unit ahead, about 16 degrees down.
  cam.view = glm::lookAtLH(eye, eye + glm::vec3(0.0f, -0.28f, 1.0f), glm::vec3(0, 1, 0));
  float aspect = 9.0f / 16.0f;
  cam.projection = glm::perspectiveLH_NO(glm::radians(60.0f), aspect, 0.3f, 1000.0f);
  cam.clearColor = r_.GetGlobalVector("_FogColor", glm::vec4(0.6f, 0.8f, 0.95f, 1.0f));
  r_.SetCamera(cam);

  // Platforms: 20 per lane, 30 long with gaps, recycled as the run moves on.
  for (int i = 0; i < 40; ++i) {
    int lane = i % 2 == 0 ? -1 : 1;
    // Snapping to multiples of 36 keeps platforms still in the world while the set moves on. At
    // runZ 100 the left lane starts at 72 and the right, half a step later, at 90.
    float z = std::floor(runZ / 36.0f) * 36.0f + float(i / 2) * 36.0f + (lane > 0 ? 18.0f : 0.0f);
    r_.Submit(box_, platform_, Place({lane * kLaneX, -0.5f, z}, {9.0f, 1.0f, 30.0f}));
  }
  // Spectrum walls: 150 a side, stretched along x with their band.
  for (int i = 0; i < 300; ++i) {
    int side = i % 2 == 0 ? -1 : 1;
    int slot = i / 2;
    // Slots lie 6.67 apart, so 150 of them span about 1000 units, starting 100 behind the last
    // multiple of 500. At least some 390 units therefore remain ahead just before the row jumps
    // on.
    float z = std::floor(runZ / 500.0f) * 500.0f + float(slot) * (500.0f / 150.0f) * 2.0f - 100.0f;
    float height = 8.0f + float((slot * 37) % 25) * 3.2f;
    float stretch = 4.0f + 30.0f * Band(slot % 8, time);
    glm::vec4 tint(0.35f + 0.08f * float(slot % 5), 0.85f - 0.06f * float(slot % 7), 0.95f, 1.0f);
    // Moving the centre out by half the stretch keeps the inner edge at 50 while the wall grows
    // outwards from 4 to 34. The tint goes with each submission, so the walls can share one
    // material.
    r_.Submit(box_, wall_, Place({side * (50.0f + stretch * 0.5f), height, z}, {stretch, 2.5f, 2.5f}), tint);
  }
  // Coins above the lanes ahead, spinning.
  for (int i = 0; i < 12; ++i) {
    float z = std::floor(runZ / 12.0f) * 12.0f + 30.0f + float(i) * 12.0f;
    // Groups of four alternate lanes: coins 0 to 3 left, 4 to 7 right, 8 to 11 left. At 180
    // degrees a second a turn takes two seconds.
    r_.Submit(coin_, coinMaterial_, Place({(i / 4 % 2 ? 1 : -1) * kLaneX, 2.5f, z}, glm::vec3(2.5f), time * 180.0f));
  }
  // The player: a capsule running on the left lane, with a head.
  r_.Submit(capsule_, player_, Place({-kLaneX, 2.0f, runZ}, {2.0f, 1.5f, 2.0f}));
  r_.Submit(sphere_, player_, Place({-kLaneX, 5.0f, runZ}, glm::vec3(2.0f)));
  // A sun far ahead, unlit.
  r_.Submit(sphere_, sun_, Place(eye + glm::vec3(120.0f, 160.0f, 700.0f), glm::vec3(90.0f)));
}

void DemoScene::DrawInterface(glm::ivec2 drawable, float time) {
  // Sizes are written for a height of 960 and scaled by `u`: at 1920 the header's 90 becomes 180
  // pixels.
  const float w = float(drawable.x), h = float(drawable.y), u = h / 960.0f;
  RectStyle header{{0.1f, 0.1f, 0.2f, 0.55f}, 0.0f};
  r_.DrawRect({0, 0}, {w, 90 * u}, header);
  TextStyle score;
  score.size = 64 * u;
  score.align = TextAlign::Center;
  score.outlineWidth = 4 * u;
  score.outlineColor = {0.1f, 0.05f, 0.2f, 1.0f};
  r_.DrawText(std::to_string(int(time * 10.0f)), {w * 0.5f, 110 * u}, score);
  TextStyle small;
  small.size = 26 * u;
  small.valign = TextVAlign::Middle;
  small.shadowOffset = {2 * u, 2 * u};
  r_.DrawText("BEST 1250", {20 * u, 45 * u}, small);
  // The style is reused, so the alignment must change after BEST is drawn. The 320 then ends 15
  // units inside the right edge of its box.
  small.align = TextAlign::Right;
  r_.DrawRect(
      {
          w - 150 * u,
          25 * u,
      },
      {130 * u, 40 * u}, RectStyle{{1.0f, 0.8f, 0.15f, 1.0f}, 20 * u, 3 * u, {0.55f, 0.35f, 0.0f, 1.0f}});
  r_.DrawText("320", {w - 35 * u, 45 * u}, small);
  RectStyle button{{0.2f, 0.8f, 0.4f, 1.0f}, 36 * u, 5 * u, {1.0f, 1.0f, 1.0f, 1.0f}};
  glm::vec2 size(280 * u, 90 * u);
  r_.DrawRect({(w - size.x) * 0.5f, h * 0.72f}, size, button);
  TextStyle label;
  label.size = 46 * u;
  label.align = TextAlign::Center;
  label.valign = TextVAlign::Middle;
  label.shadowOffset = {0, 3 * u};
  r_.DrawText("PLAY", {w * 0.5f, h * 0.72f + size.y * 0.5f}, label);
}

}  // namespace lb
