// Ray casts, sphere casts and overlaps of the Bullet world: layer masks and triggers, a sphere
// that starts in overlap, children of a compound, poses seen without a step in between, and rows
// of rays answered together exactly as one ray at a time.
#include "PhysicsTestWorld.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <optional>
#include <vector>

namespace lb::test {
namespace {

constexpr uint64_t kQueryGround = 1;
constexpr uint64_t kQueryTrigger = 2;
constexpr uint64_t kCrate = 3;
constexpr int kGroundLayer = 9;
constexpr int kTriggerLayer = 10;
constexpr int kCrateLayer = 11;

// From the top down: a crate (layer 11, top at y 7), a trigger volume (layer 10, top at y 4)
// and the ground (layer 9, top at y 0), all under x = z = 0.
class QueryScene : public PhysicsTest {
protected:
  void SetUp() override {
    StaticBox(kQueryGround, {0, -1, 0}, {10, 1, 10}, kGroundLayer);
    StaticBox(kQueryTrigger, {0, 3, 0}, {2, 1, 2}, kTriggerLayer, true);
    StaticBox(kCrate, {0, 6, 0}, {1, 1, 1}, kCrateLayer);
  }
};

struct MaskCase {
  const char* name;
  LayerBits mask;
  bool includeTriggers;
  std::optional<uint64_t> hit;
  float top;  // height of the hit surface
  friend void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }
};

class MaskTest : public QueryScene, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MaskTest, RayAndSphereCastFindTheFirstColliderThatCounts) {
  const MaskCase& c = GetParam();
  const auto ray = world->Raycast({0, 20, 0}, {0, -1, 0}, 50, c.mask, c.includeTriggers);
  const auto sweep = world->SphereCast({0, 20, 0}, 0.25f, {0, -1, 0}, 50, c.mask, c.includeTriggers);
  ASSERT_EQ(ray.has_value(), c.hit.has_value());
  ASSERT_EQ(sweep.has_value(), c.hit.has_value());
  if (!c.hit) return;
  EXPECT_EQ(ray->userId, *c.hit);
  EXPECT_EQ(sweep->userId, *c.hit);
  EXPECT_NEAR(ray->distance, 20.0f - c.top, 1e-3f);
  EXPECT_NEAR(ray->point.y, c.top, 1e-3f);
  EXPECT_NEAR(ray->normal.y, 1.0f, 1e-4f);
  EXPECT_NEAR(sweep->distance, 20.0f - c.top - 0.25f, 0.02f);
}

constexpr LayerBits Bit(int layer) { return 1u << layer; }

INSTANTIATE_TEST_SUITE_P(BulletQueries, MaskTest,
                         ::testing::Values(MaskCase{"Everything", kAllLayers, true, kCrate, 7},
                                           MaskCase{"CrateMaskedOut", ~Bit(kCrateLayer), true, kQueryTrigger, 4},
                                           MaskCase{"TriggersSkipped", ~Bit(kCrateLayer), false, kQueryGround, 0},
                                           MaskCase{"TriggerLayerOnlyWithoutTriggers", Bit(kTriggerLayer), false,
                                                    std::nullopt, 0},
                                           MaskCase{"GroundOnly", Bit(kGroundLayer), true, kQueryGround, 0},
                                           MaskCase{"EmptyLayer", Bit(20), true, std::nullopt, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

using BulletQueries = QueryScene;

TEST_F(BulletQueries, SphereStartingInOverlapHitsAtDistanceZero) {
  // The ground check: a big sphere around the player already reaches into the ground.
  const auto hit = world->SphereCast({0, 0.5f, 5}, 1.0f, {0, -1, 0}, 10, Bit(kGroundLayer), true);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->userId, kQueryGround);
  EXPECT_EQ(hit->distance, 0.0f);
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);

  // Starting inside the trigger volume: counts only with triggers; without, the ground below.
  const auto inTrigger = world->SphereCast({0, 3, 0}, 0.5f, {0, -1, 0}, 10, ~Bit(kCrateLayer), true);
  ASSERT_TRUE(inTrigger.has_value());
  EXPECT_EQ(inTrigger->userId, kQueryTrigger);
  EXPECT_EQ(inTrigger->distance, 0.0f);
  const auto pastTrigger = world->SphereCast({0, 3, 0}, 0.5f, {0, -1, 0}, 10, ~Bit(kCrateLayer), false);
  ASSERT_TRUE(pastTrigger.has_value());
  EXPECT_EQ(pastTrigger->userId, kQueryGround);
  EXPECT_NEAR(pastTrigger->distance, 2.5f, 0.02f);

  // An overlap with a zero-length cast still counts; a ray from inside a solid does not.
  EXPECT_TRUE(world->SphereCast({0, 0.2f, 0}, 0.5f, {0, -1, 0}, 0, kAllLayers, false).has_value());
  EXPECT_FALSE(world->Raycast({0, -1, 0}, {0, -1, 0}, 0.5f, Bit(kGroundLayer), false).has_value());
}

TEST_F(BulletQueries, QueriesSeePosesSetSinceTheLastStep) {
  const ColliderId crate = StaticBox(50, {30, 0, 0}, {1, 1, 1});
  const BodyId body = Body(51, {40, 0, 0}, ColliderShape::Sphere(1), {.useGravity = false});
  world->SetColliderPose(crate, Pose{{-30, 0, 0}});
  world->SetBodyPose(body, Pose{{-40, 0, 0}});
  EXPECT_FALSE(world->Raycast({30, 10, 0}, {0, -1, 0}, 20, kAllLayers, false).has_value());
  const auto crateHit = world->Raycast({-30, 10, 0}, {0, -1, 0}, 20, kAllLayers, false);
  ASSERT_TRUE(crateHit.has_value());
  EXPECT_EQ(crateHit->userId, 50u);
  const auto bodyHit = world->Raycast({-40, 10, 0}, {0, -1, 0}, 20, kAllLayers, false);
  ASSERT_TRUE(bodyHit.has_value());
  EXPECT_EQ(bodyHit->userId, 51u);

  // After steps, the simulated pose is the one queries see.
  world->SetLinearVelocity(body, {0, 0, 10});
  StepFor(50);
  const auto moved = world->Raycast({-40, 10, 10}, {0, -1, 0}, 20, kAllLayers, false);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->userId, 51u);
}

TEST_F(BulletQueries, ChildrenOfACompoundAreFilteredOneByOne) {
  BodyDef def;
  def.useGravity = false;
  def.pose.position = {0, 20, 20};
  const BodyId body = world->CreateBody(def);
  ColliderDef low;
  low.shape = ColliderShape::Box({1, 1, 1});
  low.body = body;
  low.layer = 3;
  low.userId = 30;
  ColliderDef high = low;
  high.layer = 4;
  high.userId = 40;
  high.offset.position = {0, 3, 0};
  ASSERT_TRUE(world->CreateCollider(low).valid());
  ASSERT_TRUE(world->CreateCollider(high).valid());
  ColliderDef sensor = low;
  sensor.isTrigger = true;
  sensor.layer = 5;
  sensor.userId = 50;
  sensor.shape = ColliderShape::Sphere(0.5f);
  sensor.offset.position = {0, 6, 0};
  ASSERT_TRUE(world->CreateCollider(sensor).valid());

  const glm::vec3 above{0, 40, 20};
  EXPECT_EQ(world->Raycast(above, {0, -1, 0}, 50, kAllLayers, false)->userId, 40u);
  EXPECT_EQ(world->Raycast(above, {0, -1, 0}, 50, kAllLayers, true)->userId, 50u);
  EXPECT_EQ(world->Raycast(above, {0, -1, 0}, 50, Bit(3), false)->userId, 30u);
  EXPECT_EQ(world->SphereCast(above, 0.5f, {0, -1, 0}, 50, Bit(3), false)->userId, 30u);
  EXPECT_EQ(world->SphereCast({0, 20, 20}, 0.5f, {0, -1, 0}, 50, Bit(4) | Bit(3), false)->userId, 30u);
  EXPECT_FALSE(world->SphereCast({0, 20, 20}, 0.5f, {0, 1, 0}, 10, Bit(5), false).has_value());
  EXPECT_EQ(world->SphereCast({0, 20, 20}, 0.5f, {0, 1, 0}, 10, Bit(5), true)->userId, 50u);
  EXPECT_EQ(world->OverlapSphere({0, 21.5f, 20}, 1.0f, kAllLayers, true), (std::vector<uint64_t>{30, 40}));
  EXPECT_EQ(world->OverlapSphere({0, 21.5f, 20}, 1.0f, Bit(4), true), (std::vector<uint64_t>{40}));
}

// Rays against single boxes placed and turned in various ways, as static colliders and as the
// children of a body: where they enter, by which face, and the ones that pass by.
struct BoxRayCase {
  const char* name;
  Pose box;
  glm::vec3 halfExtents;
  glm::vec3 origin, direction;
  float maxDistance;
  std::optional<float> distance;
  glm::vec3 normal;
  friend void PrintTo(const BoxRayCase& c, std::ostream* os) { *os << c.name; }
};

class BoxRayTest : public PhysicsTest, public ::testing::WithParamInterface<BoxRayCase> {};

TEST_P(BoxRayTest, EntersByTheNearestFaceOrMisses) {
  const BoxRayCase& c = GetParam();
  ColliderDef solid;
  solid.shape = ColliderShape::Box(c.halfExtents);
  solid.ownerPose = c.box;
  solid.userId = 1;
  ASSERT_TRUE(world->CreateCollider(solid).valid());
  // The same box far off as the only child of a body, turned the same way.
  const glm::vec3 away{0, 0, 1000};
  BodyDef def;
  def.pose = Pose{c.box.position + away, c.box.rotation};
  def.useGravity = false;
  ColliderDef child;
  child.shape = ColliderShape::Box(c.halfExtents);
  child.body = world->CreateBody(def);
  child.userId = 2;
  ASSERT_TRUE(world->CreateCollider(child).valid());
  for (uint64_t id : {1u, 2u}) {
    const glm::vec3 origin = c.origin + (id == 2 ? away : glm::vec3(0.0f));
    const auto hit = world->Raycast(origin, c.direction, c.maxDistance, kAllLayers, true);
    ASSERT_EQ(hit.has_value(), c.distance.has_value()) << "collider " << id;
    if (!hit) continue;
    EXPECT_EQ(hit->userId, id);
    EXPECT_NEAR(hit->distance, *c.distance, 1e-3f);
    EXPECT_NEAR(glm::distance(hit->point, origin + glm::normalize(c.direction) * *c.distance), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0.0f, 1e-3f);
  }
}

const glm::quat kTilt30 = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
const glm::quat kTurn90 = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));

INSTANTIATE_TEST_SUITE_P(
    BulletQueries, BoxRayTest,
    ::testing::Values(
        BoxRayCase{"StraightDownOnTheTop", Pose{{0, 0, 0}}, {2, 1, 2}, {0, 10, 0}, {0, -1, 0}, 50, 9.0f, {0, 1, 0}},
        BoxRayCase{"SlantedIntoTheSide",
                   Pose{{0, 0, 0}},
                   {1, 1, 1},
                   {-10, 1, 0.5f},
                   {1, -0.1f, 0},
                   50,
                   9.0f * std::sqrt(1.01f),
                   {-1, 0, 0}},
        BoxRayCase{"OntoATiltedTop",
                   Pose{{0, 0, 0}, kTilt30},
                   {2, 1, 2},
                   {0, 10, 0},
                   {0, -1, 0},
                   50,
                   10.0f - 1.0f / std::cos(glm::radians(30.0f)),
                   {-0.5f, std::cos(glm::radians(30.0f)), 0}},
        BoxRayCase{"TurnedBoxShowsItsLongSide",
                   Pose{{0, 0, 0}, kTurn90},
                   {4, 1, 1},
                   {0, 0, -10},
                   {0, 0, 1},
                   50,
                   6.0f,
                   {0, 0, -1}},
        BoxRayCase{"UpFromBelow", Pose{{3, 5, 0}}, {1, 1, 1}, {3, -5, 0}, {0, 1, 0}, 50, 9.0f, {0, -1, 0}},
        BoxRayCase{"JustPastTheEdge", Pose{{0, 0, 0}}, {1, 1, 1}, {-10, 1.01f, 0}, {1, 0, 0}, 50, std::nullopt, {}},
        BoxRayCase{"StopsShortOfIt", Pose{{0, 0, 0}}, {1, 1, 1}, {0, 10, 0}, {0, -1, 0}, 8.5f, std::nullopt, {}},
        BoxRayCase{"PointsAway", Pose{{0, 0, 0}}, {1, 1, 1}, {0, 10, 0}, {0, 1, 0}, 50, std::nullopt, {}},
        BoxRayCase{"StartsInside", Pose{{0, 0, 0}}, {1, 1, 1}, {0, 0.5f, 0}, {0, -1, 0}, 50, std::nullopt, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(BulletQueries, OverlapSphereListsEachColliderOnceInCreationOrder) {
  EXPECT_EQ(world->OverlapSphere({0, 2, 0}, 2.5f, kAllLayers, true),
            (std::vector<uint64_t>{kQueryGround, kQueryTrigger}));
  EXPECT_EQ(world->OverlapSphere({0, 2, 0}, 5.0f, kAllLayers, false), (std::vector<uint64_t>{kQueryGround, kCrate}));
  EXPECT_TRUE(world->OverlapSphere({0, 50, 0}, 1.0f, kAllLayers, true).empty());
}

TEST_F(BulletQueries, UnusableArgumentsMissWithoutHarm) {
  EXPECT_FALSE(world->Raycast({0, 20, 0}, {0, 0, 0}, 50, kAllLayers, true).has_value());
  EXPECT_FALSE(world->Raycast({0, 20, 0}, {0, -1, 0}, NAN, kAllLayers, true).has_value());
  EXPECT_FALSE(world->SphereCast({0, 20, 0}, -1.0f, {0, -1, 0}, 50, kAllLayers, true).has_value());
  // An endless ray is cut to a finite length, and still finds the ground.
  const auto endless = world->Raycast({0, 20, 0}, {0, -2, 0}, INFINITY, Bit(kGroundLayer), true);
  ASSERT_TRUE(endless.has_value());
  EXPECT_NEAR(endless->distance, 20.0f, 1e-3f);
}

// A stretch of course for rows of rays: platforms of one height that meet and overlap (equal
// hits), a raised block, a gap, a trigger, a tilted slab, a body of boxes, a ball and a box
// moved since the last step. Every row must give what one Raycast per origin gives, to the bit.
class RowScene : public PhysicsTest {
protected:
  void SetUp() override {
    StaticBox(1, {0, -1, 10}, {1, 1, 10}, kGroundLayer);
    StaticBox(2, {0, -1, 24}, {1, 1, 5}, kGroundLayer);  // overlaps the first from z 19 to 20
    StaticBox(3, {0.5f, 1, 14}, {0.5f, 1, 1}, kCrateLayer);
    StaticBox(4, {0, 1, 5}, {1, 1, 1}, kTriggerLayer, true);
    StaticBox(5, {0, -1, 40}, {1, 1, 4}, kGroundLayer);  // after a gap from z 29 to 36
    ColliderDef slab;
    slab.shape = ColliderShape::Box({1, 0.2f, 2});
    slab.ownerPose = Pose{{0, 0.5f, 32}, kTilt30};
    slab.layer = kGroundLayer;
    slab.userId = 6;
    world->CreateCollider(slab);
    BodyDef def;
    def.pose.position = {0, 0.5f, 45};
    def.useGravity = false;
    def.isKinematic = true;
    ColliderDef part;
    part.body = world->CreateBody(def);
    part.shape = ColliderShape::Box({1, 0.5f, 1});
    part.layer = kGroundLayer;
    part.userId = 7;
    world->CreateCollider(part);
    part.offset.position = {0, 1, 1.5f};
    part.userId = 8;
    world->CreateCollider(part);
    Body(9, {0, 1, 26}, ColliderShape::Sphere(0.5f), {.useGravity = false, .isKinematic = true});
    const ColliderId moved = StaticBox(10, {50, 0, 0}, {1, 1, 1}, kGroundLayer);
    // Steps let the broadphase file the unmoved colliders as fixed; the moved one leaves them
    // and ends level with the last platform, so rays there meet two equal tops in two sets.
    StepFor(4);
    world->SetColliderPose(moved, Pose{{0, -1, 40}});
  }
};

TEST_F(RowScene, RowsGiveEveryRayTheHitOfItsOwnRaycast) {
  struct Row {
    glm::vec3 direction;
    float length;
    LayerBits mask;
    bool triggers;
  };
  const Row rows[] = {
      {{0, -1, 0}, 200, kAllLayers, true},         {{0, -1, 0}, 200, kAllLayers, false},
      {{0, -1, 0}, 200, Bit(kGroundLayer), false}, {{0, -1, 0}, 42, kAllLayers, true},
      {{0, -2, 0.3f}, 100, kAllLayers, true},      {{0, 0, 1}, 30, kAllLayers, true},
  };
  int hits = 0;
  // Lanes down the middle, off it, and along the platforms' very edges.
  for (float x : {0.0f, 0.5f, -0.99f, 1.0f, -1.0f, 1.01f}) {
    std::vector<glm::vec3> origins;
    for (float z = -2.0f; z <= 52.0f; z += 0.5f) origins.push_back({x, 40.0f, z});
    for (const Row& row : rows) {
      const auto together = world->RaycastRow(origins, row.direction, row.length, row.mask, row.triggers);
      ASSERT_EQ(together.size(), origins.size());
      for (std::size_t i = 0; i < origins.size(); ++i) {
        const auto alone = world->Raycast(origins[i], row.direction, row.length, row.mask, row.triggers);
        SCOPED_TRACE(testing::Message() << "x " << x << " z " << origins[i].z << " length " << row.length);
        ASSERT_EQ(together[i].has_value(), alone.has_value());
        if (!alone) continue;
        ++hits;
        EXPECT_EQ(together[i]->userId, alone->userId);
        EXPECT_EQ(together[i]->distance, alone->distance);
        EXPECT_EQ(together[i]->point, alone->point);
        EXPECT_EQ(together[i]->normal, alone->normal);
      }
    }
  }
  EXPECT_GT(hits, 1000);
}

TEST_F(RowScene, RowsWithUnusableArgumentsMissAsSingleRaysDo) {
  EXPECT_TRUE(world->RaycastRow({}, {0, -1, 0}, 50, kAllLayers, true).empty());
  const std::vector<glm::vec3> origins{{0, 10, 10}, {0, 10, 24}};
  for (const auto& hit : world->RaycastRow(origins, {0, 0, 0}, 50, kAllLayers, true)) EXPECT_FALSE(hit);
  for (const auto& hit : world->RaycastRow(origins, {0, -1, 0}, 0, kAllLayers, true)) EXPECT_FALSE(hit);
  // One bad origin spoils only its own ray.
  const std::vector<glm::vec3> spoilt{{0, 10, 10}, {NAN, 10, 12}, {0, 10, 24}};
  const auto hits = world->RaycastRow(spoilt, {0, -1, 0}, 50, Bit(kGroundLayer), false);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0]->userId, 1u);
  EXPECT_FALSE(hits[1]);
  EXPECT_EQ(hits[2]->userId, 2u);
}

}  // namespace
}  // namespace lb::test
