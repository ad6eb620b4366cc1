// What the Bullet world keeps per body and per collider, the slot map that hands out their
// generational handles, and conversions between glm and Bullet maths. Internal to the backend.
#pragma once

#include "platform/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <vector>

namespace lb::bullet {

struct BodyRecord;
struct ColliderRecord;

/// Rows of the layer matrix: bit b of row a set means layers a and b interact.
using LayerMatrix = std::array<uint32_t, 32>;

/// Attached as user pointer to every Bullet collision object the world owns: the body's own
/// rigid body (collider == nullptr) or a collider's own object (static or a trigger on a body).
struct ObjectInfo {
  BodyRecord* body = nullptr;
  ColliderRecord* collider = nullptr;
  uint32_t layerBits = 0;  ///< layers of the colliders this object carries
};

struct ColliderRecord {
  ColliderId id;
  uint64_t serial = 0;  ///< creation order; orders the pairs in contact events
  uint64_t userId = 0;
  int layer = 0;
  bool isTrigger = false;
  ShapeKind kind = ShapeKind::Box;
  float friction = 0.6f;
  float restitution = 0.0f;
  Pose offset;
  Pose ownerPose;  ///< static colliders: where the owner stands
  BodyRecord* body = nullptr;
  const LayerMatrix* matrix = nullptr;  ///< read by the compound child filter
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btCollisionShape> shape;
  /// Its own collision object, unless it is a solid child of its body's compound shape.
  std::unique_ptr<btCollisionObject> object;
  ObjectInfo info;
  bool dirty = false;
  bool woken = false;  ///< static: awake for the coming step only
};

struct BodyRecord {
  BodyId id;
  float mass = 1.0f;
  bool useGravity = true;
  bool isKinematic = false;
  BodyConstraints constraints = BodyConstraints::None;
  glm::vec3 pendingAcceleration{0.0f};
  glm::vec3 pendingForce{0.0f};
  std::unique_ptr<btRigidBody> rigid;
  std::unique_ptr<btCompoundShape> compound;
  /// Solid colliders, in the order of the compound's children (a child index names one).
  std::vector<ColliderRecord*> solids;
  /// Trigger colliders: objects of their own that follow the body.
  std::vector<ColliderRecord*> triggers;
  ObjectInfo info;
  bool moved = false;  ///< kinematic: placed since the last step
  bool dirty = false;
};

/// Owns records and hands out handles that carry a generation. Iteration is in slot order, so
/// it is the same run to run.
template <class T>
class SlotMap {
public:
  /// Stores `item`, fills in its handle fields and returns it.
  T* Insert(std::unique_ptr<T> item, uint32_t& index, uint32_t& generation) {
    if (freeSlots_.empty()) {
      slots_.push_back(Slot{});
      index = static_cast<uint32_t>(slots_.size() - 1);
    } else {
      index = freeSlots_.back();
      freeSlots_.pop_back();
    }
    Slot& slot = slots_[index];
    generation = ++slot.generation;
    slot.item = std::move(item);
    return slot.item.get();
  }
  T* Get(uint32_t index, uint32_t generation) const {
    if (generation == 0 || index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    return slot.generation == generation ? slot.item.get() : nullptr;
  }
  void Erase(uint32_t index) {
    slots_[index].item.reset();
    freeSlots_.push_back(index);
  }
  template <class F>
  void ForEach(F&& fn) const {
    for (const Slot& slot : slots_)
      if (slot.item) fn(*slot.item);
  }
  void Clear() {
    slots_.clear();
    freeSlots_.clear();
  }

private:
  struct Slot {
    std::unique_ptr<T> item;
    uint32_t generation = 0;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
};

inline btVector3 ToBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }
inline Pose ToPose(const btTransform& t) { return Pose{ToGlm(t.getOrigin()), ToGlm(t.getRotation())}; }

inline uint32_t LayerBit(int layer) { return 1u << layer; }

/// The info attached to a Bullet object the world owns.
inline const ObjectInfo* InfoOf(const btCollisionObject* object) {
  return static_cast<const ObjectInfo*>(object->getUserPointer());
}

/// The collider that a contact or hit on `object` names; `childIndex` picks a compound child.
inline ColliderRecord* ResolveCollider(const btCollisionObject* object, int childIndex) {
  const ObjectInfo* info = InfoOf(object);
  if (!info) return nullptr;
  if (info->collider) return info->collider;
  if (!info->body || childIndex < 0 || childIndex >= int(info->body->solids.size())) return nullptr;
  return info->body->solids[childIndex];
}

}  // namespace lb::bullet
