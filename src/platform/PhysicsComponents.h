// The physics components game code puts on scene objects: Rigidbody and the colliders, plus
// the queries (rays, sphere casts) that answer with colliders. The engine keeps them in step
// with the physics world: poses the game sets go in before each step and each query; dynamic
// bodies' poses come back after each step; contacts become OnTrigger/OnCollision callbacks.
#pragma once

#include "platform/Physics.h"
#include "platform/World.h"

#include <optional>
#include <vector>

namespace lb {

class Rigidbody;
class PhysicsScene;

/// Which colliders a query sees, by layer bits and whether triggers count.
enum class QueryTriggers { Ignore, Collide };

class Collider : public Component {
public:
  bool isTrigger = false;
  glm::vec3 center{0.0f};  ///< offset from the object's origin, in its own frame (unscaled)

  /// The rigid body this collider moves with: on its object or the nearest ancestor.
  Rigidbody* attachedRigidbody() const;
  /// The collider's shape in its object's frame, the object's world scale applied.
  virtual ColliderShape Shape() const = 0;
  void SetTrigger(bool trigger);

  void OnEnable() override;
  void OnDisable() override;

private:
  friend class PhysicsScene;
  ColliderId id_{};
  uint64_t userId_ = 0;    // the id contacts and hits name it by while it is built
  bool sizeless_ = false;  // scaled to nothing: kept out of the physics until it has a size
  Rigidbody* body_ = nullptr;
  Pose lastPose_;
  glm::vec3 lastScale_{1.0f};
  int lastLayer_ = -1;
};

class BoxCollider final : public Collider {
  LB_COMPONENT(BoxCollider)
public:
  glm::vec3 size{1.0f};
  static void Fields(FieldList<BoxCollider>& f) {
    f("isTrigger", &BoxCollider::isTrigger)("center", &BoxCollider::center)("size", &BoxCollider::size);
  }
  ColliderShape Shape() const override;
};

class SphereCollider final : public Collider {
  LB_COMPONENT(SphereCollider)
public:
  float radius = 0.5f;
  static void Fields(FieldList<SphereCollider>& f) {
    f("isTrigger", &SphereCollider::isTrigger)("center", &SphereCollider::center)("radius", &SphereCollider::radius);
  }
  ColliderShape Shape() const override;
};

class CapsuleCollider final : public Collider {
  LB_COMPONENT(CapsuleCollider)
public:
  float radius = 0.5f;
  float height = 2.0f;  ///< along the object's local Y, caps included
  static void Fields(FieldList<CapsuleCollider>& f) {
    f("isTrigger", &CapsuleCollider::isTrigger)("center", &CapsuleCollider::center)("radius", &CapsuleCollider::radius)(
        "height", &CapsuleCollider::height);
  }
  ColliderShape Shape() const override;
};

/// A static triangle mesh (never on a rigid body). `mesh` names a built-in shape ("coin": a
/// flat cylinder of radius 0.5 and height 0.1 along local Y) or is empty to use `vertices`.
class MeshCollider final : public Collider {
  LB_COMPONENT(MeshCollider)
public:
  std::string mesh;
  std::vector<glm::vec3> vertices;
  std::vector<int> indices;
  static void Fields(FieldList<MeshCollider>& f) {
    f("isTrigger", &MeshCollider::isTrigger)("center", &MeshCollider::center)("mesh", &MeshCollider::mesh)(
        "vertices", &MeshCollider::vertices)("indices", &MeshCollider::indices);
  }
  ColliderShape Shape() const override;
};

class Rigidbody final : public Component {
  LB_COMPONENT(Rigidbody)
public:
  float mass = 1.0f;
  bool useGravity = true;
  bool isKinematic = false;
  /// Freezes as bits: 2/4/8 position x/y/z, 16/32/64 rotation x/y/z (126 all).
  int constraints = 0;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  static void Fields(FieldList<Rigidbody>& f) {
    f("mass", &Rigidbody::mass)("useGravity", &Rigidbody::useGravity)("isKinematic", &Rigidbody::isKinematic)(
        "constraints", &Rigidbody::constraints)("drag", &Rigidbody::drag)("angularDrag", &Rigidbody::angularDrag);
  }

  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& v);
  void SetUseGravity(bool on);
  void SetKinematic(bool on);
  void SetConstraints(BodyConstraints c);
  BodyConstraints GetConstraints() const { return BodyConstraints(uint32_t(constraints)); }
  /// Adds an acceleration for the next physics step, whatever the mass.
  void AddAcceleration(const glm::vec3& a);

  void OnEnable() override;
  void OnDisable() override;

private:
  friend class PhysicsScene;
  BodyId id_{};
  Pose lastPose_;
};

/// What a contact callback hears about the other side.
struct Collision {
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  Rigidbody* rigidbody = nullptr;
};

struct RaycastInfo {
  Collider* collider = nullptr;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
};

/// The physics of a world: owns the backend, keeps components and bodies in step, dispatches
/// contacts, answers queries. Reached as World::physics().
class PhysicsScene {
public:
  explicit PhysicsScene(World& world);
  ~PhysicsScene();
  /// Replaces the backend (the app picks Bullet); colliders and bodies are rebuilt in it.
  void SetBackend(std::unique_ptr<PhysicsWorld> backend);
  PhysicsWorld& backend() { return *backend_; }

  /// One fixed step: poses in, simulate, poses out, contact callbacks.
  void Step(float dt);
  /// Pushes every pose the game changed into the backend (done before steps and queries).
  void Sync();

  std::optional<RaycastInfo> Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                     const LayerMask& mask, QueryTriggers triggers = QueryTriggers::Ignore);
  /// One ray from each origin, all of one direction and length: the hits in the origins' order.
  std::vector<std::optional<RaycastInfo>> RaycastRow(std::span<const glm::vec3> origins, const glm::vec3& direction,
                                                     float maxDistance, const LayerMask& mask,
                                                     QueryTriggers triggers = QueryTriggers::Ignore);
  std::optional<RaycastInfo> SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                        float maxDistance, const LayerMask& mask,
                                        QueryTriggers triggers = QueryTriggers::Ignore);

  // Used by the components.
  void Add(Collider* c);
  void Remove(Collider* c);
  void Add(Rigidbody* b);
  void Remove(Rigidbody* b);
  void BodyChanged(Rigidbody* b);
  std::size_t ColliderCount() const { return colliders_.size(); }
  /// Colliders that contacts and hits can name (one per built collider): it returns to where
  /// it was once added colliders are gone.
  std::size_t KnownColliderIds() const { return byUserId_.size(); }

private:
  void Build(Collider* c);
  /// Takes a built collider out of the backend and forgets its id.
  void Unbuild(Collider* c);
  void BuildBody(Rigidbody* b);
  void Dispatch();
  Collider* ColliderOf(uint64_t userId) const;
  std::optional<RaycastInfo> ToInfo(const std::optional<RaycastHit>& hit) const;

  World& world_;
  std::unique_ptr<PhysicsWorld> backend_;
  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> bodies_;
  std::vector<Collider*> pending_;
  std::unordered_map<uint64_t, Ref<Collider>> byUserId_;
  uint64_t nextUserId_ = 1;
  // While contacts are dispatched, ids of colliders taken out then are forgotten only after.
  bool dispatching_ = false;
  std::vector<uint64_t> forgotten_;
  // Transform::ChangeEpoch() as of the last sync: transforms stamped later have moved since.
  uint64_t syncedEpoch_ = 0;
};

}  // namespace lb
