// A small fixture for the Bullet backend tests: a fresh world with helpers that make static
// colliders and bodies with a single collider, step it, and collect the contact events.
#pragma once

#include "backends/bullet/BulletPhysicsWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lb::test {

inline constexpr float kStep = 0.02f;

struct BodyOptions {
  float mass = 1.0f;
  bool useGravity = true;
  bool isKinematic = false;
  BodyConstraints constraints = BodyConstraints::None;
  int layer = 0;
  bool isTrigger = false;
};

class PhysicsTest : public ::testing::Test {
protected:
  std::unique_ptr<PhysicsWorld> world = CreateBulletPhysicsWorld();
  std::vector<ContactEvent> events;

  ColliderId StaticBox(uint64_t userId, glm::vec3 position, glm::vec3 halfExtents, int layer = 0,
                       bool trigger = false) {
    ColliderDef def;
    def.shape = ColliderShape::Box(halfExtents);
    def.ownerPose.position = position;
    def.layer = layer;
    def.isTrigger = trigger;
    def.userId = userId;
    return world->CreateCollider(def);
  }

  BodyId Body(uint64_t userId, glm::vec3 position, const ColliderShape& shape, const BodyOptions& options = {}) {
    BodyDef def;
    def.pose.position = position;
    def.mass = options.mass;
    def.useGravity = options.useGravity;
    def.isKinematic = options.isKinematic;
    def.constraints = options.constraints;
    const BodyId body = world->CreateBody(def);
    ColliderDef collider;
    collider.shape = shape;
    collider.body = body;
    collider.layer = options.layer;
    collider.isTrigger = options.isTrigger;
    collider.userId = userId;
    EXPECT_TRUE(world->CreateCollider(collider).valid());
    return body;
  }

  /// Steps once and keeps the step's events.
  void StepOnce() {
    world->Step(kStep);
    events.insert(events.end(), world->Contacts().begin(), world->Contacts().end());
  }
  void StepFor(int steps) {
    for (int i = 0; i < steps; ++i) StepOnce();
  }

  int Count(ContactKind kind) const {
    int n = 0;
    for (const ContactEvent& e : events) n += e.kind == kind;
    return n;
  }
  /// True when every event names exactly the two user ids a and b (in either order).
  bool AllBetween(uint64_t a, uint64_t b) const {
    for (const ContactEvent& e : events) {
      const bool same = (e.userIdA == a && e.userIdB == b) || (e.userIdA == b && e.userIdB == a);
      if (!same) return false;
    }
    return true;
  }
};

}  // namespace lb::test
