// The engine hands Bullet only what changed since the last sync; these check that a query still
// sees every kind of change made since the one before: a parent moved, a scale, a turn, a layer,
// a collider switched off and on, and that queries with nothing changed agree with each other.
#include "backends/bullet/BulletPhysicsWorld.h"
#include "platform/PhysicsComponents.h"
#include "platform/World.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace {

using namespace lb;

constexpr uint32_t kAll = 0xFFFFFFFFu;

class PhysicsSync : public ::testing::Test {
protected:
  void SetUp() override { world.physics().SetBackend(CreateBulletPhysicsWorld()); }
  /// The distance a ray straight down from y = 50 at (x, z) travels to a collider, or -1.
  float Down(float x, float z, uint32_t mask = kAll) {
    auto hit = world.physics().Raycast({x, 50.0f, z}, {0.0f, -1.0f, 0.0f}, 100.0f, LayerMask{mask},
                                       QueryTriggers::Collide);
    return hit ? hit->distance : -1.0f;
  }
  World world;
};

TEST_F(PhysicsSync, QueriesSeeEveryChangeMadeSinceTheLastQuery) {
  GameObject* holder = world.CreateGameObject("Holder");
  GameObject* box = world.CreateGameObject("Box", holder->transform());
  box->transform()->SetLocalPosition({0.0f, 0.0f, 5.0f});
  BoxCollider* collider = box->AddComponent<BoxCollider>();
  EXPECT_NEAR(Down(0, 5), 49.5f, 1e-3f);
  EXPECT_NEAR(Down(0, 5), 49.5f, 1e-3f);  // nothing changed: the same answer

  holder->transform()->SetPosition({10.0f, 0.0f, 0.0f});  // only the parent moves
  EXPECT_FLOAT_EQ(Down(0, 5), -1.0f);
  EXPECT_NEAR(Down(10, 5), 49.5f, 1e-3f);

  holder->transform()->SetLocalScale({1.0f, 4.0f, 1.0f});  // a new size from above
  EXPECT_NEAR(Down(10, 5), 48.0f, 1e-3f);

  // A quarter turn of the parent swings the child from +z to +x of it.
  holder->transform()->SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  EXPECT_FLOAT_EQ(Down(10, 5), -1.0f);
  EXPECT_NEAR(Down(15, 0), 48.0f, 1e-3f);

  box->SetLayer(3);
  EXPECT_FLOAT_EQ(Down(15, 0, ~(1u << 3)), -1.0f);
  EXPECT_NEAR(Down(15, 0, 1u << 3), 48.0f, 1e-3f);

  collider->SetEnabled(false);
  EXPECT_FLOAT_EQ(Down(15, 0), -1.0f);
  collider->SetEnabled(true);
  EXPECT_NEAR(Down(15, 0), 48.0f, 1e-3f);
}

TEST_F(PhysicsSync, AStepCarriesABodyAndTheNextQueryFindsIt) {
  GameObject* ball = world.CreateGameObject("Ball");
  ball->transform()->SetPosition({0.0f, 0.0f, 0.0f});
  ball->AddComponent<SphereCollider>();
  Rigidbody* body = ball->AddComponent<Rigidbody>();
  body->SetUseGravity(false);
  EXPECT_NEAR(Down(0, 0), 49.5f, 1e-3f);
  body->SetVelocity({0.0f, 0.0f, 10.0f});
  for (int i = 0; i < 50; ++i) world.RunFrame({}, 0.02);
  EXPECT_FLOAT_EQ(Down(0, 0), -1.0f);
  const float z = ball->transform()->position().z;
  EXPECT_GT(z, 5.0f);
  EXPECT_NEAR(Down(0, z), 49.5f, 1e-2f);
}

// Colliders come and go all through a run (segments, coins, walls that change size with the
// music): what is known about one must go with it, or the lookup grows for as long as the game runs.
TEST_F(PhysicsSync, RemovedAndRebuiltCollidersLeaveNothingBehindInTheLookup) {
  GameObject* ground = world.CreateGameObject("Ground");
  ground->AddComponent<BoxCollider>();
  Down(0, 0);
  const std::size_t baseline = world.physics().KnownColliderIds();
  for (int round = 0; round < 3; ++round) {
    std::vector<GameObject*> made;
    for (int i = 0; i < 20; ++i) {
      GameObject* o = world.CreateGameObject("Piece");
      o->transform()->SetPosition({float(i) * 3.0f, 0.0f, 10.0f});
      o->AddComponent<SphereCollider>();
      if (i % 4 == 0) o->AddComponent<Rigidbody>()->SetUseGravity(false);
      made.push_back(o);
    }
    Down(0, 10);
    EXPECT_EQ(world.physics().KnownColliderIds(), baseline + 20);
    // New sizes build new shapes; a collider switched off and on, a body taken away.
    for (int step = 1; step <= 5; ++step) {
      for (GameObject* o : made) o->transform()->SetLocalScale(glm::vec3(1.0f + 0.1f * float(step)));
      Down(0, 10);
    }
    made[1]->GetComponent<SphereCollider>()->SetEnabled(false);
    made[1]->GetComponent<SphereCollider>()->SetEnabled(true);
    world.DestroyImmediate(made[0]->GetComponent<Rigidbody>());
    Down(0, 10);
    EXPECT_EQ(world.physics().KnownColliderIds(), baseline + 20) << "round " << round;
    for (GameObject* o : made) world.Destroy(o);
    world.RunFrame({}, 0.02);
    Down(0, 10);
    EXPECT_EQ(world.physics().KnownColliderIds(), baseline) << "round " << round;
  }
}

// A coin grows in from scale zero; on a frame that took no time (the frame a pause ends) it is
// still at zero when the physics sees it. That is no broken collider: it waits, unwarned and
// untouchable, until it has a size.
TEST_F(PhysicsSync, AColliderScaledToNothingWaitsSilentlyUntilItHasASize) {
  lb::test::LogCapture log;
  GameObject* coin = world.CreateGameObject("Coin");
  coin->transform()->SetLocalScale(glm::vec3(0.0f));
  coin->AddComponent<SphereCollider>();
  EXPECT_FLOAT_EQ(Down(0, 0), -1.0f);
  coin->transform()->SetLocalScale(glm::vec3(2.0f));
  EXPECT_NEAR(Down(0, 0), 49.0f, 1e-3f);
  coin->transform()->SetLocalScale({1.0f, 0.0f, 1.0f});
  EXPECT_FLOAT_EQ(Down(0, 0), -1.0f);
  coin->transform()->SetLocalScale(glm::vec3(1.0f));
  EXPECT_NEAR(Down(0, 0), 49.5f, 1e-3f);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0) << (log.lines.empty() ? "" : log.lines.front());
  EXPECT_EQ(world.physics().KnownColliderIds(), 1u);
}

}  // namespace
