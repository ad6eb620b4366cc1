// The Bullet physics backend: creates a PhysicsWorld simulated by Bullet (rigid bodies with a
// compound shape per body, kinematic bodies, per-axis freezes, triggers, contact events after
// each step, ray and sphere casts, sphere overlaps). It does not do joints, continuous
// collision detection or per-collider materials on a body with several colliders.
#pragma once

#include "platform/Physics.h"

#include <memory>

namespace lb {

/// A new, empty Bullet world with gravity (0, -9.81, 0) and every layer pair interacting.
std::unique_ptr<PhysicsWorld> CreateBulletPhysicsWorld();

}  // namespace lb
