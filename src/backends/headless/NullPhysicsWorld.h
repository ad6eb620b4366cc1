// The headless physics world: bodies keep the poses and velocities they are given, nothing
// collides and every query misses. The default of a world that the program gives no physics.
#pragma once

#include "platform/Physics.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lb {

/// A world where nothing collides and every query misses. Bodies keep the poses and velocities
/// they are given and never move on their own; handles stay valid until destroyed.
class NullPhysicsWorld final : public PhysicsWorld {
public:
  BodyId CreateBody(const BodyDef& def) override {
    // Bodies and colliders draw on the same counter: creating a body, a collider and a body gives
    // indices 1, 2 and 3. Destroying one does not free its index for reuse.
    const BodyId id{nextIndex_++, 1};
    // Only the pose is taken from the definition; both velocities start at zero.
    bodies_[id.index] = NullBody{def.pose, glm::vec3(0.0f), glm::vec3(0.0f)};
    return id;
  }
  void DestroyBody(BodyId body) override { bodies_.erase(body.index); }
  bool IsValid(BodyId body) const override { return body.valid() && bodies_.count(body.index) != 0; }
  // A body that was destroyed or never made reads as a default Pose, and its velocities as zero,
  // so callers get no error.
  Pose GetBodyPose(BodyId body) const override { return Find(body) ? Find(body)->pose : Pose{}; }
  void SetBodyPose(BodyId body, const Pose& pose) override {
    // Writing to a body that is not there does nothing; it does not create an entry.
    if (NullBody* b = Find(body)) b->pose = pose;
  }
  glm::vec3 GetLinearVelocity(BodyId body) const override { return Find(body) ? Find(body)->linear : glm::vec3(0.0f); }
  void SetLinearVelocity(BodyId body, glm::vec3 v) override {
    if (NullBody* b = Find(body)) b->linear = v;
  }
  glm::vec3 GetAngularVelocity(BodyId body) const override {
    return Find(body) ? Find(body)->angular : glm::vec3(0.0f);
  }
  void SetAngularVelocity(BodyId body, glm::vec3 v) override {
    if (NullBody* b = Find(body)) b->angular = v;
  }
  void SetMass(BodyId, float) override {}
  void SetUseGravity(BodyId, bool) override {}
  void SetKinematic(BodyId, bool) override {}
  void SetConstraints(BodyId, BodyConstraints) override {}
  void AddAcceleration(BodyId, glm::vec3) override {}
  void AddForce(BodyId, glm::vec3) override {}

  ColliderId CreateCollider(const ColliderDef&) override {
    const ColliderId id{nextIndex_++, 1};
    colliders_.insert(id.index);
    return id;
  }
  void DestroyCollider(ColliderId collider) override { colliders_.erase(collider.index); }
  bool IsValid(ColliderId collider) const override { return collider.valid() && colliders_.count(collider.index) != 0; }
  void SetColliderPose(ColliderId, const Pose&) override {}
  void SetColliderOffset(ColliderId, const Pose&) override {}
  void SetColliderLayer(ColliderId, int) override {}
  void SetColliderTrigger(ColliderId, bool) override {}
  // No link is stored, so destroying a body leaves its colliders valid until each is destroyed
  // itself.
  void AttachCollider(ColliderId, BodyId) override {}

  // Kept only to be read back; Step ignores it and no velocity changes.
  void SetGravity(glm::vec3 gravity) override { gravity_ = gravity; }
  glm::vec3 Gravity() const override { return gravity_; }
  void SetLayerCollision(int, int, bool) override {}
  // False even for a pair just enabled with SetLayerCollision, which stores nothing.
  bool LayersCollide(int, int) const override { return false; }
  void Step(float) override {}
  // Nothing adds to this list, so it is empty after every step; the reference lasts as long as the
  // world.
  const std::vector<ContactEvent>& Contacts() const override { return contacts_; }
  std::optional<RaycastHit> Raycast(glm::vec3, glm::vec3, float, LayerBits, bool) override { return std::nullopt; }
  std::optional<RaycastHit> SphereCast(glm::vec3, float, glm::vec3, float, LayerBits, bool) override {
    return std::nullopt;
  }
  std::vector<uint64_t> OverlapSphere(glm::vec3, float, LayerBits, bool) override { return {}; }

private:
  struct NullBody {
    Pose pose;
    glm::vec3 linear;
    glm::vec3 angular;
  };
  // Needs both a valid handle and an entry under its index. The pointer survives the creation of
  // other bodies, because an unordered_map does not move its elements when it grows, but it
  // dangles once this body is destroyed.
  const NullBody* Find(BodyId body) const {
    auto it = bodies_.find(body.index);
    return body.valid() && it != bodies_.end() ? &it->second : nullptr;
  }
  NullBody* Find(BodyId body) {
    auto it = bodies_.find(body.index);
    return body.valid() && it != bodies_.end() ? &it->second : nullptr;
  }

  // Starts at 1, so index 0 is not given to the first body or collider.
  uint32_t nextIndex_ = 1;
  std::unordered_map<uint32_t, NullBody> bodies_;
  std::unordered_set<uint32_t> colliders_;
  std::vector<ContactEvent> contacts_;
  glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
};

}  // namespace lb
