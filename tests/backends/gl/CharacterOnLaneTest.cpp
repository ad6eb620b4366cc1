// The picture agrees with the physics: through a run the character is drawn standing on the
// lane that carries it, its feet where the camera and the course bend put the body's feet.
// The game scene runs with real physics and is drawn by SceneRenderer and the GL renderer; the
// character is painted red and the ground green so both can be found in the pixels.
#include "GlTestSupport.h"

#include "backends/bullet/BulletPhysicsWorld.h"
#include "course/PlaneManager.h"
#include "course/PlayerController.h"
#include "course/RigidPlayerController.h"
#include "engine/SceneRenderer.h"
#include "app/AllComponents.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "platform/PhysicsComponents.h"
#include "platform/Presentation.h"
#include "platform/World.h"

#include <glm/gtc/matrix_transform.hpp>

#ifndef LB_ASSET_DIR
#define LB_ASSET_DIR "assets"
#endif

namespace lb::test {
namespace {

bool Red(glm::u8vec4 c) { return c.r > 90 && c.r > 2 * c.g && c.r > 2 * c.b; }
bool Green(glm::u8vec4 c) { return c.g > 70 && c.g > c.r * 3 / 2 && c.g > c.b * 3 / 2; }

class CharacterOnLane : public GlTest {
protected:
  CharacterOnLane() { size_ = {540, 960}; }

  void Paint(GameObject* root, const glm::vec4& colour) {
    std::vector<MeshRenderer*> renderers;
    root->GetComponentsInChildren(renderers);
    for (MeshRenderer* r : renderers) r->SetColor(colour);
  }

  /// The radius of the character's lowest drawn part (the body, round at its foot).
  static float FootRadius(const Component& player) {
    std::vector<MeshRenderer*> renderers;
    player.gameObject()->GetComponentsInChildren(renderers);
    float bottom = 1e30f, radius = 0.0f;
    for (const MeshRenderer* r : renderers) {
      const glm::mat4 m = r->transform()->localToWorldMatrix();
      const float low = (m * glm::vec4(0.0f, -r->size.y, 0.0f, 1.0f)).y;
      if (low < bottom) {
        bottom = low;
        radius = 0.5f * glm::length(glm::vec3(m[0])) * r->size.x;
      }
    }
    return radius;
  }

  /// Where a world point is drawn: the course bend as the shader applies it (lowered and moved
  /// sideways by the curvature times the squared depth ahead of "_CamPos"), then the main
  /// camera's view and projection as SceneRenderer builds them. Pixels, origin top left.
  glm::vec2 Drawn(World& world, const Camera& camera, glm::vec3 p) {
    const glm::vec4 camPos = world.GetGlobalVector("_CamPos");
    const glm::vec4 curvature = renderer_->GetGlobalVector("_Curvature", glm::vec4(0.0f));
    const float dz = p.z - camPos.z;
    p.y -= curvature.x * dz * dz;
    p.x += curvature.y * dz * dz;
    const Transform& t = *camera.transform();
    const glm::vec3 eye = t.position();
    const glm::vec3 forward = t.rotation() * glm::vec3(0, 0, 1), up = t.rotation() * glm::vec3(0, 1, 0);
    const glm::mat4 view = glm::lookAtLH(eye, eye + forward, up);
    const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(camera.fieldOfView), float(size_.x) / float(size_.y),
                                                 camera.nearClip, camera.farClip);
    const glm::vec4 clip = proj * view * glm::vec4(p, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * float(size_.x), (0.5f - ndc.y * 0.5f) * float(size_.y)};
  }
};

TEST_F(CharacterOnLane, TheCharacterIsDrawnStandingOnItsLaneThroughARun) {
  lb::app::RegisterAllComponents();
  WorldConfig config;
  config.assetRoots = {LB_ASSET_DIR};
  World world(config);
  world.physics().SetBackend(CreateBulletPhysicsWorld());
  world.SetScreenSize(size_);
  ASSERT_TRUE(world.LoadSceneNow("GameScene"));
  // A clear course, so the run goes on with no jump after the first.
  Marvolt::PlaneManager::Instance()->planeHolderTemplateList = {world.Template("seg_open")};
  SceneRenderer scene(*renderer_);
  bool draw = false;
  world.hooks().render = [&] {
    if (!draw) return;
    renderer_->BeginFrame(size_);
    scene.Render(world, size_);
    renderer_->EndFrame();
  };
  InputState input;
  auto frame = [&] {
    world.RunFrame(input, 1.0 / 30.0);
    input.BeginFrame();
  };
  frame();
  input.pointerDown = input.pointerHeld = true;
  input.pointerPosition = glm::vec2(size_) * 0.5f;
  frame();
  input.pointerUp = true;
  input.pointerHeld = false;
  frame();
  Marvolt::GameManager& gm = *Marvolt::GameManager::Instance();
  ASSERT_EQ(gm.gameState(), Marvolt::GameState::Playing);
  const Camera* camera = world.FindWithTag("MainCamera")->GetComponent<Camera>();
  ASSERT_NE(camera, nullptr);
  auto* player = gm.playerController->GetComponent<Marvolt::RigidPlayerController>();

  // Moments on the design-time segment (the wide one), then along the spawned lanes.
  for (double at : {2.5, 6.0, 9.5, 12.0, 16.0, 20.0}) {
    SCOPED_TRACE("at " + std::to_string(at) + " s");
    while (world.time().time < at + 0.1) frame();
    ASSERT_EQ(gm.gameState(), Marvolt::GameState::Playing);
    player->CheckOnGround();
    ASSERT_TRUE(player->onGround);
    for (Transform* seg : Marvolt::PlaneManager::Instance()->transform()->children())
      Paint(seg->gameObject(), {0, 1, 0, 1});
    Paint(gm.originalPlane.Get(), {0, 1, 0, 1});
    Paint(gm.playerController->transform()->parent()->gameObject(), {1, 0, 0, 1});
    draw = true;
    frame();
    draw = false;
    const Image image = Screen();

    // The drawn feet: the lowest row of the character's pixels, at their middle.
    int feetY = -1, left = 0, right = 0;
    for (int y = image.height - 1; y >= 0 && feetY < 0; --y)
      for (int x = 0; x < image.width; ++x)
        if (Red(image.At(x, y))) {
          if (feetY < 0) left = x;
          feetY = y;
          right = x;
        }
    ASSERT_GE(feetY, 0) << "the character is not in the picture";
    const int feetX = (left + right) / 2;

    // The body's feet (the bottom of its capsule), through the bend and the camera.
    const glm::vec3 body = gm.playerController->transform()->position();
    // Seen from above and behind, the lowest drawn point of the round foot is its silhouette:
    // the centre of the foot's sphere, lowered by its radius as drawn at that distance.
    const float radius = FootRadius(*gm.playerController);
    const glm::vec3 foot(body.x, body.y - 3.0f + radius, body.z);
    const glm::vec3 toFoot = foot - camera->transform()->position();
    const float distance = glm::dot(toFoot, camera->transform()->rotation() * glm::vec3(0, 0, 1));
    const float pixels = radius * 0.5f * float(size_.y) /
                         (distance * std::tan(glm::radians(camera->fieldOfView) * 0.5f));
    const glm::vec2 expected = Drawn(world, *camera, foot) + glm::vec2(0.0f, pixels);
    // The silhouette is worked out for a sphere; the drawn body is about 130 px wide, so a tenth
    // of that is still far below a character floating beside its lane.
    EXPECT_NEAR(feetX, expected.x, 12.0f) << "body at x " << body.x << " z " << body.z;
    EXPECT_NEAR(feetY, expected.y, 12.0f) << "body at x " << body.x << " z " << body.z;

    // Standing on the lane: ground right under the feet, and beside them on both sides.
    EXPECT_TRUE(Green(image.At(feetX, std::min(feetY + 3, image.height - 1)))) << "at " << feetX << "," << feetY;
    bool groundLeft = false, groundRight = false;
    for (int dx = 1; dx < 60; ++dx) {
      groundLeft = groundLeft || Green(image.At(std::max(feetX - dx, 0), feetY));
      groundRight = groundRight || Green(image.At(std::min(feetX + dx, image.width - 1), feetY));
    }
    EXPECT_TRUE(groundLeft && groundRight) << "feet at " << feetX << "," << feetY;
    if (HasFailure()) {
      const auto path = std::filesystem::temp_directory_path() / ("lanebeat-lane-" + std::to_string(int(at)) + "s.png");
      renderer_->WritePng(path);
      std::printf("picture kept at %s\n", path.string().c_str());
    }
  }
  world.hooks() = {};
}

}  // namespace
}  // namespace lb::test
