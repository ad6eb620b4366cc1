// SceneRenderer against a counting renderer: camera order and clears, culling masks (the
// carousel's own layer), live lists following activation, unknown names logged once, matrices
// and per-instance colours, globals and the scene's light, left-handed views.
#include "support/LogCapture.h"
#include "CountingRenderer.h"
#include "engine/SceneRenderer.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Presentation.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace lb;
using lbtest::CountingRenderer;

namespace {

constexpr int kGround = 8;
constexpr int kCarousel = 13;

using LogLines = lb::test::LogCapture;

class SceneRendererTest : public ::testing::Test {
protected:
  Camera* AddCamera(const std::string& name, int depth, glm::vec4 background, bool clearColor = true) {
    GameObject* o = world.CreateGameObject(name);
    auto* c = o->AddComponent<Camera>();
    c->depth = depth;
    c->backgroundColor = background;
    c->clearColor = clearColor;
    return c;
  }
  MeshRenderer* AddMesh(const std::string& name, int layer, glm::vec4 color, Transform* parent = nullptr) {
    GameObject* o = world.CreateGameObject(name, parent);
    o->SetLayer(layer);
    auto* r = o->AddComponent<MeshRenderer>();
    r->color = color;
    return r;
  }
  void Draw() {
    renderer.BeginFrame(size);
    scene.Render(world, size);
    renderer.EndFrame();
  }
  /// Colours submitted to camera `i`, in any order (the live lists keep none).
  std::multiset<std::tuple<float, float, float>> Colours(std::size_t i) const {
    std::multiset<std::tuple<float, float, float>> out;
    for (const auto& s : renderer.cameras.at(i).submissions) out.insert({s.color.r, s.color.g, s.color.b});
    return out;
  }

  World world;
  CountingRenderer renderer;
  SceneRenderer scene{renderer};
  glm::ivec2 size{540, 960};
};

TEST_F(SceneRendererTest, CamerasDrawInRisingDepthEachClearingAsItsFlagSays) {
  AddCamera("Overlay", 5, {0, 0, 1, 1}, false);
  AddCamera("Main", -1, {1, 0, 0, 1});
  AddCamera("Middle", 1, {0, 1, 0, 1}, false);
  Draw();
  ASSERT_EQ(renderer.cameras.size(), 3u);
  EXPECT_EQ(renderer.cameras[0].setup.clearColor, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(renderer.cameras[0].setup.clear, CameraClear::ColorAndDepth);
  EXPECT_EQ(renderer.cameras[1].setup.clearColor, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(renderer.cameras[1].setup.clear, CameraClear::DepthOnly);
  EXPECT_EQ(renderer.cameras[2].setup.clearColor, glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(scene.counts().cameras, 3);
}

TEST_F(SceneRendererTest, EachCameraDrawsOnlyTheLayersOfItsMask) {
  // As in the game scene: the main camera leaves the carousel's layer out; the carousel camera
  // sees its layer and Default (the characters' parts), not the course.
  Camera* main = AddCamera("Main", 0, {0, 0, 0, 1});
  main->cullingMask.value = ~(1u << kCarousel);
  Camera* carousel = AddCamera("Carousel", 1, {0, 0, 0, 1}, false);
  carousel->cullingMask.value = (1u << kCarousel) | 1u;
  AddMesh("Ground", kGround, {1, 0, 0, 1});
  MeshRenderer* copy = AddMesh("Copy", kCarousel, {0, 1, 0, 1});
  AddMesh("Body", 0, {0, 0, 1, 1}, copy->transform());
  Draw();
  ASSERT_EQ(renderer.cameras.size(), 2u);
  EXPECT_EQ(Colours(0), (std::multiset<std::tuple<float, float, float>>{{1, 0, 0}, {0, 0, 1}}));
  EXPECT_EQ(Colours(1), (std::multiset<std::tuple<float, float, float>>{{0, 1, 0}, {0, 0, 1}}));
}

TEST_F(SceneRendererTest, OnlyLiveRenderersAreSubmittedAsActivationChanges) {
  AddCamera("Main", 0, {0, 0, 0, 1});
  MeshRenderer* a = AddMesh("A", 0, {1, 0, 0, 1});
  MeshRenderer* b = AddMesh("B", 0, {0, 1, 0, 1});
  MeshRenderer* child = AddMesh("Child", 0, {0, 0, 1, 1}, a->transform());
  struct Step {
    const char* what;
    std::function<void()> change;
    std::multiset<std::tuple<float, float, float>> expected;
  };
  const Step steps[] = {
      {"all live", [] {}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"parent inactive hides its child", [&] { a->gameObject()->SetActive(false); }, {{0, 1, 0}}},
      {"renderer disabled", [&] { b->SetEnabled(false); }, {}},
      {"parent back", [&] { a->gameObject()->SetActive(true); }, {{1, 0, 0}, {0, 0, 1}}},
      {"child destroyed", [&] { world.DestroyImmediate(child->gameObject()); }, {{1, 0, 0}}},
      {"renderer enabled again", [&] { b->SetEnabled(true); }, {{1, 0, 0}, {0, 1, 0}}},
  };
  for (const Step& s : steps) {
    s.change();
    Draw();
    EXPECT_EQ(Colours(0), s.expected) << s.what;
  }
  EXPECT_EQ(LiveRenderables::Of(world).meshRenderers().size(), 2u);
}

TEST_F(SceneRendererTest, UnknownNamesAreLoggedOnceEachAndNotDrawn) {
  AddCamera("Main", 0, {0, 0, 0, 1});
  LogLines log;
  for (const char* name : {"A", "B"}) {
    MeshRenderer* r = AddMesh(name, 0, {1, 1, 1, 1});
    r->mesh = "teapot";
  }
  MeshRenderer* odd = AddMesh("C", 0, {1, 1, 1, 1});
  odd->material = "chrome";
  AddMesh("Good", 0, {0.5f, 0.5f, 0.5f, 1});
  Draw();
  Draw();
  EXPECT_EQ(log.Count("teapot"), 1);
  EXPECT_EQ(log.Count("chrome"), 1);
  ASSERT_EQ(renderer.cameras[0].submissions.size(), 1u);
  EXPECT_EQ(renderer.cameras[0].submissions[0].color, glm::vec4(0.5f, 0.5f, 0.5f, 1));
}

TEST_F(SceneRendererTest, SubmitsWorldMatrixTimesSizeWithTheRendererColourTintAndKind) {
  AddCamera("Main", 0, {0, 0, 0, 1});
  GameObject* segment = world.CreateGameObject("Segment");
  segment->transform()->SetLocalPosition({0, 0, 500});
  segment->transform()->SetLocalEulerAngles({0, 90, 0});
  segment->transform()->SetLocalScale({2, 2, 2});
  MeshRenderer* wall = AddMesh("Wall", 12, {0.2f, 0.9f, 1.0f, 0.5f}, segment->transform());
  wall->transform()->SetLocalPosition({10, 200, 0});
  wall->transform()->SetLocalScale({40, 6, 8});
  wall->size = {1, 2, 3};
  wall->mesh = "coin";
  wall->material = "course";
  Draw();
  ASSERT_EQ(renderer.cameras[0].submissions.size(), 1u);
  const auto& s = renderer.cameras[0].submissions[0];
  const glm::mat4 expected = wall->transform()->localToWorldMatrix() * glm::scale(glm::mat4(1.0f), {1, 2, 3});
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(s.world[c][r], expected[c][r], 1e-3f) << c << "," << r;
  EXPECT_EQ(s.color, glm::vec4(0.2f, 0.9f, 1.0f, 0.5f));
  EXPECT_EQ(renderer.meshKinds.at(std::size_t(s.mesh) - 1), BuiltinMesh::Coin);
  EXPECT_EQ(renderer.ShadingOf(s.material), Shading::Course);
  // A tint multiplies the colour and never changes its alpha (a black, clear lock tint
  // darkens a character, it does not hide it).
  wall->SetTint({0.5f, 0.0f, 1.0f, 0.0f});
  Draw();
  EXPECT_EQ(renderer.cameras[0].submissions[0].color, glm::vec4(0.1f, 0.0f, 1.0f, 0.5f));
  // Resources are made once, not per frame.
  EXPECT_EQ(renderer.meshKinds.size(), 6u);
  EXPECT_EQ(renderer.materialKinds.size(), 3u);
}

TEST_F(SceneRendererTest, ForwardsGlobalVectorsAndTheSceneLightThenFallsBackToTheDefault) {
  AddCamera("Main", 0, {0, 0, 0, 1});
  world.SetGlobalVector("_CamPos", {1, 2, 3, 0});
  world.SetGlobalVector("_FogColor", {0.1f, 0.2f, 0.3f, 1});
  GameObject* sun = world.CreateGameObject("Sun");
  sun->transform()->SetLocalEulerAngles({90, 0, 0});  // forward (+z) pitched down to -y
  auto* light = sun->AddComponent<Light>();
  light->color = {1, 0.5f, 0.25f};
  light->intensity = 2;
  light->ambient = {0.1f, 0.1f, 0.1f};
  Draw();
  EXPECT_EQ(renderer.globals.at("_CamPos"), glm::vec4(1, 2, 3, 0));
  EXPECT_EQ(renderer.globals.at("_FogColor"), glm::vec4(0.1f, 0.2f, 0.3f, 1));
  EXPECT_NEAR(renderer.light.direction.y, -1.0f, 1e-5f);
  EXPECT_EQ(renderer.light.color, glm::vec3(1, 0.5f, 0.25f));
  EXPECT_EQ(renderer.light.intensity, 2.0f);
  EXPECT_EQ(renderer.light.ambient, glm::vec3(0.1f));
  sun->SetActive(false);
  Draw();
  EXPECT_EQ(renderer.light.direction, DirectionalLight{}.direction);
  EXPECT_EQ(renderer.light.intensity, DirectionalLight{}.intensity);
}

// Where a world point lands in normalised device coordinates for a frame's camera.
glm::vec3 Ndc(const CameraSetup& c, glm::vec3 p) {
  glm::vec4 clip = c.projection * c.view * glm::vec4(p, 1.0f);
  EXPECT_GT(clip.w, 0.0f) << "behind the camera";
  return glm::vec3(clip) / clip.w;
}

TEST_F(SceneRendererTest, ViewsAreLeftHandedAlongTheObjectsForward) {
  Camera* cam = AddCamera("Main", 0, {0, 0, 0, 1});
  cam->transform()->SetLocalPosition({0, 0, -10});
  cam->fieldOfView = 90;
  Draw();
  const CameraSetup& ahead = renderer.cameras[0].setup;
  EXPECT_NEAR(Ndc(ahead, {0, 0, 0}).x, 0.0f, 1e-5f);
  EXPECT_GT(Ndc(ahead, {1, 0, 0}).x, 0.0f);  // +x is on the right
  EXPECT_GT(Ndc(ahead, {0, 1, 0}).y, 0.0f);  // +y is up
  // Vertical fov of 90 degrees: a point at 45 degrees up meets the top edge.
  EXPECT_NEAR(Ndc(ahead, {0, 10, 0}).y, 1.0f, 1e-4f);
  EXPECT_LT(Ndc(ahead, {0, 0, 0}).z, Ndc(ahead, {0, 0, 50}).z);  // nearer is smaller depth

  // Turned round (as the carousel camera is), +x of the world shows on the left.
  cam->transform()->SetLocalPosition({0, 0, 10});
  cam->transform()->SetLocalEulerAngles({0, 180, 0});
  cam->orthographic = true;
  cam->orthographicSize = 4;
  Draw();
  const CameraSetup& back = renderer.cameras[0].setup;
  EXPECT_LT(Ndc(back, {1, 0, 0}).x, 0.0f);
  EXPECT_NEAR(Ndc(back, {0, 4, 0}).y, 1.0f, 1e-5f);  // orthographicSize is half the height
  EXPECT_NEAR(Ndc(back, {0, 4, 0}).x, 0.0f, 1e-5f);
  EXPECT_NEAR(Ndc(back, {-4.0f * 540.0f / 960.0f, 0, 0}).x, 1.0f, 1e-5f);  // aspect from the drawable
}

}  // namespace
