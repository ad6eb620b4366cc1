// The Bullet world's set-up, its step, and where bodies and colliders sit in it: a body's rigid
// body with its compound of solid colliders, and the objects of static and trigger colliders.
#include "backends/bullet/BulletWorld.h"

#include "backends/bullet/BulletPhysicsWorld.h"
#include "platform/Log.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace lb {

std::unique_ptr<PhysicsWorld> CreateBulletPhysicsWorld() { return std::make_unique<bullet::BulletWorld>(); }

namespace bullet {
namespace {

// Share of a penetration the solver removes in one step. Bullet's 0.2 lets a body that the game
// places 0.5 units into a wall every step sink through it; all of it keeps the body in front.
constexpr float kPushOutErp = 1.0f;
// Every penetration is removed by moving the body, never by giving it speed: a speed would
// make a landing body hop off the ground for a few steps (and report Exit and Enter again).
constexpr float kSplitImpulseAlways = 0.0f;

// Filters the children of compound shapes by layer; the broadphase only sees whole objects.
// Every shape of ours names its collider; a compound (or the placeholder) names none.
bool ChildLayersInteract(const btCollisionShape* shape0, const btCollisionShape* shape1) {
  const auto* a = static_cast<const ColliderRecord*>(shape0->getUserPointer());
  const auto* b = static_cast<const ColliderRecord*>(shape1->getUserPointer());
  if (!a || !b || !a->matrix) return true;
  return ((*a->matrix)[a->layer] & LayerBit(b->layer)) != 0;
}

}  // namespace

bool LayerBitsInteract(const LayerMatrix& matrix, uint32_t bitsA, uint32_t bitsB) {
  for (uint32_t bits = bitsA; bits != 0; bits &= bits - 1) {
    if (matrix[std::countr_zero(bits)] & bitsB) return true;
  }
  return false;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  const ObjectInfo* a = InfoOf(static_cast<btCollisionObject*>(proxy0->m_clientObject));
  const ObjectInfo* b = InfoOf(static_cast<btCollisionObject*>(proxy1->m_clientObject));
  if (!a || !b) return false;
  // Two static colliders never report anything, and a body does not touch itself.
  if (!a->body && !b->body) return false;
  if (a->body == b->body) return false;
  return LayerBitsInteract(*matrix, a->layerBits, b->layerBits);
}

BulletWorld::BulletWorld() {
  matrix_.fill(0xFFFFFFFFu);
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<TriggerDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                     config_.get());
  world_->setGravity(ToBt(gravity_));
  // Only objects that are awake (moved or simulated) recompute their bounds each step.
  world_->setForceUpdateAllAabbs(false);
  world_->getSolverInfo().m_erp2 = kPushOutErp;
  world_->getSolverInfo().m_splitImpulsePenetrationThreshold = kSplitImpulseAlways;
  filter_.matrix = &matrix_;
  world_->getPairCache()->setOverlapFilterCallback(&filter_);
  placeholder_ = std::make_unique<btSphereShape>(0.01f);
  gCompoundChildShapePairCallback = &ChildLayersInteract;
  gCompoundCompoundChildShapePairCallback = &ChildLayersInteract;
}

BulletWorld::~BulletWorld() {
  // Bullet's world walks its objects when it goes, so they leave it first.
  colliders_.ForEach([&](ColliderRecord& c) {
    if (c.object) world_->removeCollisionObject(c.object.get());
  });
  bodies_.ForEach([&](BodyRecord& b) { world_->removeRigidBody(b.rigid.get()); });
  world_.reset();
  bodies_.Clear();
  colliders_.Clear();
}

BodyRecord* BulletWorld::FindBody(BodyId id, const char* operation) const {
  BodyRecord* body = bodies_.Get(id.index, id.generation);
  if (!body) Log::Warning("physics: ", operation, " on a body that does not exist");
  return body;
}

ColliderRecord* BulletWorld::FindCollider(ColliderId id, const char* operation) const {
  ColliderRecord* collider = colliders_.Get(id.index, id.generation);
  if (!collider) Log::Warning("physics: ", operation, " on a collider that does not exist");
  return collider;
}

// ---- Bodies in the Bullet world ----

void BulletWorld::ApplyBodyState(BodyRecord& b) {
  btRigidBody& rigid = *b.rigid;
  int flags = rigid.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rigid.setCollisionFlags(flags);
  btCollisionShape* shape = b.solids.empty() ? static_cast<btCollisionShape*>(placeholder_.get()) : b.compound.get();
  rigid.setCollisionShape(shape);
  btVector3 inertia(0, 0, 0);
  if (!b.isKinematic) shape->calculateLocalInertia(b.mass, inertia);
  rigid.setMassProps(b.isKinematic ? 0.0f : b.mass, inertia);
  // Gravity is ours to give per body, so the world's never overrides useGravity.
  rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rigid.setGravity(b.useGravity && !b.isKinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
  ApplyConstraints(b);
  rigid.updateInertiaTensor();
  b.info.layerBits = 0;
  for (const ColliderRecord* c : b.solids) b.info.layerBits |= LayerBit(c->layer);
  if (!b.solids.empty()) {
    rigid.setFriction(b.solids.front()->friction);
    rigid.setRestitution(b.solids.front()->restitution);
  }
}

void BulletWorld::ApplyConstraints(BodyRecord& b) {
  auto axis = [&](BodyConstraints freeze) { return HasConstraint(b.constraints, freeze) ? 0.0f : 1.0f; };
  const btVector3 linear(axis(BodyConstraints::FreezePositionX), axis(BodyConstraints::FreezePositionY),
                         axis(BodyConstraints::FreezePositionZ));
  const btVector3 angular(axis(BodyConstraints::FreezeRotationX), axis(BodyConstraints::FreezeRotationY),
                          axis(BodyConstraints::FreezeRotationZ));
  b.rigid->setLinearFactor(linear);
  b.rigid->setAngularFactor(angular);
  b.rigid->setLinearVelocity(b.rigid->getLinearVelocity() * linear);
  b.rigid->setAngularVelocity(b.rigid->getAngularVelocity() * angular);
}

void BulletWorld::AddRigid(BodyRecord& b) {
  world_->addRigidBody(b.rigid.get());
  // Dynamic bodies never sleep: Bullet would not wake them when the ground under them goes.
  // A kinematic body is awake for this step and sleeps once it stops being moved.
  b.rigid->forceActivationState(b.isKinematic ? ACTIVE_TAG : DISABLE_DEACTIVATION);
  b.moved = true;
  MarkDirty(b);
}

void BulletWorld::RebuildBody(BodyRecord& b) {
  world_->removeRigidBody(b.rigid.get());
  auto compound = std::make_unique<btCompoundShape>();
  for (const ColliderRecord* c : b.solids) compound->addChildShape(ToBt(c->offset), c->shape.get());
  // The old compound goes only after the body points at the new one.
  std::swap(b.compound, compound);
  ApplyBodyState(b);
  AddRigid(b);
}

// ---- Colliders in the Bullet world ----

btTransform BulletWorld::ColliderWorldTransform(const ColliderRecord& c) const {
  const btTransform owner = c.body ? c.body->rigid->getWorldTransform() : ToBt(c.ownerPose);
  return owner * ToBt(c.offset);
}

void BulletWorld::Place(ColliderRecord& c) {
  if (c.body && !c.isTrigger) {
    c.body->solids.push_back(&c);
    RebuildBody(*c.body);
    return;
  }
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  c.info = ObjectInfo{c.body, &c, LayerBit(c.layer)};
  c.object->setUserPointer(&c.info);
  int flags = c.isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  flags |= c.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  c.object->setCollisionFlags(flags);
  c.object->setFriction(c.friction);
  c.object->setRestitution(c.restitution);
  c.object->setWorldTransform(ColliderWorldTransform(c));
  world_->addCollisionObject(c.object.get());
  if (c.body) {
    c.body->triggers.push_back(&c);
    c.object->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    WakeStatic(c);
  }
}

void BulletWorld::Unplace(ColliderRecord& c) {
  std::erase(dirtyColliders_, &c);
  std::erase(wokenStatics_, &c);
  c.dirty = false;
  c.woken = false;
  if (c.object) {
    world_->removeCollisionObject(c.object.get());
    c.object.reset();
    if (c.body) std::erase(c.body->triggers, &c);
    return;
  }
  if (c.body) {
    std::erase(c.body->solids, &c);
    RebuildBody(*c.body);
  }
}

void BulletWorld::ReaddAll() {
  // The broadphase filters a pair only when it first appears; re-adding filters them all again.
  colliders_.ForEach([&](ColliderRecord& c) {
    if (!c.object) return;
    const int state = c.object->getActivationState();
    world_->removeCollisionObject(c.object.get());
    world_->addCollisionObject(c.object.get());
    c.object->forceActivationState(state);
    if (!c.body) WakeStatic(c);
  });
  bodies_.ForEach([&](BodyRecord& b) {
    world_->removeRigidBody(b.rigid.get());
    AddRigid(b);
  });
}

void BulletWorld::MarkDirty(BodyRecord& b) {
  if (b.dirty) return;
  b.dirty = true;
  dirtyBodies_.push_back(&b);
}

void BulletWorld::MarkDirty(ColliderRecord& c) {
  if (c.dirty) return;
  c.dirty = true;
  dirtyColliders_.push_back(&c);
}

void BulletWorld::WakeStatic(ColliderRecord& c) {
  // A sleeping static collider is skipped against sleeping kinematic bodies; awake for one
  // step, it meets everything where it now stands.
  if (!c.woken) {
    c.woken = true;
    c.object->forceActivationState(ACTIVE_TAG);
    wokenStatics_.push_back(&c);
  }
  MarkDirty(c);
}

// ---- The step ----

void BulletWorld::Flush() {
  for (ColliderRecord* c : dirtyColliders_) {
    c->dirty = false;
    if (c->object) world_->updateSingleAabb(c->object.get());
  }
  dirtyColliders_.clear();
  for (BodyRecord* b : dirtyBodies_) {
    b->dirty = false;
    world_->updateSingleAabb(b->rigid.get());
    for (ColliderRecord* t : b->triggers) {
      t->object->setWorldTransform(ColliderWorldTransform(*t));
      world_->updateSingleAabb(t->object.get());
    }
  }
  dirtyBodies_.clear();
}

void BulletWorld::ApplyPendingForces() {
  bodies_.ForEach([](BodyRecord& b) {
    const glm::vec3 force = b.pendingAcceleration * b.mass + b.pendingForce;
    b.pendingAcceleration = glm::vec3(0.0f);
    b.pendingForce = glm::vec3(0.0f);
    if (b.isKinematic || force == glm::vec3(0.0f)) return;
    // Bullet scales the force by the body's linear factor, so frozen axes stay still.
    b.rigid->applyCentralForce(ToBt(force));
  });
}

void BulletWorld::SettleAfterStep() {
  bodies_.ForEach([&](BodyRecord& b) {
    if (b.isKinematic) {
      if (!b.moved && b.rigid->getActivationState() != ISLAND_SLEEPING) b.rigid->forceActivationState(ISLAND_SLEEPING);
    } else {
      // The simulation moved it: its bounds and its triggers follow before the next query.
      MarkDirty(b);
    }
    b.moved = false;
  });
  for (ColliderRecord* c : wokenStatics_) {
    c->woken = false;
    c->object->forceActivationState(ISLAND_SLEEPING);
  }
  wokenStatics_.clear();
}

void BulletWorld::Step(float dt) {
  contacts_.clear();
  if (!(dt > 0.0f) || !std::isfinite(dt)) {
    Log::Warning("physics: step of ", dt, " seconds ignored; a step must be a positive time");
    return;
  }
  Flush();
  ApplyPendingForces();
  // No sub-steps: one simulation step of exactly dt.
  dispatcher_->contained.clear();
  world_->stepSimulation(dt, 0, dt);
  SettleAfterStep();
  ScanContacts();
}

void BulletWorld::SetGravity(glm::vec3 gravity) {
  gravity_ = gravity;
  world_->setGravity(ToBt(gravity));
  bodies_.ForEach([&](BodyRecord& b) {
    b.rigid->setGravity(b.useGravity && !b.isKinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
  });
}

void BulletWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Warning("physics: layer pair (", a, ", ", b, ") is outside 0..31; ignored");
    return;
  }
  const uint32_t before = matrix_[a];
  matrix_[a] = collide ? (matrix_[a] | LayerBit(b)) : (matrix_[a] & ~LayerBit(b));
  matrix_[b] = collide ? (matrix_[b] | LayerBit(a)) : (matrix_[b] & ~LayerBit(a));
  if (matrix_[a] != before) ReaddAll();
}

bool BulletWorld::LayersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (matrix_[a] & LayerBit(b)) != 0;
}

}  // namespace bullet
}  // namespace lb
