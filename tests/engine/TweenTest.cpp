// The tweening facility: the ease-out curve, the frames on which a move and a scale arrive,
// replacement of a running tween, moves and scales side by side, and tweens ending with their
// object.
#include "TestComponents.h"

#include "platform/Tween.h"

#include <cmath>

using namespace lb;
using namespace lbtest;

namespace {

class TweenTest : public WorldTest {};

TEST(EaseOutExpo, CurveAndEnds) {
  EXPECT_EQ(EaseOutExpo(-1.0f), 0.0f);
  EXPECT_EQ(EaseOutExpo(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(EaseOutExpo(0.1f), 0.5f);
  EXPECT_FLOAT_EQ(EaseOutExpo(0.5f), 1.0f - 1.0f / 32.0f);
  EXPECT_LT(EaseOutExpo(0.999f), 1.0f);
  EXPECT_EQ(EaseOutExpo(1.0f), 1.0f);
  EXPECT_EQ(EaseOutExpo(2.0f), 1.0f);
}

TEST_F(TweenTest, MoveFollowsTheCurveAndArrivesExactlyOnTime) {
  GameObject* parent = world.CreateGameObject("Parent");
  parent->transform()->SetPosition({100, 0, 0});
  GameObject* o = world.CreateGameObject("O", parent->transform());
  Frame();
  // Begun at the last frame's game time; 0.3 s is nine frames of 1/30 s.
  Tween::MoveTo(*o, {130, 30, 0}, 0.3f);
  EXPECT_FLOAT_EQ(o->transform()->position().x, 100.0f);
  Frame(3);  // t = 0.1 / 0.3
  const float e = EaseOutExpo(1.0f / 3.0f);
  EXPECT_NEAR(o->transform()->position().x, 100.0f + 30.0f * e, 1e-3f);
  EXPECT_NEAR(o->transform()->position().y, 30.0f * e, 1e-3f);
  Frame(5);
  EXPECT_TRUE(Tween::IsMoving(*o));
  Frame();
  EXPECT_FALSE(Tween::IsMoving(*o));
  // A world target under a moved parent: the local position makes up the difference.
  EXPECT_EQ(o->transform()->position(), glm::vec3(130, 30, 0));
  EXPECT_EQ(o->transform()->localPosition(), glm::vec3(30, 30, 0));
}

TEST_F(TweenTest, NewMoveReplacesTheRunningOneFromWhereItIs) {
  GameObject* o = world.CreateGameObject("O");
  Frame();
  Tween::MoveTo(*o, {10, 0, 0}, 1.0f);
  Frame(4);
  const float reached = o->transform()->position().x;
  ASSERT_GT(reached, 0.0f);
  Tween::MoveTo(*o, {0, 10, 0}, 0.2f);
  EXPECT_FLOAT_EQ(o->transform()->position().x, reached);
  Frame(5);
  EXPECT_GT(o->transform()->position().x, 0.0f);
  Frame();
  EXPECT_EQ(o->transform()->position(), glm::vec3(0, 10, 0));
  Frame(30);
  EXPECT_EQ(o->transform()->position(), glm::vec3(0, 10, 0)) << "the first move must not come back";
}

TEST_F(TweenTest, MoveAndScaleRunSideBySide) {
  GameObject* o = world.CreateGameObject("O");
  Frame();
  Tween::ScaleTo(*o, {2, 2, 1}, 0.2f);
  Tween::MoveTo(*o, {5, 0, 0}, 0.4f);
  Frame(7);
  EXPECT_EQ(o->transform()->localScale(), glm::vec3(2, 2, 1));
  EXPECT_TRUE(Tween::IsMoving(*o));
  EXPECT_FALSE(Tween::IsScaling(*o));
  Frame(6);
  EXPECT_EQ(o->transform()->position(), glm::vec3(5, 0, 0));
}

TEST_F(TweenTest, ZeroSecondsPlacesAtOnce) {
  GameObject* o = world.CreateGameObject("O");
  Tween::ScaleTo(*o, {3, 3, 3}, 0.0f);
  EXPECT_EQ(o->transform()->localScale(), glm::vec3(3));
  EXPECT_FALSE(Tween::IsScaling(*o));
}

TEST_F(TweenTest, EndsWithItsObjectAndIgnoresInactiveOnes) {
  GameObject* o = world.CreateGameObject("O");
  Frame();
  Tween::MoveTo(*o, {10, 0, 0}, 1.0f);
  Frame(3);
  o->SetActive(false);
  const glm::vec3 stopped = o->transform()->position();
  o->SetActive(true);
  Frame(40);
  EXPECT_EQ(o->transform()->position(), stopped);
  o->SetActive(false);
  Tween::MoveTo(*o, {0, 0, 0}, 0.1f);
  EXPECT_FALSE(Tween::IsMoving(*o));
  // Destroying a tweened object is an ordinary destruction.
  o->SetActive(true);
  Tween::MoveTo(*o, {0, 0, 0}, 1.0f);
  world.Destroy(o);
  Frame(2);
  EXPECT_EQ(world.Find("O"), nullptr);
}

}  // namespace
