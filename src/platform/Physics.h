// The 3D physics world behind the engine's Rigidbody and Collider components. It knows only
// handles, poses and the user ids the engine maps back to its components: bodies and colliders
// are created and moved by the engine, one fixed step runs at a time, the pairs that began or
// ended touching in that step are listed afterwards, and rays and sphere casts filter by layer.
// NullPhysicsWorld (backends/headless) keeps poses and simulates nothing.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace lb {

/// A world position and rotation (or one relative to an owner, for collider offsets).
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// Handle of a rigid body: a slot plus a generation, so a stale handle never reaches a new body.
/// A default-constructed handle is invalid; CreateCollider reads it as "no body".
struct BodyId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool valid() const { return generation != 0; }
  friend bool operator==(const BodyId&, const BodyId&) = default;
};

/// Handle of a collider; same rules as BodyId.
struct ColliderId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool valid() const { return generation != 0; }
  friend bool operator==(const ColliderId&, const ColliderId&) = default;
};

/// Bits of a layer mask: bit n set means layer n (0..31) is included.
using LayerBits = uint32_t;
inline constexpr LayerBits kAllLayers = 0xFFFFFFFFu;

/// Per-axis freezes of a rigid body, in world axes. The values match the ones scene files use.
enum class BodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
/// Union of two sets of freezes.
constexpr BodyConstraints operator|(BodyConstraints a, BodyConstraints b) {
  return static_cast<BodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
/// True when every freeze in `wanted` is set in `set`.
constexpr bool HasConstraint(BodyConstraints set, BodyConstraints wanted) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(wanted)) == static_cast<uint32_t>(wanted);
}

/// The kinds of collider shape.
enum class ShapeKind { Box, Sphere, Capsule, Mesh };

/// A collider's geometry in its own frame. Which fields count depends on `kind`.
struct ColliderShape {
  ShapeKind kind = ShapeKind::Box;
  glm::vec3 halfExtents{0.5f};      ///< Box
  float radius = 0.5f;              ///< Sphere, Capsule
  float height = 2.0f;              ///< Capsule: tip to tip along its local Y, caps included
  std::vector<glm::vec3> vertices;  ///< Mesh: static colliders only
  std::vector<uint32_t> indices;    ///< Mesh: three per triangle

  /// A box of the given half extents.
  static ColliderShape Box(glm::vec3 halfExtents) {
    ColliderShape s;
    s.halfExtents = halfExtents;
    return s;
  }
  /// A sphere of the given radius.
  static ColliderShape Sphere(float radius) {
    ColliderShape s;
    s.kind = ShapeKind::Sphere;
    s.radius = radius;
    return s;
  }
  /// A capsule along Y; `height` counts the caps.
  static ColliderShape Capsule(float radius, float height) {
    ColliderShape s;
    s.kind = ShapeKind::Capsule;
    s.radius = radius;
    s.height = height;
    return s;
  }
  /// A triangle mesh (static colliders only); the data is copied into the world on creation.
  static ColliderShape Mesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices) {
    ColliderShape s;
    s.kind = ShapeKind::Mesh;
    s.vertices = std::move(vertices);
    s.indices = std::move(indices);
    return s;
  }
};

/// What a new rigid body starts with. Its frame is its owner's frame; colliders sit at offsets.
struct BodyDef {
  Pose pose;
  float mass = 1.0f;
  bool useGravity = true;
  bool isKinematic = false;
  BodyConstraints constraints = BodyConstraints::None;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
};

/// What a new collider starts with. With `body` valid it moves with that body; otherwise it is
/// a static collider whose owner sits at `ownerPose` until SetColliderPose moves it.
struct ColliderDef {
  ColliderShape shape;
  BodyId body{};
  Pose ownerPose;
  Pose offset;  ///< relative to the owner (the body or `ownerPose`)
  int layer = 0;
  bool isTrigger = false;
  uint64_t userId = 0;
  float friction = 0.6f;
  float restitution = 0.0f;
};

/// The kinds of contact change reported after a step.
enum class ContactKind { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };

/// One pair that began or ended touching (or overlapping) in the last step. Both sides are
/// named; A is the collider created first.
struct ContactEvent {
  uint64_t userIdA = 0;
  uint64_t userIdB = 0;
  ContactKind kind = ContactKind::CollisionEnter;
};

/// The nearest hit of a ray or a sweep.
struct RaycastHit {
  uint64_t userId = 0;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
};

/// The world the engine drives. Calls with a stale handle log a warning and do nothing (getters
/// return zero values). Nothing here throws. Not thread-safe: the engine's main thread only.
class PhysicsWorld {
public:
  virtual ~PhysicsWorld() = default;

  // ---- Rigid bodies ----
  /// A new body at def.pose with no colliders yet. Its handle stays valid until DestroyBody.
  virtual BodyId CreateBody(const BodyDef& def) = 0;
  /// Removes the body; its colliders stay as static colliders at its last pose (their pairs
  /// that end because of it report Exit; the colliders still exist).
  virtual void DestroyBody(BodyId body) = 0;
  /// True while `body` names a live body.
  virtual bool IsValid(BodyId body) const = 0;
  /// The body's world pose: as simulated after a step, or as last set.
  virtual Pose GetBodyPose(BodyId body) const = 0;
  /// Places the body. Dynamic bodies keep their velocity (the solver pushes them out of what
  /// they were placed into); kinematic bodies are moved, so they carry what rests on them.
  virtual void SetBodyPose(BodyId body, const Pose& pose) = 0;
  /// Linear velocity in world units per second; frozen axes read and stay zero.
  virtual glm::vec3 GetLinearVelocity(BodyId body) const = 0;
  /// Sets the linear velocity; components on frozen axes are dropped.
  virtual void SetLinearVelocity(BodyId body, glm::vec3 velocity) = 0;
  /// Angular velocity in radians per second, world axes; frozen axes stay zero.
  virtual glm::vec3 GetAngularVelocity(BodyId body) const = 0;
  /// Sets the angular velocity; components on frozen axes are dropped.
  virtual void SetAngularVelocity(BodyId body, glm::vec3 velocity) = 0;
  /// Mass of a dynamic body; values that are not above zero are refused with a log line.
  virtual void SetMass(BodyId body, float mass) = 0;
  /// Whether the world's gravity acts on the body.
  virtual void SetUseGravity(BodyId body, bool useGravity) = 0;
  /// A kinematic body is moved only by SetBodyPose, feels no gravity and pushes dynamic bodies.
  /// Becoming dynamic starts it at rest.
  virtual void SetKinematic(BodyId body, bool isKinematic) = 0;
  /// Replaces the body's freezes; velocities on newly frozen axes are cleared.
  virtual void SetConstraints(BodyId body, BodyConstraints constraints) = 0;
  /// Adds an acceleration, whatever the mass, for the next step only (dynamic bodies).
  virtual void AddAcceleration(BodyId body, glm::vec3 acceleration) = 0;
  /// Adds a force in newtons for the next step only (dynamic bodies).
  virtual void AddForce(BodyId body, glm::vec3 force) = 0;

  // ---- Colliders ----
  /// A new collider; an invalid handle (and a log line) when the shape or the body is unusable.
  /// Mesh colliders cannot belong to a body.
  virtual ColliderId CreateCollider(const ColliderDef& def) = 0;
  /// Removes the collider. Pairs it was part of end without an Exit event.
  virtual void DestroyCollider(ColliderId collider) = 0;
  /// True while `collider` names a live collider.
  virtual bool IsValid(ColliderId collider) const = 0;
  /// Moves the owner of a static collider (logs and ignores it for a collider on a body).
  virtual void SetColliderPose(ColliderId collider, const Pose& ownerPose) = 0;
  /// Changes where the collider sits relative to its owner.
  virtual void SetColliderOffset(ColliderId collider, const Pose& offset) = 0;
  /// Moves the collider to another layer (0..31).
  virtual void SetColliderLayer(ColliderId collider, int layer) = 0;
  /// Turns the collider into a trigger or back into a solid.
  virtual void SetColliderTrigger(ColliderId collider, bool isTrigger) = 0;
  /// Attaches the collider to `body`, or with an invalid `body` makes it static where it is.
  virtual void AttachCollider(ColliderId collider, BodyId body) = 0;

  // ---- The world ----
  /// Gravity in units per second squared; (0, -9.81, 0) by default.
  virtual void SetGravity(glm::vec3 gravity) = 0;
  /// The gravity last set.
  virtual glm::vec3 Gravity() const = 0;
  /// Whether colliders on layers a and b interact (touch, overlap); all pairs do by default.
  virtual void SetLayerCollision(int a, int b, bool collide) = 0;
  /// The matrix entry for layers a and b; false for layers outside 0..31.
  virtual bool LayersCollide(int a, int b) const = 0;
  /// Runs exactly one simulation step of `dt` seconds (the engine's fixed step). Poses set since
  /// the last step are applied first; Contacts() then lists what changed in this step.
  virtual void Step(float dt) = 0;
  /// The pairs that began or ended touching in the last Step, in a fixed order. Valid until the
  /// next Step. Pairs where neither side has a body never appear.
  virtual const std::vector<ContactEvent>& Contacts() const = 0;

  // ---- Queries (they see every pose as last set or simulated) ----
  /// The nearest collider on `mask` hit by the ray; rays that start inside a collider miss it.
  virtual std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, LayerBits mask,
                                            bool includeTriggers) = 0;
  /// A row of rays of one direction and length, one from each origin: for each the hit that
  /// Raycast gives. A backend may answer the row at once, sharing the search for what lies
  /// near it; this one asks for each ray in turn.
  virtual std::vector<std::optional<RaycastHit>> RaycastRow(std::span<const glm::vec3> origins, glm::vec3 direction,
                                                            float maxDistance, LayerBits mask, bool includeTriggers) {
    std::vector<std::optional<RaycastHit>> hits;
    hits.reserve(origins.size());
    for (const glm::vec3& origin : origins)
      hits.push_back(Raycast(origin, direction, maxDistance, mask, includeTriggers));
    return hits;
  }
  /// The nearest collider on `mask` that a sphere swept along `direction` meets. A collider the
  /// sphere already overlaps at `origin` is a hit at distance 0.
  virtual std::optional<RaycastHit> SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                                               LayerBits mask, bool includeTriggers) = 0;
  /// User ids of the colliders on `mask` that overlap the sphere, each once, in a fixed order.
  virtual std::vector<uint64_t> OverlapSphere(glm::vec3 center, float radius, LayerBits mask, bool includeTriggers) = 0;
};

}  // namespace lb
