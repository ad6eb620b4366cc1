// Euler angles, transforms under parents, and the random source's ranges and repeatability.
#include "TestComponents.h"

using namespace lb;

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// 720 - 45 is 675 degrees, which has to come back within one turn, as 315 or an equivalent set of
// angles.
TEST(Euler, RoundTripsInZeroTo360AndAppliesZThenXThenY) {
  const glm::vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {0, 0, 720 - 45}, {350, 10, 5}, {45, 270, 180}};
  for (const glm::vec3& e : cases) {
    const glm::vec3 back = QuatToEuler(EulerToQuat(e));
    // Compares what the rotations do to a vector, not the angles, because different Euler triples
    // can describe the same rotation.
    ExpectNear(EulerToQuat(back) * glm::vec3(1, 2, 3), EulerToQuat(e) * glm::vec3(1, 2, 3));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
  }
  ExpectNear(QuatToEuler(EulerToQuat({0, 0, -90})), {0, 0, 270});
  // z first: (1,0,0) turned 90 about z is up, then 90 about y leaves it up.
  ExpectNear(EulerToQuat({0, 90, 90}) * glm::vec3(1, 0, 0), {0, 1, 0});
}

TEST(TransformTree, WorldPoseFollowsParentsAndSetParentKeepsWorld) {
  World world;
  GameObject* parent = world.CreateGameObject("P");
  parent->transform()->SetLocalPosition({10, 0, 0});
  parent->transform()->SetLocalEulerAngles({0, 90, 0});
  parent->transform()->SetLocalScale({2, 2, 2});
  GameObject* child = world.CreateGameObject("C", parent->transform());
  child->transform()->SetLocalPosition({0, 0, 1});
  // The parent's scale makes (0,0,1) into (0,0,2), its quarter turn about y makes that (2,0,0),
  // and its position adds 10 to x.
  ExpectNear(child->transform()->position(), {12, 0, 0});
  child->transform()->SetPosition({10, 4, 0});
  // The world offset from the parent is (0,4,0). The turn about y leaves it alone and the scale of
  // 2 halves it.
  ExpectNear(child->transform()->localPosition(), {0, 2, 0});
  // With true the world pose is kept, so the inherited scale of 2 has to move into the child
  // itself.
  child->transform()->SetParent(nullptr, true);
  ExpectNear(child->transform()->position(), {10, 4, 0});
  ExpectNear(child->transform()->lossyScale(), {2, 2, 2});
  EXPECT_EQ(world.roots().size(), 2u);
}

TEST(RandomSource, RangesAndSeeds) {
  Random a(7), b(7), c(8);
  bool sawLow = false, sawHigh = false, differs = false;
  for (int i = 0; i < 20000; ++i) {
    const int ia = a.Range(3, 6);
    EXPECT_EQ(ia, b.Range(3, 6));
    // One differing draw in the whole run is enough, as different seeds may still agree on single
    // values.
    differs |= ia != c.Range(3, 6);
    EXPECT_GE(ia, 3);
    EXPECT_LT(ia, 6);
    sawLow |= ia == 3;
    sawHigh |= ia == 5;
    const float f = a.Range(-1.0f, 1.0f);
    // The unused draws keep b and c in step with a; without them the next integer comparison would
    // be between different points of the sequences.
    b.Range(-1.0f, 1.0f);
    c.Range(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
    const float v = a.Value();
    b.Value();
    c.Value();
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
  // Integer ranges exclude the upper bound, so 3 and 5 are the extremes of Range(3, 6) and both
  // must turn up.
  EXPECT_TRUE(sawLow && sawHigh && differs);
  // An empty or reversed range returns its first argument.
  EXPECT_EQ(a.Range(5, 5), 5);
  EXPECT_EQ(a.Range(5, 2), 5);
}

}  // namespace
