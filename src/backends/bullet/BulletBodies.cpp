// The rigid-body half of the Bullet world's API: creating and removing bodies, placing them,
// velocities, mass, gravity, the kinematic flag, freezes and added accelerations.
#include "backends/bullet/BulletWorld.h"

#include "platform/Log.h"

#include <cmath>

namespace lb::bullet {

bool IsFinite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Yields the pose with a unit rotation, or nothing when a component is not finite; the fallback is
// up to the caller: CreateBody takes the default pose, SetBodyPose ignores the call. A rotation
// with w = 2 and the rest 0 has length 2 and comes out with w = 1.
std::optional<Pose> CheckedPose(const Pose& pose, const char* what) {
  const glm::quat& q = pose.rotation;
  // A NaN or infinity in any of the four components carries through the sum, so testing the length
  // tests them all.
  const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  if (!IsFinite(pose.position) || !std::isfinite(length)) {
    Log::Warning("physics: ", what, " with a position or rotation that is not finite; ignored");
    return std::nullopt;
  }
  Pose out = pose;
  // A rotation of almost zero length has no direction to keep, and dividing by it would give NaN
  // or huge values, so it becomes no rotation.
  out.rotation = length > 1e-6f ? q / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return out;
}

namespace {

// Used at creation, where there is no earlier mass to keep; SetMass rejects the same values but
// keeps the old one. Bullet takes mass 0 to mean a static body.
float CheckedMass(float mass) {
  if (std::isfinite(mass) && mass > 0.0f) return mass;
  Log::Warning("physics: body mass ", mass, " is not above zero; using 1");
  return 1.0f;
}

}  // namespace

BodyId BulletWorld::CreateBody(const BodyDef& def) {
  auto record = std::make_unique<BodyRecord>();
  record->mass = CheckedMass(def.mass);
  record->useGravity = def.useGravity;
  record->isKinematic = def.isKinematic;
  record->constraints = def.constraints;
  record->compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(record->mass, nullptr, placeholder_.get());
  info.m_startWorldTransform = ToBt(CheckedPose(def.pose, "CreateBody").value_or(Pose{}));
  info.m_linearDamping = std::isfinite(def.linearDamping) ? def.linearDamping : 0.0f;
  info.m_angularDamping = std::isfinite(def.angularDamping) ? def.angularDamping : 0.0f;
  record->rigid = std::make_unique<btRigidBody>(info);
  BodyId id;
  BodyRecord* b = bodies_.Insert(std::move(record), id.index, id.generation);
  b->id = id;
  b->info.body = b;
  b->rigid->setUserPointer(&b->info);
  // State comes before AddRigid because Bullet files a body by its flags at the moment it is
  // added.
  ApplyBodyState(*b);
  AddRigid(*b);
  return id;
}

void BulletWorld::DestroyBody(BodyId id) {
  BodyRecord* b = FindBody(id, "DestroyBody");
  if (!b) return;
  // Read before the body goes: this becomes the pose its colliders are held at.
  const Pose last = ToPose(b->rigid->getWorldTransform());
  std::vector<ColliderRecord*> members = b->solids;
  members.insert(members.end(), b->triggers.begin(), b->triggers.end());
  world_->removeRigidBody(b->rigid.get());
  // Its colliders stay where the body left them, as static colliders.
  for (ColliderRecord* c : members) {
    if (c->object) {
      world_->removeCollisionObject(c->object.get());
      c->object.reset();
    }
    std::erase(dirtyColliders_, c);
    c->dirty = false;
    c->body = nullptr;
    c->ownerPose = last;
  }
  b->solids.clear();
  b->triggers.clear();
  // Placed only after each has lost its body and taken the last pose, so that they go back as
  // static colliders.
  for (ColliderRecord* c : members) Place(*c);
  // No pointer to the record may stay in the dirty list once Erase has run.
  std::erase(dirtyBodies_, b);
  bodies_.Erase(id.index);
}

bool BulletWorld::IsValid(BodyId id) const { return bodies_.Get(id.index, id.generation) != nullptr; }

Pose BulletWorld::GetBodyPose(BodyId id) const {
  const BodyRecord* b = FindBody(id, "GetBodyPose");
  return b ? ToPose(b->rigid->getWorldTransform()) : Pose{};
}

void BulletWorld::SetBodyPose(BodyId id, const Pose& pose) {
  BodyRecord* b = FindBody(id, "SetBodyPose");
  const std::optional<Pose> checked = CheckedPose(pose, "SetBodyPose");
  if (!b || !checked) return;
  // The comparison is exact and made after the rotation is normalised, so a difference in the last
  // bit already counts as a move.
  const btTransform target = ToBt(*checked);
  // The engine may hand every pose in every step; an unchanged one must not wake anything.
  if (target == b->rigid->getWorldTransform()) return;
  if (b->isKinematic) {
    // Only the current transform moves: Bullet takes the kinematic velocity from the last one.
    b->rigid->setWorldTransform(target);
    // Bullet derives no velocity for a sleeping kinematic body, so it is woken here and its sleep
    // timer starts again from zero.
    b->rigid->forceActivationState(ACTIVE_TAG);
    b->rigid->setDeactivationTime(0.0f);
    b->moved = true;
  } else {
    b->rigid->setCenterOfMassTransform(target);
  }
  MarkDirty(*b);
}

glm::vec3 BulletWorld::GetLinearVelocity(BodyId id) const {
  const BodyRecord* b = FindBody(id, "GetLinearVelocity");
  return b ? ToGlm(b->rigid->getLinearVelocity()) : glm::vec3(0.0f);
}

void BulletWorld::SetLinearVelocity(BodyId id, glm::vec3 velocity) {
  BodyRecord* b = FindBody(id, "SetLinearVelocity");
  if (!b) return;
  if (!IsFinite(velocity)) {
    Log::Warning("physics: SetLinearVelocity with a value that is not finite; ignored");
    return;
  }
  // The factor masks each axis: with (1, 0, 1) a velocity of (3, 5, 2) becomes (3, 0, 2), so an
  // axis with factor 0 gets no velocity.
  b->rigid->setLinearVelocity(ToBt(velocity) * b->rigid->getLinearFactor());
}

glm::vec3 BulletWorld::GetAngularVelocity(BodyId id) const {
  const BodyRecord* b = FindBody(id, "GetAngularVelocity");
  return b ? ToGlm(b->rigid->getAngularVelocity()) : glm::vec3(0.0f);
}

void BulletWorld::SetAngularVelocity(BodyId id, glm::vec3 velocity) {
  BodyRecord* b = FindBody(id, "SetAngularVelocity");
  if (!b) return;
  if (!IsFinite(velocity)) {
    Log::Warning("physics: SetAngularVelocity with a value that is not finite; ignored");
    return;
  }
  b->rigid->setAngularVelocity(ToBt(velocity) * b->rigid->getAngularFactor());
}

void BulletWorld::SetMass(BodyId id, float mass) {
  BodyRecord* b = FindBody(id, "SetMass");
  if (!b) return;
  if (!std::isfinite(mass) || mass <= 0.0f) {
    Log::Warning("physics: body mass ", mass, " is not above zero; kept ", b->mass);
    return;
  }
  b->mass = mass;
  ApplyBodyState(*b);
}

void BulletWorld::SetUseGravity(BodyId id, bool useGravity) {
  BodyRecord* b = FindBody(id, "SetUseGravity");
  if (!b || b->useGravity == useGravity) return;
  b->useGravity = useGravity;
  // The flag is kept for a kinematic body too, but its gravity stays zero. Bullet expects an
  // acceleration here and multiplies it by the mass itself.
  b->rigid->setGravity(useGravity && !b->isKinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
}

void BulletWorld::SetKinematic(BodyId id, bool isKinematic) {
  BodyRecord* b = FindBody(id, "SetKinematic");
  if (!b || b->isKinematic == isKinematic) return;
  b->isKinematic = isKinematic;
  // The velocity Bullet derived from a kinematic body's moves is no push for a falling one.
  b->rigid->setLinearVelocity(btVector3(0, 0, 0));
  b->rigid->setAngularVelocity(btVector3(0, 0, 0));
  // Bullet keeps kinematic and dynamic bodies in different lists: it has to leave and re-enter.
  world_->removeRigidBody(b->rigid.get());
  // The new flag has to be applied while the body is out of the world, or AddRigid would file it
  // as its old kind.
  ApplyBodyState(*b);
  AddRigid(*b);
}

void BulletWorld::SetConstraints(BodyId id, BodyConstraints constraints) {
  BodyRecord* b = FindBody(id, "SetConstraints");
  if (!b) return;
  b->constraints = constraints;
  ApplyConstraints(*b);
}

void BulletWorld::AddAcceleration(BodyId id, glm::vec3 acceleration) {
  BodyRecord* b = FindBody(id, "AddAcceleration");
  if (!b) return;
  if (!IsFinite(acceleration)) {
    Log::Warning("physics: AddAcceleration with a value that is not finite; ignored");
    return;
  }
  // Calls add up: (0, 0, 3) and then (0, 0, 4) add (0, 0, 7) in all. Kept apart from pendingForce
  // because the effect of a force depends on the mass and that of an acceleration does not.
  b->pendingAcceleration += acceleration;
}

void BulletWorld::AddForce(BodyId id, glm::vec3 force) {
  BodyRecord* b = FindBody(id, "AddForce");
  if (!b) return;
  if (!IsFinite(force)) {
    Log::Warning("physics: AddForce with a value that is not finite; ignored");
    return;
  }
  b->pendingForce += force;
}

}  // namespace lb::bullet
