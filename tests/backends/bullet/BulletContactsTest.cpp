// Contact and trigger events of the Bullet world: one Enter and one Exit per passage, both
// sides named, nothing for static pairs, the layer matrix (also per child of a compound), no
// Exit for a removed collider, a body deep inside a trigger volume, and a wall that holds back a
// body placed into it.
#include "PhysicsTestWorld.h"

namespace lb::test {
namespace {

constexpr uint64_t kTrigger = 1;
constexpr uint64_t kMover = 2;
constexpr uint64_t kGround = 3;
constexpr uint64_t kWall = 4;

// The ways something passes through a trigger volume in the game: the player moved by
// velocity or by placement, a trigger moved by placement over a kinematic platform, and a
// trigger carried by a kinematic body across a solid obstacle.
enum class Passage { BodyVelocity, BodyPlaced, StaticTriggerPlaced, KinematicTriggerPlaced };
const char* const kPassageNames[] = {"BodyVelocity", "BodyPlaced", "StaticTriggerPlaced", "KinematicTriggerPlaced"};
void PrintTo(Passage p, std::ostream* os) { *os << kPassageNames[int(p)]; }

class TriggerPassageTest : public PhysicsTest, public ::testing::WithParamInterface<Passage> {};

TEST_P(TriggerPassageTest, EntersAndExitsOnceNamingBothSides) {
  const Passage passage = GetParam();
  const BodyOptions floating{.useGravity = false};
  BodyId mover{};
  ColliderId movingTrigger{};
  if (passage == Passage::StaticTriggerPlaced) {
    // The kinematic platform has slept for a while before the trigger reaches it.
    Body(kMover, {0, 0, 10}, ColliderShape::Box({1, 1, 1}), {.isKinematic = true});
    movingTrigger = StaticBox(kTrigger, {0, 0, 0}, {1, 1, 1}, 0, true);
    StepFor(10);
  } else if (passage == Passage::KinematicTriggerPlaced) {
    StaticBox(kTrigger, {0, 0, 10}, {1, 1, 1});
    mover = Body(kMover, {0, 0, 0}, ColliderShape::Box({1, 1, 1}), {.isKinematic = true, .isTrigger = true});
  } else {
    StaticBox(kTrigger, {0, 0, 10}, {1, 1, 1}, 0, true);
    mover = Body(kMover, {0, 0, 0}, ColliderShape::Sphere(0.5f), floating);
    if (passage == Passage::BodyVelocity) world->SetLinearVelocity(mover, {0, 0, 10});
  }
  for (int i = 1; i <= 100; ++i) {
    const Pose at{{0, 0, 0.2f * i}};
    if (passage == Passage::StaticTriggerPlaced) world->SetColliderPose(movingTrigger, at);
    if (passage == Passage::BodyPlaced || passage == Passage::KinematicTriggerPlaced) world->SetBodyPose(mover, at);
    StepOnce();
  }
  EXPECT_EQ(Count(ContactKind::TriggerEnter), 1);
  EXPECT_EQ(Count(ContactKind::TriggerExit), 1);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, ContactKind::TriggerEnter);
  EXPECT_TRUE(AllBetween(kTrigger, kMover));
}

INSTANTIATE_TEST_SUITE_P(BulletContacts, TriggerPassageTest,
                         ::testing::Values(Passage::BodyVelocity, Passage::BodyPlaced, Passage::StaticTriggerPlaced,
                                           Passage::KinematicTriggerPlaced),
                         [](const auto& test) { return std::string(kPassageNames[int(test.param)]); });

using BulletContacts = PhysicsTest;

TEST_F(BulletContacts, ABodyWhollyInsideALargeTriggerOverlapsOnlyWithTheChildrenItsLayerMeets) {
  // The player inside a segment's trigger volume: overlapping for many steps, one Enter, and an
  // Exit once it has left; the matrix still decides per child of the body.
  constexpr int kVolumeLayer = 5, kSeenLayer = 6, kUnseenLayer = 7;
  world->SetLayerCollision(kVolumeLayer, kUnseenLayer, false);
  StaticBox(kTrigger, {0, 0, 20}, {10, 10, 10}, kVolumeLayer, true);
  const BodyId body = Body(kMover, {0, 0, 0}, ColliderShape::Capsule(0.5f, 2.0f),
                           {.useGravity = false, .layer = kSeenLayer});
  ColliderDef hidden;
  hidden.shape = ColliderShape::Box({0.5f, 0.5f, 0.5f});
  hidden.body = body;
  hidden.layer = kUnseenLayer;
  hidden.offset.position = {0, 2, 0};
  hidden.userId = 9;
  ASSERT_TRUE(world->CreateCollider(hidden).valid());
  for (int i = 1; i <= 40; ++i) {
    world->SetBodyPose(body, Pose{{0, 0, 1.0f * i}});
    StepOnce();
    if (i == 20) {
      // Deep inside the volume: entered once, and nothing since.
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].kind, ContactKind::TriggerEnter);
    }
  }
  EXPECT_EQ(Count(ContactKind::TriggerEnter), 1);
  EXPECT_EQ(Count(ContactKind::TriggerExit), 1);
  EXPECT_TRUE(AllBetween(kTrigger, kMover));
}

TEST_F(BulletContacts, CollisionEntersOnceWhileRestingAndExitsWhenLifted) {
  StaticBox(kGround, {0, -1, 0}, {10, 1, 10});
  const BodyId box = Body(kMover, {0, 2, 0}, ColliderShape::Box({0.5f, 0.5f, 0.5f}));
  StepFor(150);
  EXPECT_EQ(Count(ContactKind::CollisionEnter), 1);
  EXPECT_EQ(Count(ContactKind::CollisionExit), 0);
  EXPECT_NEAR(world->GetBodyPose(box).position.y, 0.5f, 0.05f);

  world->SetBodyPose(box, Pose{{0, 5, 0}});
  StepOnce();
  EXPECT_EQ(Count(ContactKind::CollisionExit), 1);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_TRUE(AllBetween(kGround, kMover));
}

TEST_F(BulletContacts, StaticPairsReportNothingEvenWhenMovedThroughEachOther) {
  StaticBox(kGround, {0, 0, 0}, {2, 2, 2});
  const ColliderId trigger = StaticBox(kTrigger, {0, 0, 0}, {1, 1, 1}, 0, true);
  const ColliderId solid = StaticBox(kWall, {0, 0, 5}, {1, 1, 1});
  for (int i = 0; i < 50; ++i) {
    world->SetColliderPose(trigger, Pose{{0, 0, 0.2f * i}});
    world->SetColliderPose(solid, Pose{{0, 0, 5.0f - 0.2f * i}});
    StepOnce();
  }
  EXPECT_TRUE(events.empty());
}

struct MatrixCase {
  const char* name;
  bool groundCollides;  // the matrix entry between the box's layer and the ground's
  bool compound;        // the box is one child of a body with a second child elsewhere
  bool fallsThrough;
  friend void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }
};

class LayerMatrixTest : public PhysicsTest, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(LayerMatrixTest, DecidesWhetherABodyLandsOnTheGround) {
  const MatrixCase& c = GetParam();
  constexpr int kBoxLayer = 8;
  constexpr int kGroundLayer = 9;
  world->SetLayerCollision(kBoxLayer, kGroundLayer, c.groundCollides);
  StaticBox(kGround, {0, -1, 0}, {2, 1, 2}, kGroundLayer);
  // Frozen rotation: the second child hangs beside the ground and would tip the body over.
  const BodyId box = Body(kMover, {0, 2, 0}, ColliderShape::Box({0.5f, 0.5f, 0.5f}),
                          {.constraints = BodyConstraints::FreezeRotation, .layer = kBoxLayer});
  if (c.compound) {
    // A second child on the default layer, beside the ground, so the body as a whole passes
    // the broadphase and only the child filter keeps the first child off the ground.
    ColliderDef side;
    side.shape = ColliderShape::Box({0.5f, 0.5f, 0.5f});
    side.body = box;
    side.offset.position = {6, 0, 0};
    side.userId = 99;
    ASSERT_TRUE(world->CreateCollider(side).valid());
  }
  StepFor(100);
  const float y = world->GetBodyPose(box).position.y;
  if (c.fallsThrough) {
    EXPECT_LT(y, -5.0f);
    EXPECT_TRUE(events.empty());
  } else {
    EXPECT_NEAR(y, 0.5f, 0.05f);
    EXPECT_EQ(Count(ContactKind::CollisionEnter), 1);
  }
  EXPECT_EQ(world->LayersCollide(kGroundLayer, kBoxLayer), c.groundCollides);
}

INSTANTIATE_TEST_SUITE_P(BulletContacts, LayerMatrixTest,
                         ::testing::Values(MatrixCase{"Collides", true, false, false},
                                           MatrixCase{"Ignored", false, false, true},
                                           MatrixCase{"CompoundCollides", true, true, false},
                                           MatrixCase{"CompoundChildIgnored", false, true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(BulletContacts, MatrixChangedWhileTouchingEndsThePair) {
  StaticBox(kGround, {0, -1, 0}, {5, 1, 5}, 9);
  const BodyId box = Body(kMover, {0, 0.5f, 0}, ColliderShape::Box({0.5f, 0.5f, 0.5f}), {.layer = 8});
  StepFor(20);
  ASSERT_EQ(Count(ContactKind::CollisionEnter), 1);
  world->SetLayerCollision(8, 9, false);
  StepFor(50);
  EXPECT_EQ(Count(ContactKind::CollisionExit), 1);
  EXPECT_LT(world->GetBodyPose(box).position.y, -1.0f);
}

TEST_F(BulletContacts, RemovedColliderEndsItsPairsWithoutAnExit) {
  const ColliderId ground = StaticBox(kGround, {0, -1, 0}, {5, 1, 5});
  const ColliderId trigger = StaticBox(kTrigger, {0, 0.5f, 0}, {1, 1, 1}, 0, true);
  const BodyId box = Body(kMover, {0, 0.5f, 0}, ColliderShape::Box({0.5f, 0.5f, 0.5f}));
  StepFor(10);
  ASSERT_EQ(Count(ContactKind::CollisionEnter), 1);
  ASSERT_EQ(Count(ContactKind::TriggerEnter), 1);
  world->DestroyCollider(ground);
  world->DestroyCollider(trigger);
  events.clear();
  StepFor(30);
  EXPECT_TRUE(events.empty());
  EXPECT_LT(world->GetBodyPose(box).position.y, -1.0f);
  EXPECT_FALSE(world->IsValid(ground));
}

TEST_F(BulletContacts, SolidTurnedIntoATriggerEndsTheCollisionAndStartsAnOverlap) {
  const ColliderId ground = StaticBox(kGround, {0, -1, 0}, {5, 1, 5});
  Body(kMover, {0, 0.5f, 0}, ColliderShape::Box({0.5f, 0.5f, 0.5f}));
  StepFor(10);
  ASSERT_EQ(Count(ContactKind::CollisionEnter), 1);
  events.clear();
  world->SetColliderTrigger(ground, true);
  StepOnce();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, ContactKind::CollisionExit);
  EXPECT_EQ(events[1].kind, ContactKind::TriggerEnter);
  EXPECT_TRUE(AllBetween(kGround, kMover));
  StepFor(60);  // it falls through what is now only a volume
  EXPECT_EQ(Count(ContactKind::TriggerExit), 1);
}

TEST_F(BulletContacts, BodyPlacedIntoAWallEveryStepIsHeldInFrontOfIt) {
  // The player is moved forward by placement; an obstacle must really hold it back.
  StaticBox(kGround, {0, -1, 0}, {5, 1, 50});
  StaticBox(kWall, {0, 2, 11}, {5, 2, 1});  // its front face at z = 10
  const BodyId box = Body(kMover, {0, 0.5f, 0}, ColliderShape::Box({0.5f, 0.5f, 0.5f}),
                          {.constraints = BodyConstraints::FreezeRotation});
  for (int i = 0; i < 200; ++i) {
    Pose pose = world->GetBodyPose(box);
    pose.position.z += 0.5f;
    world->SetBodyPose(box, pose);
    StepOnce();
    ASSERT_LT(world->GetBodyPose(box).position.z, 9.5f + 0.05f) << "step " << i;
  }
  EXPECT_GT(world->GetBodyPose(box).position.z, 9.0f);
  int wallEnters = 0;
  for (const ContactEvent& e : events)
    wallEnters += e.kind == ContactKind::CollisionEnter && (e.userIdA == kWall || e.userIdB == kWall);
  EXPECT_EQ(wallEnters, 1);
}

}  // namespace
}  // namespace lb::test
