// The null physics world: it keeps what it is given, simulates nothing and misses every query.
#include "backends/headless/NullPhysicsWorld.h"
#include "platform/Physics.h"

#include <gtest/gtest.h>

namespace lb {
namespace {

TEST(NullPhysicsWorld, KeepsPosesAndHandlesButSimulatesNothing) {
  NullPhysicsWorld world;
  BodyDef def;
  def.pose.position = {1, 2, 3};
  const BodyId body = world.CreateBody(def);
  ColliderDef collider;
  collider.body = body;
  const ColliderId id = world.CreateCollider(collider);
  // At 5 along z, one step of 0.02 would move the body by 0.1, so the unchanged position below
  // shows that nothing is integrated, and the unchanged velocity shows that the acceleration had
  // no effect.
  world.SetLinearVelocity(body, {0, 0, 5});
  world.AddAcceleration(body, {0, -500, 0});
  world.Step(0.02f);
  EXPECT_EQ(world.GetBodyPose(body).position, glm::vec3(1, 2, 3));
  EXPECT_EQ(world.GetLinearVelocity(body), glm::vec3(0, 0, 5));
  EXPECT_TRUE(world.Contacts().empty());
  // The ray comes down through the body's position and the sphere starts on it, so neither miss is
  // due to poor aim.
  EXPECT_FALSE(world.Raycast({1, 10, 3}, {0, -1, 0}, 100, kAllLayers, true).has_value());
  EXPECT_FALSE(world.SphereCast({1, 2, 3}, 5, {0, -1, 0}, 10, kAllLayers, true).has_value());
  EXPECT_TRUE(world.IsValid(id));
  world.DestroyCollider(id);
  world.DestroyBody(body);
  EXPECT_FALSE(world.IsValid(id));
  EXPECT_FALSE(world.IsValid(body));
}

}  // namespace
}  // namespace lb
