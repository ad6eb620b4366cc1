// The PhysicsWorld that Bullet simulates. A body is one btRigidBody whose compound shape holds
// its solid colliders; trigger colliders and static colliders are collision objects of their
// own. Only what moved updates its bounds: static colliders and unmoved kinematic bodies sleep,
// and are woken for one step when the engine places them.
#pragma once

#include "backends/bullet/BulletRecords.h"

#include <memory>
#include <vector>

namespace lb::bullet {

/// Decides which pairs of Bullet objects may touch: at least one side has a body, not both
/// sides on the same body, and their layers interact.
struct PairFilter : btOverlapFilterCallback {
  const LayerMatrix* matrix = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

/// Bullet's dispatcher, except for pairs of a trigger and an object lying wholly inside a box (or
/// a box inside a trigger): they overlap for certain, so the pair is only listed, with no narrow
/// phase. A body inside a large trigger volume otherwise costs a full penetration solve a step.
class TriggerDispatcher final : public btCollisionDispatcher {
public:
  explicit TriggerDispatcher(btCollisionConfiguration* config);
  /// The pairs listed instead of solved in the last step, in the broadphase's order.
  std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> contained;

private:
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
};

/// True when all three components are finite numbers.
bool IsFinite(glm::vec3 v);
/// A pose the engine hands in, its rotation made unit length; nullopt (and a log line naming
/// `what`) when it holds a NaN or an infinity, which Bullet would spread to all it touches.
std::optional<Pose> CheckedPose(const Pose& pose, const char* what);

/// True when some layer in `bitsA` interacts with some layer in `bitsB`.
bool LayerBitsInteract(const LayerMatrix& matrix, uint32_t bitsA, uint32_t bitsB);

class BulletWorld final : public PhysicsWorld {
public:
  BulletWorld();
  ~BulletWorld() override;
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;

  BodyId CreateBody(const BodyDef& def) override;
  void DestroyBody(BodyId body) override;
  bool IsValid(BodyId body) const override;
  Pose GetBodyPose(BodyId body) const override;
  void SetBodyPose(BodyId body, const Pose& pose) override;
  glm::vec3 GetLinearVelocity(BodyId body) const override;
  void SetLinearVelocity(BodyId body, glm::vec3 velocity) override;
  glm::vec3 GetAngularVelocity(BodyId body) const override;
  void SetAngularVelocity(BodyId body, glm::vec3 velocity) override;
  void SetMass(BodyId body, float mass) override;
  void SetUseGravity(BodyId body, bool useGravity) override;
  void SetKinematic(BodyId body, bool isKinematic) override;
  void SetConstraints(BodyId body, BodyConstraints constraints) override;
  void AddAcceleration(BodyId body, glm::vec3 acceleration) override;
  void AddForce(BodyId body, glm::vec3 force) override;

  ColliderId CreateCollider(const ColliderDef& def) override;
  void DestroyCollider(ColliderId collider) override;
  bool IsValid(ColliderId collider) const override;
  void SetColliderPose(ColliderId collider, const Pose& ownerPose) override;
  void SetColliderOffset(ColliderId collider, const Pose& offset) override;
  void SetColliderLayer(ColliderId collider, int layer) override;
  void SetColliderTrigger(ColliderId collider, bool isTrigger) override;
  void AttachCollider(ColliderId collider, BodyId body) override;

  void SetGravity(glm::vec3 gravity) override;
  glm::vec3 Gravity() const override { return gravity_; }
  void SetLayerCollision(int a, int b, bool collide) override;
  bool LayersCollide(int a, int b) const override;
  void Step(float dt) override;
  const std::vector<ContactEvent>& Contacts() const override { return contacts_; }

  std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, LayerBits mask,
                                    bool includeTriggers) override;
  std::vector<std::optional<RaycastHit>> RaycastRow(std::span<const glm::vec3> origins, glm::vec3 direction,
                                                    float maxDistance, LayerBits mask, bool includeTriggers) override;
  std::optional<RaycastHit> SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                                       LayerBits mask, bool includeTriggers) override;
  std::vector<uint64_t> OverlapSphere(glm::vec3 center, float radius, LayerBits mask, bool includeTriggers) override;

private:
  /// A pair of colliders touching (or overlapping) at the end of a step, A created first.
  struct Touch {
    uint64_t serialA = 0;
    uint64_t serialB = 0;
    uint64_t userA = 0;
    uint64_t userB = 0;
    bool trigger = false;
  };
  /// One collider the sphere overlaps at a query's start.
  struct Overlap {
    ColliderRecord* collider = nullptr;
    float distance = 0.0f;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
  };

  BodyRecord* FindBody(BodyId id, const char* operation) const;
  ColliderRecord* FindCollider(ColliderId id, const char* operation) const;

  // Where bodies and colliders live in the Bullet world (BulletWorld.cpp).
  void ApplyBodyState(BodyRecord& body);
  void ApplyConstraints(BodyRecord& body);
  void AddRigid(BodyRecord& body);
  void RebuildBody(BodyRecord& body);
  void Place(ColliderRecord& collider);
  void Unplace(ColliderRecord& collider);
  void ReaddAll();
  btTransform ColliderWorldTransform(const ColliderRecord& collider) const;
  void MarkDirty(BodyRecord& body);
  void MarkDirty(ColliderRecord& collider);
  void WakeStatic(ColliderRecord& collider);
  void Flush();
  void ApplyPendingForces();
  void SettleAfterStep();

  // Contact events (BulletContacts.cpp).
  void ScanContacts();
  bool WasTouching(uint64_t serialA, uint64_t serialB) const;
  void AddContainedTouches(std::vector<Touch>& now) const;
  void DropTouches(uint64_t serial);

  // Queries (BulletQueries.cpp).
  std::vector<Overlap> SphereOverlaps(glm::vec3 center, float radius, LayerBits mask, bool includeTriggers);

  // Bullet's parts; the destructor empties the world before they go.
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<TriggerDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  /// The shape of a body without solid colliders: it collides with nothing (no layer bits).
  std::unique_ptr<btSphereShape> placeholder_;
  PairFilter filter_;
  LayerMatrix matrix_{};
  glm::vec3 gravity_{0.0f, -9.81f, 0.0f};

  SlotMap<BodyRecord> bodies_;
  SlotMap<ColliderRecord> colliders_;
  uint64_t nextSerial_ = 1;
  std::vector<BodyRecord*> dirtyBodies_;
  std::vector<ColliderRecord*> dirtyColliders_;
  std::vector<ColliderRecord*> wokenStatics_;
  std::vector<Touch> touching_;  // sorted by (serialA, serialB)
  std::vector<Touch> scanned_;   // the step's scan, swapped with touching_ when done
  std::vector<ContactEvent> contacts_;
};

}  // namespace lb::bullet
