// Keeps the physics backend in step with the scene: colliders and bodies are built lazily at
// the next sync (so a collider finds the rigid body its object or an ancestor carries, whatever
// order they woke in), poses the game changed are pushed in before every step and query,
// dynamic bodies' poses come back after each step, and contacts become component callbacks.
#include "platform/PhysicsComponents.h"

#include "backends/headless/NullPhysicsWorld.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>

namespace lb {

namespace {
Pose WorldPose(const Transform* t) { return {t->position(), t->rotation()}; }

// Equality is exact, with no tolerance, so the smallest nudge by the game reaches the backend.
// That works because the poses compared here were read from the transform earlier rather than
// computed separately.
bool SamePose(const Pose& a, const Pose& b) { return a.position == b.position && a.rotation == b.rotation; }

glm::vec3 AbsScale(const Transform* t) { return glm::abs(t->lossyScale()); }

// An object scaled to nothing (a coin growing in from zero, on a frame that took no time) has no
// size a shape can take; its collider waits out of the physics until it has one again.
bool ScaledAway(const Transform* t) {
  const glm::vec3 s = AbsScale(t);
  return std::min({s.x, s.y, s.z}) < 1e-6f;
}

// True when the transform or one of its ancestors changed after `epoch`: only then can its
// world pose, scale or layer differ from what the physics was last given.
bool MovedSince(const Transform* t, uint64_t epoch) {
  // A child's own stamp can be old while a parent has just moved: with epoch 10, a child stamped 4
  // under a parent stamped 12 counts as moved.
  for (; t; t = t->parent())
    if (t->changeStamp() > epoch) return true;
  return false;
}

// Both sides hear about a contact: the components of the collider's object and, when the
// rigid body sits higher up, those of the body's object too.
template <class Fn>
void Notify(Collider* self, Fn&& fn) {
  // The targets are gathered as handles before the first call, because a callback may add, remove
  // or destroy components and so upset a walk over the live list.
  std::vector<Ref<Component>> targets;
  auto collect = [&](GameObject* o) {
    for (const auto& c : o->components()) targets.emplace_back(c.get());
  };
  collect(self->gameObject());
  // The object comparison keeps a body on the collider's own object from being collected, and
  // told, twice.
  if (Rigidbody* b = self->attachedRigidbody(); b && b->gameObject() != self->gameObject()) collect(b->gameObject());
  // Checked just before each call: a component that an earlier callback destroyed or disabled is
  // passed over.
  for (const Ref<Component>& r : targets)
    if (Component* c = r.Get(); c && c->isActiveAndEnabled()) fn(*c);
}
}  // namespace

// ---- Shapes ----

ColliderShape BoxCollider::Shape() const { return ColliderShape::Box(size * 0.5f * AbsScale(transform())); }

// A sphere cannot stretch, so the largest axis decides: radius 0.5 under scale (1, 3, 2) gives
// 1.5.
ColliderShape SphereCollider::Shape() const {
  const glm::vec3 s = AbsScale(transform());
  return ColliderShape::Sphere(radius * std::max({s.x, s.y, s.z}));
}

// The capsule stands along y: height follows the y scale, and the radius follows the wider of x
// and z.
ColliderShape CapsuleCollider::Shape() const {
  const glm::vec3 s = AbsScale(transform());
  return ColliderShape::Capsule(radius * std::max(s.x, s.z), height * s.y);
}

// Scale is baked into the vertices with its sign, so a negative scale mirrors the mesh, where the
// other shapes take the absolute value. A coin is generated here; another name uses the
// component's own vertices and indices.
ColliderShape MeshCollider::Shape() const {
  const glm::vec3 s = transform()->lossyScale();
  std::vector<glm::vec3> v;
  std::vector<uint32_t> idx;
  if (mesh == "coin") {
    constexpr int kSides = 16;
    // Rim points are stored in pairs, top at 2i and bottom at 2i + 1, which the index arithmetic
    // below relies on.
    for (int i = 0; i < kSides; ++i) {
      const float a = 6.2831853f * float(i) / kSides;
      v.push_back(glm::vec3(0.5f * std::cos(a), 0.05f, 0.5f * std::sin(a)) * s);
      v.push_back(glm::vec3(0.5f * std::cos(a), -0.05f, 0.5f * std::sin(a)) * s);
    }
    // Two triangles per side. The modulo closes the ring: for i = 15, a is 30 and b wraps to 0.
    for (uint32_t i = 0; i < kSides; ++i) {
      const uint32_t a = 2 * i, b = 2 * ((i + 1) % kSides);
      idx.insert(idx.end(), {a, b, a + 1, b, b + 1, a + 1});
      // Both caps are fans from vertex 0 (top) and vertex 1 (bottom). The first and last sides
      // already touch those vertices and would give triangles without area, so 14 of the 16 sides
      // add one to each cap.
      if (i > 0 && i + 1 < kSides) idx.insert(idx.end(), {0, a, b, 1, b + 1, a + 1});
    }
  } else {
    for (const glm::vec3& p : vertices) v.push_back(p * s);
    // A negative index becomes 0; cast directly, -1 would turn into 4294967295.
    for (int i : indices) idx.push_back(uint32_t(std::max(i, 0)));
  }
  return ColliderShape::Mesh(std::move(v), std::move(idx));
}

// ---- Components ----

Rigidbody* Collider::attachedRigidbody() const {
  // The search starts at the collider's own object and the nearest enabled body wins. A disabled
  // body is passed over, and the search goes on upwards.
  for (Transform* t = transform(); t; t = t->parent())
    if (auto* b = t->gameObject()->GetComponent<Rigidbody>(); b && b->isActiveAndEnabled()) return b;
  return nullptr;
}

// The field is kept even without a backend collider, since Build reads it later; a live collider
// is told at once.
void Collider::SetTrigger(bool trigger) {
  isTrigger = trigger;
  if (id_.valid()) world().physics().backend().SetColliderTrigger(id_, trigger);
}

void Collider::OnEnable() { world().physics().Add(this); }
void Collider::OnDisable() { world().physics().Remove(this); }
void Rigidbody::OnEnable() { world().physics().Add(this); }
void Rigidbody::OnDisable() { world().physics().Remove(this); }

glm::vec3 Rigidbody::velocity() const {
  return id_.valid() ? world().physics().backend().GetLinearVelocity(id_) : glm::vec3(0.0f);
}
// Unlike the gravity, kinematic and constraint setters, this stores nothing on the component:
// without a backend body the call has no effect.
void Rigidbody::SetVelocity(const glm::vec3& v) {
  if (id_.valid()) world().physics().backend().SetLinearVelocity(id_, v);
}
void Rigidbody::SetUseGravity(bool on) {
  useGravity = on;
  if (id_.valid()) world().physics().backend().SetUseGravity(id_, on);
}
void Rigidbody::SetKinematic(bool on) {
  isKinematic = on;
  if (id_.valid()) world().physics().backend().SetKinematic(id_, on);
}
void Rigidbody::SetConstraints(BodyConstraints c) {
  constraints = int(c);
  if (id_.valid()) world().physics().backend().SetConstraints(id_, c);
}
void Rigidbody::AddAcceleration(const glm::vec3& a) {
  if (id_.valid()) world().physics().backend().AddAcceleration(id_, a);
}

// ---- The scene ----

PhysicsScene::PhysicsScene(World& world) : world_(world), backend_(std::make_unique<NullPhysicsWorld>()) {
  backend_->SetGravity({0.0f, -9.81f, 0.0f});
}

PhysicsScene::~PhysicsScene() = default;

void PhysicsScene::SetBackend(std::unique_ptr<PhysicsWorld> backend) {
  if (!backend) return;
  for (Collider* c : colliders_) c->id_ = {}, c->userId_ = 0;
  for (Rigidbody* b : bodies_) b->id_ = {};
  backend_ = std::move(backend);
  byUserId_.clear();
  for (Rigidbody* b : bodies_) BuildBody(b);
  pending_ = colliders_;
}

void PhysicsScene::Add(Collider* c) {
  colliders_.push_back(c);
  pending_.push_back(c);
}

void PhysicsScene::Unbuild(Collider* c) {
  if (c->id_.valid()) backend_->DestroyCollider(c->id_);
  c->id_ = {};
  if (c->userId_ != 0) {
    // Contacts of this step may still name the old id while they are dispatched.
    if (dispatching_) forgotten_.push_back(c->userId_);
    else byUserId_.erase(c->userId_);
  }
  c->userId_ = 0;
}

void PhysicsScene::Remove(Collider* c) {
  Unbuild(c);
  c->sizeless_ = false;
  c->body_ = nullptr;
  std::erase(colliders_, c);
  std::erase(pending_, c);
}

void PhysicsScene::Add(Rigidbody* b) {
  bodies_.push_back(b);
  BuildBody(b);
  BodyChanged(b);
}

void PhysicsScene::Remove(Rigidbody* b) {
  std::erase(bodies_, b);
  for (Collider* c : colliders_) {
    if (c->body_ != b) continue;
    Unbuild(c);
    c->body_ = nullptr;
    if (std::find(pending_.begin(), pending_.end(), c) == pending_.end()) pending_.push_back(c);
  }
  if (b->id_.valid()) backend_->DestroyBody(b->id_);
  b->id_ = {};
}

void PhysicsScene::BodyChanged(Rigidbody* b) {
  // Colliders below a new body move onto it at the next sync.
  for (Collider* c : colliders_) {
    if (c->body_ == b || !c->id_.valid()) continue;
    if (c->attachedRigidbody() != b) continue;
    Unbuild(c);
    if (std::find(pending_.begin(), pending_.end(), c) == pending_.end()) pending_.push_back(c);
  }
}

void PhysicsScene::BuildBody(Rigidbody* b) {
  BodyDef def;
  def.pose = WorldPose(b->transform());
  def.mass = b->mass;
  def.useGravity = b->useGravity;
  def.isKinematic = b->isKinematic;
  def.constraints = b->GetConstraints();
  def.linearDamping = b->drag;
  def.angularDamping = b->angularDrag;
  b->id_ = backend_->CreateBody(def);
  // Recorded so that the next sync does not push back the pose the body was created with.
  b->lastPose_ = def.pose;
}

void PhysicsScene::Build(Collider* c) {
  Rigidbody* body = c->attachedRigidbody();
  if (body && !body->id_.valid()) BuildBody(body);
  const Transform* t = c->transform();
  c->body_ = body;
  c->lastScale_ = t->lossyScale();
  c->sizeless_ = ScaledAway(t);
  if (c->sizeless_) return;
  const Pose pose = WorldPose(t);
  ColliderDef def;
  def.shape = c->Shape();
  def.layer = c->gameObject()->layer();
  def.isTrigger = c->isTrigger;
  const glm::vec3 centerWorld = t->TransformPoint(c->center);
  if (body) {
    def.body = body->id_;
    const Pose bp = WorldPose(body->transform());
    def.offset.position = glm::inverse(bp.rotation) * (centerWorld - bp.position);
    def.offset.rotation = glm::inverse(bp.rotation) * pose.rotation;
  } else {
    def.ownerPose = pose;
    def.offset.position = glm::inverse(pose.rotation) * (centerWorld - pose.position);
  }
  const uint64_t userId = nextUserId_++;
  def.userId = userId;
  c->id_ = backend_->CreateCollider(def);
  c->lastPose_ = pose;
  c->lastLayer_ = def.layer;
  if (!c->id_.valid()) return;
  c->userId_ = userId;
  byUserId_[userId] = c;
}

void PhysicsScene::Sync() {
  // Queries come in bursts (the built-in player casts a few dozen rays a frame): with nothing
  // moved or added since the last sync there is nothing to push.
  const uint64_t since = syncedEpoch_;
  if (pending_.empty() && Transform::ChangeEpoch() == since) return;
  if (!pending_.empty()) {
    std::vector<Collider*> build;
    build.swap(pending_);
    for (Collider* c : build)
      if (!c->id_.valid()) Build(c);
  }
  for (Rigidbody* b : bodies_) {
    if (!MovedSince(b->transform(), since)) continue;
    const Pose p = WorldPose(b->transform());
    if (!SamePose(p, b->lastPose_)) {
      backend_->SetBodyPose(b->id_, p);
      b->lastPose_ = p;
    }
  }
  for (Collider* c : colliders_) {
    const Transform* t = c->transform();
    if (!c->id_.valid()) {
      if (c->sizeless_ && MovedSince(t, since) && t->lossyScale() != c->lastScale_) Build(c);
      continue;
    }
    if (!MovedSince(t, since)) continue;
    if (t->lossyScale() != c->lastScale_) {
      // A new size needs a new shape.
      Unbuild(c);
      Build(c);
      continue;
    }
    if (c->gameObject()->layer() != c->lastLayer_) {
      c->lastLayer_ = c->gameObject()->layer();
      backend_->SetColliderLayer(c->id_, c->lastLayer_);
    }
    if (c->body_) continue;
    const Pose p = WorldPose(t);
    if (!SamePose(p, c->lastPose_)) {
      backend_->SetColliderPose(c->id_, p);
      c->lastPose_ = p;
    }
  }
  syncedEpoch_ = Transform::ChangeEpoch();
}

void PhysicsScene::Step(float dt) {
  Sync();
  backend_->Step(dt);
  for (Rigidbody* b : bodies_) {
    // Kinematic bodies are driven by the game, so their poses go to the backend and are not read
    // back.
    if (b->isKinematic || !b->id_.valid()) continue;
    const Pose p = backend_->GetBodyPose(b->id_);
    Transform* t = b->transform();
    t->SetPosition(p.position);
    t->SetRotation(p.rotation);
    // Read back, so the next sync sees no change made by the game.
    b->lastPose_ = WorldPose(t);
  }
  // Runs after the loop, so callbacks see all bodies at their new poses.
  Dispatch();
}

// Null for an unknown number and for a collider destroyed since, which callers must expect.
Collider* PhysicsScene::ColliderOf(uint64_t userId) const {
  auto it = byUserId_.find(userId);
  return it == byUserId_.end() ? nullptr : it->second.Get();
}

void PhysicsScene::Dispatch() {
  // Careful: callbacks destroy and create objects; work on a copy and look every side up again.
  const std::vector<ContactEvent> events = backend_->Contacts();
  dispatching_ = true;
  for (const ContactEvent& e : events) {
    Ref<Collider> a(ColliderOf(e.userIdA));
    Ref<Collider> b(ColliderOf(e.userIdB));
    if (!a || !b) continue;
    auto tell = [&](Collider* self, Collider* other) {
      Ref<Collider> otherRef(other);
      Notify(self, [&](Component& c) {
        Collider* o = otherRef.Get();
        if (!o) return;
        switch (e.kind) {
          case ContactKind::TriggerEnter: c.OnTriggerEnter(*o); break;
          case ContactKind::TriggerExit: c.OnTriggerExit(*o); break;
          case ContactKind::CollisionEnter:
            c.OnCollisionEnter(Collision{o, o->gameObject(), o->attachedRigidbody()});
            break;
          case ContactKind::CollisionExit:
            c.OnCollisionExit(Collision{o, o->gameObject(), o->attachedRigidbody()});
            break;
        }
      });
    };
    tell(a.Get(), b.Get());
    if (a && b) tell(b.Get(), a.Get());
  }
  dispatching_ = false;
  for (uint64_t id : forgotten_) byUserId_.erase(id);
  forgotten_.clear();
}

std::optional<RaycastInfo> PhysicsScene::ToInfo(const std::optional<RaycastHit>& hit) const {
  if (!hit) return std::nullopt;
  Collider* c = ColliderOf(hit->userId);
  // A hit whose collider no longer exists is reported as a miss.
  if (!c) return std::nullopt;
  return RaycastInfo{c, hit->point, hit->normal, hit->distance};
}

std::optional<RaycastInfo> PhysicsScene::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                 const LayerMask& mask, QueryTriggers triggers) {
  // Syncing first lets a query see objects moved or added since the last step.
  Sync();
  return ToInfo(backend_->Raycast(origin, direction, maxDistance, mask.value, triggers == QueryTriggers::Collide));
}

std::vector<std::optional<RaycastInfo>> PhysicsScene::RaycastRow(std::span<const glm::vec3> origins,
                                                                 const glm::vec3& direction, float maxDistance,
                                                                 const LayerMask& mask, QueryTriggers triggers) {
  Sync();
  const auto hits = backend_->RaycastRow(origins, direction, maxDistance, mask.value,
                                         triggers == QueryTriggers::Collide);
  std::vector<std::optional<RaycastInfo>> infos;
  infos.reserve(hits.size());
  // Misses are kept as empty entries, so results stay in step with the backend's row of hits.
  for (const auto& hit : hits) infos.push_back(ToInfo(hit));
  return infos;
}

std::optional<RaycastInfo> PhysicsScene::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                                    float maxDistance, const LayerMask& mask, QueryTriggers triggers) {
  Sync();
  return ToInfo(
      backend_->SphereCast(origin, radius, direction, maxDistance, mask.value, triggers == QueryTriggers::Collide));
}

}  // namespace lb
