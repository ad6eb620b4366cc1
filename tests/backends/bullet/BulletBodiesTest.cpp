// Rigid bodies in the Bullet world: freezes, mass-independent accelerations, kinematic bodies,
// removing a body, stale handles, refused input, and identical runs from identical worlds.
#include "PhysicsTestWorld.h"

#include <glm/gtc/quaternion.hpp>

namespace lb::test {
namespace {

using BulletBodies = PhysicsTest;

// Each test builds a small world through the fixture's helpers, acts on it by handle, steps it at
// a fixed kStep and reads back poses, velocities, ray hits or contact events. Fifty steps make one
// second, which is where most expected numbers come from. Exact comparisons are used where the
// world has to hold or store a value, and tolerances where the solver integrates it. The last test
// leaves the fixture's world aside and runs one busy scene twice in worlds of its own, comparing
// poses and events without tolerance.
float RotationChange(const glm::quat& a, const glm::quat& b) { return 1.0f - std::abs(glm::dot(a, b)); }

// One row of the glancing hit: mayTurn selects whether the box has to spin or has to keep its
// orientation.
struct GlancingCase {
  const char* name;
  BodyConstraints constraints;
  bool mayTurn;
  friend void PrintTo(const GlancingCase& c, std::ostream* os) { *os << c.name; }
};

class GlancingHitTest : public PhysicsTest, public ::testing::WithParamInterface<GlancingCase> {};

TEST_P(GlancingHitTest, FreezeRotationKeepsTheOrientation) {
  const BodyId target = Body(1, {0, 0, 0}, ColliderShape::Box({1, 1, 1}),
                             {.useGravity = false, .constraints = GetParam().constraints});
  // A ball hits the box off its centre, which would spin it.
  const BodyId ball = Body(2, {0.9f, 0, -5}, ColliderShape::Sphere(0.5f), {.mass = 5, .useGravity = false});
  // The gap from the ball's front at -4.5 to the face at -1 is closed at 20 a second in about 0.18
  // seconds, so 60 steps leave ample time after the hit.
  world->SetLinearVelocity(ball, {0, 0, 20});
  const Pose before = world->GetBodyPose(target);
  StepFor(60);
  const Pose after = world->GetBodyPose(target);
  // Without proof of a hit, the frozen cases would pass even if the ball had missed.
  EXPECT_GT(after.position.z, before.position.z + 0.5f) << "the ball must have hit the box";
  // The ball pushes the box on and may touch it again after the first hit.
  EXPECT_GE(Count(ContactKind::CollisionEnter), 1);
  if (GetParam().mayTurn) {
    // For a turn by angle a the measure is 1 - cos(a / 2), so 1e-3 is about 5 degrees and 1e-6
    // about 0.16 degrees. The absolute value in it matters because q and -q are the same rotation.
    EXPECT_GT(RotationChange(before.rotation, after.rotation), 1e-3f);
  } else {
    EXPECT_LT(RotationChange(before.rotation, after.rotation), 1e-6f);
    EXPECT_EQ(world->GetAngularVelocity(target), glm::vec3(0.0f));
  }
}

INSTANTIATE_TEST_SUITE_P(
    BulletBodies, GlancingHitTest,
    ::testing::Values(GlancingCase{"Free", BodyConstraints::None, true},
                      GlancingCase{"FreezeRotation", BodyConstraints::FreezeRotation, false},
                      GlancingCase{"FreezeRotationAndHeight",
                                   BodyConstraints::FreezeRotation | BodyConstraints::FreezePositionY, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(BulletBodies, FreezePositionYHoldsHeightUnderGravityAndAddedAcceleration) {
  const BodyId body = Body(1, {0, 3, 0}, ColliderShape::Capsule(0.5f, 2.0f),
                           {.constraints = BodyConstraints::FreezePositionY | BodyConstraints::FreezeRotation});
  world->SetLinearVelocity(body, {1, 5, 0});
  for (int i = 0; i < 50; ++i) {
    // Added anew before every step because an acceleration lasts for one step only. Together with
    // the upward start velocity it pushes the frozen axis both ways.
    world->AddAcceleration(body, {0, -500, 0});
    StepOnce();
  }
  const Pose pose = world->GetBodyPose(body);
  EXPECT_EQ(pose.position.y, 3.0f);
  EXPECT_NEAR(pose.position.x, 1.0f, 1e-3f) << "the other axes stay free";
  EXPECT_EQ(world->GetLinearVelocity(body).y, 0.0f);
  // Placement still moves a frozen axis: the jump sets the height itself.
  world->SetBodyPose(body, Pose{{pose.position.x, 4.0f, 0}});
  // The step shows that the freeze now holds the new height and does not pull the body back to 3.
  StepOnce();
  EXPECT_EQ(world->GetBodyPose(body).position.y, 4.0f);
}

TEST_F(BulletBodies, AddedAccelerationIsTheSameForEveryMassAndLastsOneStep) {
  const float masses[] = {0.1f, 1.0f, 70.0f};
  std::vector<BodyId> bodies;
  // Ten units apart, the spheres cannot touch and disturb one another's velocity.
  for (int i = 0; i < 3; ++i)
    bodies.push_back(
        Body(i + 1, {10.0f * i, 0, 0}, ColliderShape::Sphere(0.5f), {.mass = masses[i], .useGravity = false}));
  for (BodyId b : bodies) world->AddAcceleration(b, {0, -500, 0});
  StepOnce();
  // One step of 0.02 seconds at -500 gives -10, whatever the mass.
  for (BodyId b : bodies) EXPECT_NEAR(world->GetLinearVelocity(b).y, -500.0f * kStep, 1e-3f);
  StepOnce();
  // Still -10: had the acceleration outlived its step, the velocity would now be -20.
  for (BodyId b : bodies) EXPECT_NEAR(world->GetLinearVelocity(b).y, -500.0f * kStep, 1e-3f);
}

TEST_F(BulletBodies, GravityActsOnlyWhenSwitchedOn) {
  const BodyId off = Body(1, {0, 0, 0}, ColliderShape::Sphere(0.5f), {.useGravity = false});
  const BodyId on = Body(2, {5, 0, 0}, ColliderShape::Sphere(0.5f));
  StepFor(50);
  EXPECT_EQ(world->GetBodyPose(off).position.y, 0.0f);
  EXPECT_NEAR(world->GetLinearVelocity(on).y, -9.81f, 1e-3f);
  // The switches trade places in flight. The first faller has to coast at the speed it has, and
  // the other gains the same 9.81 in its own second.
  world->SetUseGravity(on, false);
  world->SetUseGravity(off, true);
  StepFor(50);
  EXPECT_NEAR(world->GetLinearVelocity(on).y, -9.81f, 1e-3f);
  EXPECT_NEAR(world->GetLinearVelocity(off).y, -9.81f, 1e-3f);
}

TEST_F(BulletBodies, KinematicBodyFollowsItsPoseWithoutGravityAndFallsOnceDynamic) {
  const BodyId platform = Body(1, {0, 5, 0}, ColliderShape::Box({2, 0.5f, 2}), {.isKinematic = true});
  for (int i = 1; i <= 50; ++i) {
    // Moving 0.1 per step amounts to 5 a second, a speed that must not be left on the body when it
    // turns dynamic.
    world->SetBodyPose(platform, Pose{{0.1f * i, 5, 0}});
    StepOnce();
    ASSERT_EQ(world->GetBodyPose(platform).position, glm::vec3(0.1f * i, 5, 0));
  }
  StepFor(20);  // left alone, it stays put
  EXPECT_EQ(world->GetBodyPose(platform).position, glm::vec3(5, 5, 0));
  // A broken platform: switched to dynamic it falls from rest.
  world->SetKinematic(platform, false);
  StepOnce();
  EXPECT_NEAR(world->GetLinearVelocity(platform).x, 0.0f, 1e-4f);
  StepFor(49);
  // The margin is thin: with velocity updated before position, 50 steps drop the body 9.81 * 0.02
  // * 0.02 * 1275 = 5.003, just past its start height of 5. One step fewer would leave it above
  // zero.
  EXPECT_LT(world->GetBodyPose(platform).position.y, 0.0f);
}

TEST_F(BulletBodies, KinematicPlatformCarriesWhatRestsOnIt) {
  const BodyId platform = Body(1, {0, 0, 0}, ColliderShape::Box({5, 0.5f, 5}), {.isKinematic = true});
  // The platform's top is at 0.5, so a box of half height 0.5 placed at y = 1 starts in contact.
  // Frozen rotation keeps it from tipping when the platform sets off.
  const BodyId box = Body(2, {0, 1, 0}, ColliderShape::Box({0.5f, 0.5f, 0.5f}),
                          {.constraints = BodyConstraints::FreezeRotation});
  StepFor(20);
  for (int i = 1; i <= 50; ++i) {
    world->SetBodyPose(platform, Pose{{0.04f * i, 0, 0}});
    StepOnce();
  }
  // The platform ends at x = 2. Friction has to build up the box's speed, so it may lag, but more
  // than half the way shows that it was carried.
  EXPECT_GT(world->GetBodyPose(box).position.x, 1.0f);
}

TEST_F(BulletBodies, DestroyedBodyLeavesItsColliderWhereItWas) {
  const BodyId body = Body(7, {0, 0, 0}, ColliderShape::Box({1, 1, 1}), {.useGravity = false});
  // Moves the body away from where the collider was created, so the ray can tell the last place
  // from the first.
  world->SetBodyPose(body, Pose{{3, 0, 0}});
  world->DestroyBody(body);
  EXPECT_FALSE(world->IsValid(body));
  StepFor(5);
  const auto hit = world->Raycast({3, 10, 0}, {0, -1, 0}, 20, kAllLayers, false);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->userId, 7u);
  // From y = 10 down to the top face at y = 1.
  EXPECT_NEAR(hit->distance, 9.0f, 1e-3f);
}

TEST_F(BulletBodies, ColliderAttachedLaterMovesWithItsBodyAndStaysWhereDetached) {
  // The engine may create a collider before the body of its object.
  const ColliderId collider = StaticBox(5, {0, 0, 0}, {1, 1, 1});
  BodyDef def;
  def.useGravity = false;
  const BodyId body = world->CreateBody(def);
  world->AttachCollider(collider, body);
  world->SetBodyPose(body, Pose{{10, 0, 0}});
  // Probes a column from y = 10 to y = -10. The first probes come without a step in between, so a
  // placement has to reach the queries at once.
  auto down = [&](float x) { return world->Raycast({x, 10, 0}, {0, -1, 0}, 20, kAllLayers, false); };
  EXPECT_FALSE(down(0).has_value());
  ASSERT_TRUE(down(10).has_value());
  EXPECT_EQ(down(10)->userId, 5u);
  // An empty handle detaches. The body then goes on to 20 while the collider has to stay at 10.
  world->AttachCollider(collider, {});
  world->SetBodyPose(body, Pose{{20, 0, 0}});
  StepFor(3);
  ASSERT_TRUE(down(10).has_value());
  EXPECT_FALSE(down(20).has_value());
}

TEST_F(BulletBodies, StaleHandlesReachNothingAndBadInputIsRefused) {
  const BodyId old = world->CreateBody({});
  world->DestroyBody(old);
  const BodyId reused = Body(1, {0, 0, 0}, ColliderShape::Sphere(1), {.useGravity = false});
  // The rest of the test depends on the slot being reused: the old handle now shares its index
  // with a living body and must still not reach it.
  ASSERT_EQ(reused.index, old.index);
  world->SetBodyPose(old, Pose{{50, 0, 0}});
  world->DestroyBody(old);
  EXPECT_TRUE(world->IsValid(reused));
  EXPECT_EQ(world->GetBodyPose(reused).position, glm::vec3(0.0f));

  // A pose that is not finite is dropped whole, and the body keeps its last one.
  world->SetBodyPose(reused, Pose{{NAN, 0, 0}});
  EXPECT_EQ(world->GetBodyPose(reused).position, glm::vec3(0.0f));

  ColliderDef mesh;
  mesh.shape = ColliderShape::Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
  mesh.body = reused;
  EXPECT_FALSE(world->CreateCollider(mesh).valid()) << "meshes are static only";
  mesh.body = {};
  mesh.shape.indices = {0, 1, 5};
  EXPECT_FALSE(world->CreateCollider(mesh).valid()) << "an index past the vertices";
  // With the indices put right the same definition is accepted, so the two refusals above came
  // from the body and the bad index.
  mesh.shape.indices = {0, 1, 2};
  const ColliderId good = world->CreateCollider(mesh);
  EXPECT_TRUE(good.valid());
  world->AttachCollider(good, reused);
  // A mesh cannot go on a body, but the refused attachment must not cost the collider its life.
  EXPECT_TRUE(world->IsValid(good));
  world->Step(0.0f);
  world->Step(NAN);
  // A NaN that got into the pose would fail this too, since NaN equals nothing.
  EXPECT_EQ(world->GetBodyPose(reused).position, glm::vec3(0.0f));
}

// A course in miniature: ground, walls, falling boxes, and a player capsule placed forward.
std::vector<Pose> RunCourse(std::vector<ContactEvent>& events) {
  // A new world for each run, so that nothing from the first can carry over into the second.
  std::unique_ptr<PhysicsWorld> world = CreateBulletPhysicsWorld();
  auto box = [&](glm::vec3 at, glm::vec3 half, uint64_t id, BodyId body = {}) {
    ColliderDef def;
    def.shape = ColliderShape::Box(half);
    def.ownerPose.position = at;
    def.body = body;
    def.userId = id;
    world->CreateCollider(def);
  };
  box({0, -1, 50}, {4, 1, 60}, 1);
  // Walls alternate between the two sides every 10 units. Their inner faces at 2.5 leave the
  // middle free for the player and the falling boxes.
  for (int i = 0; i < 10; ++i) box({i % 2 ? 3.0f : -3.0f, 1, 10.0f * i}, {0.5f, 1, 3}, 10 + i);
  std::vector<BodyId> bodies;
  for (int i = 0; i < 6; ++i) {
    BodyDef def;
    def.pose.position = {0.3f * i - 1, 2.0f + 1.5f * i, 5.0f + 2.0f * i};
    // Different heights and tilts make the boxes land at different times and on edges and corners,
    // which gives the solver varied contacts to repeat.
    def.pose.rotation = glm::angleAxis(0.3f * i, glm::normalize(glm::vec3(1, 1, 0)));
    bodies.push_back(world->CreateBody(def));
    box({}, {0.4f, 0.4f, 0.4f}, 100 + i, bodies.back());
  }
  BodyDef player;
  player.constraints = BodyConstraints::FreezeRotation;
  player.pose.position = {0, 1, 0};
  // Added last, so bodies.back() is the player throughout the loop below.
  bodies.push_back(world->CreateBody(player));
  ColliderDef capsule;
  capsule.shape = ColliderShape::Capsule(0.5f, 2.0f);
  capsule.body = bodies.back();
  capsule.userId = 200;
  world->CreateCollider(capsule);
  for (int step = 0; step < 500; ++step) {
    Pose pose = world->GetBodyPose(bodies.back());
    pose.position.z += 0.1f;
    // Switches sides every 50 steps, a jump of 2 units by placement, while the player advances 5
    // units a second through the stretch where the boxes fall.
    pose.position.x = step % 100 < 50 ? 1.0f : -1.0f;
    world->SetBodyPose(bodies.back(), pose);
    world->AddAcceleration(bodies.back(), {0, -50, 0});
    world->Step(kStep);
    events.insert(events.end(), world->Contacts().begin(), world->Contacts().end());
  }
  std::vector<Pose> poses;
  for (BodyId b : bodies) poses.push_back(world->GetBodyPose(b));
  return poses;
}

TEST_F(BulletBodies, IdenticalWorldsGiveIdenticalRuns) {
  std::vector<ContactEvent> firstEvents, secondEvents;
  const std::vector<Pose> first = RunCourse(firstEvents);
  const std::vector<Pose> second = RunCourse(secondEvents);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    // Compared without tolerance: a tiny difference in one step would grow through later contacts.
    EXPECT_EQ(first[i].position, second[i].position) << "body " << i;
    EXPECT_EQ(first[i].rotation, second[i].rotation) << "body " << i;
  }
  // Two empty lists would match as well, so the run must have produced events for the comparison
  // to mean something.
  ASSERT_FALSE(firstEvents.empty());
  ASSERT_EQ(firstEvents.size(), secondEvents.size());
  for (size_t i = 0; i < firstEvents.size(); ++i) {
    // Compared position by position, so the order of the events has to repeat as well as their
    // content.
    EXPECT_EQ(firstEvents[i].userIdA, secondEvents[i].userIdA);
    EXPECT_EQ(firstEvents[i].userIdB, secondEvents[i].userIdB);
    EXPECT_EQ(firstEvents[i].kind, secondEvents[i].kind);
  }
}

}  // namespace
}  // namespace lb::test
