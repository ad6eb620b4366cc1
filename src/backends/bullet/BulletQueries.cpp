// Ray casts, sphere casts and sphere overlaps against the Bullet world, filtered by layer mask
// and trigger flag per collider (children of a body's compound shape included). Every query
// first brings the bounds of moved objects up to date, so it sees the poses as last set.
#include "backends/bullet/BulletWorld.h"

#include "platform/Log.h"

#include <algorithm>
#include <cmath>

namespace lb::bullet {
namespace {

// Bullet's sweeps turn infinite lengths into NaNs; nothing in the game is this far away.
constexpr float kMaxQueryDistance = 100000.0f;

bool ColliderPasses(const ColliderRecord* c, LayerBits mask, bool includeTriggers) {
  return c && (mask & LayerBit(c->layer)) != 0 && (includeTriggers || !c->isTrigger);
}

// Whole-object test before the narrow phase: a body's compound passes when any of its solid
// colliders may; each child is then checked on its own hit.
bool ObjectPasses(const btBroadphaseProxy* proxy, LayerBits mask, bool includeTriggers) {
  const ObjectInfo* info = InfoOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  if (!info) return false;
  if (!info->collider) return (info->layerBits & mask) != 0;
  return ColliderPasses(info->collider, mask, includeTriggers);
}

int ChildOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, LayerBits layers, bool triggers)
      : ClosestRayResultCallback(from, to), mask(layers), includeTriggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return ObjectPasses(proxy, mask, includeTriggers); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    ColliderRecord* c = ResolveCollider(result.m_collisionObject, ChildOf(result.m_localShapeInfo));
    if (!ColliderPasses(c, mask, includeTriggers)) return m_closestHitFraction;
    collider = c;
    return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
  }
  LayerBits mask;
  bool includeTriggers;
  ColliderRecord* collider = nullptr;
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& from, const btVector3& to, LayerBits layers, bool triggers)
      : ClosestConvexResultCallback(from, to), mask(layers), includeTriggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return ObjectPasses(proxy, mask, includeTriggers); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    ColliderRecord* c = ResolveCollider(result.m_hitCollisionObject, ChildOf(result.m_localShapeInfo));
    if (!ColliderPasses(c, mask, includeTriggers)) return m_closestHitFraction;
    collider = c;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
  }
  LayerBits mask;
  bool includeTriggers;
  ColliderRecord* collider = nullptr;
};

template <class Overlap>
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const btCollisionObject* probeObject, LayerBits layers, bool triggers, std::vector<Overlap>& found)
      : probe(probeObject), mask(layers), includeTriggers(triggers), out(found) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return ObjectPasses(proxy, mask, includeTriggers); }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                           const btCollisionObjectWrapper* wrap1, int, int index1) override {
    const bool probeIsA = wrap0->getCollisionObject() == probe;
    const btCollisionObjectWrapper* other = probeIsA ? wrap1 : wrap0;
    int child = probeIsA ? index1 : index0;
    if (child < 0) child = other->m_index;
    ColliderRecord* c = ResolveCollider(other->getCollisionObject(), child);
    if (!ColliderPasses(c, mask, includeTriggers) || point.getDistance() > 0.0f) return 0;
    // Bullet's normal points from B to A; the hit's normal points from the collider to the probe.
    const btVector3 normal = probeIsA ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
    const btVector3 onOther = probeIsA ? point.getPositionWorldOnB() : point.getPositionWorldOnA();
    out.push_back(Overlap{c, point.getDistance(), ToGlm(onOther), ToGlm(normal)});
    return 0;
  }
  const btCollisionObject* probe;
  LayerBits mask;
  bool includeTriggers;
  std::vector<Overlap>& out;
};

// Where a segment from `from` to `to` enters a box of half extents `half` placed at `box`: the
// fraction along the segment and the world normal of the face it enters by. A segment that
// starts inside the box misses it, as Bullet's own ray test has it.
bool SegmentEntersBox(const btVector3& from, const btVector3& to, const btTransform& box, const btVector3& half,
                      btScalar& fraction, btVector3& normal) {
  const btTransform inverse = box.inverse();
  const btVector3 a = inverse(from), d = inverse(to) - a;
  btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
  int axis = -1;
  btScalar side = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < btScalar(1e-12)) {
      if (a[i] < -half[i] || a[i] > half[i]) return false;
      continue;
    }
    btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      axis = i;
      side = d[i] > 0 ? btScalar(-1) : btScalar(1);
    }
    exit = std::min(exit, t1);
  }
  if (axis < 0 || enter > exit || enter < 0 || enter > 1) return false;
  btVector3 local(0, 0, 0);
  local[axis] = side;
  fraction = enter;
  normal = box.getBasis() * local;
  return true;
}

// The broadphase walk of a ray with the narrow phase done here for boxes, the shape of nearly
// every ray target in the game: a slab test instead of Bullet's general convex cast, which
// costs as much as the rest of the ray. Other shapes go through Bullet as before.
struct BoxFirstRay : btBroadphaseRayCallback {
  BoxFirstRay(const btVector3& rayFrom, const btVector3& rayTo, btCollisionWorld::RayResultCallback& callback)
      : from(rayFrom), to(rayTo), result(callback) {
    btVector3 dir = (rayTo - rayFrom).normalized();
    m_rayDirectionInverse[0] = dir[0] == 0 ? BT_LARGE_FLOAT : btScalar(1) / dir[0];
    m_rayDirectionInverse[1] = dir[1] == 0 ? BT_LARGE_FLOAT : btScalar(1) / dir[1];
    m_rayDirectionInverse[2] = dir[2] == 0 ? BT_LARGE_FLOAT : btScalar(1) / dir[2];
    m_signs[0] = m_rayDirectionInverse[0] < 0;
    m_signs[1] = m_rayDirectionInverse[1] < 0;
    m_signs[2] = m_rayDirectionInverse[2] < 0;
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == btScalar(0)) return false;
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!result.needsCollision(object->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = object->getCollisionShape();
    const btTransform& at = object->getWorldTransform();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      Box(object, static_cast<const btBoxShape*>(shape), at, nullptr);
    } else if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE &&
               AllBoxes(static_cast<const btCompoundShape*>(shape))) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        btCollisionWorld::LocalShapeInfo part{-1, i};
        const auto* box = static_cast<const btBoxShape*>(compound->getChildShape(i));
        Box(object, box, at * compound->getChildTransform(i), &part);
      }
    } else {
      btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                      btTransform(btQuaternion::getIdentity(), to), object, shape, at, result);
    }
    return true;
  }
  static bool AllBoxes(const btCompoundShape* compound) {
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      if (compound->getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    return true;
  }
  void Box(btCollisionObject* object, const btBoxShape* box, const btTransform& at,
           btCollisionWorld::LocalShapeInfo* part) {
    btScalar fraction;
    btVector3 normal;
    if (!SegmentEntersBox(from, to, at, box->getHalfExtentsWithMargin(), fraction, normal)) return;
    if (fraction >= result.m_closestHitFraction) return;
    btCollisionWorld::LocalRayResult hit(object, part, normal, fraction);
    result.addSingleResult(hit, true);
  }
  /// The ray against leaves found ahead of it, in the tree's order: each leaf whose bounds the
  /// ray passes is taken as the tree's own ray walk takes it, so the hit (ties too) is the same.
  void Visit(const std::vector<const btDbvtProxy*>& leaves) {
    for (const btDbvtProxy* leaf : leaves) {
      const btVector3 bounds[2] = {leaf->leaf->volume.Mins(), leaf->leaf->volume.Maxs()};
      btScalar enter = 1;
      if (!btRayAabb2(from, m_rayDirectionInverse, m_signs, bounds, enter, 0, m_lambda_max)) continue;
      if (!process(leaf)) return;
    }
  }
  btVector3 from, to;
  btCollisionWorld::RayResultCallback& result;
};

// A row's rays are searched for together: the tree's leaves in a box around all of them that
// the row's filter lets through, in the order the tree walk meets them (the order a ray's walk
// has too).
struct LeavesNear : btBroadphaseAabbCallback {
  LeavesNear(LayerBits layers, bool triggers) : mask(layers), includeTriggers(triggers) {}
  bool process(const btBroadphaseProxy* proxy) override {
    if (ObjectPasses(proxy, mask, includeTriggers)) leaves.push_back(static_cast<const btDbvtProxy*>(proxy));
    return true;
  }
  LayerBits mask;
  bool includeTriggers;
  std::vector<const btDbvtProxy*> leaves;
};

// Widens a row's search box a little, so a ray along a leaf's very edge still finds it.
constexpr btScalar kRowSlack = 0.01f;

// The unit direction and the clamped length of a query; nullopt (with a log line) when unusable.
std::optional<std::pair<glm::vec3, float>> CheckedCast(const char* what, glm::vec3 origin, glm::vec3 direction,
                                                       float maxDistance) {
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (!IsFinite(origin) || !std::isfinite(length) || length < 1e-6f || std::isnan(maxDistance)) {
    Log::Warning("physics: ", what, " with an origin, direction or distance that is not usable; no hit");
    return std::nullopt;
  }
  return std::make_pair(direction / length, std::clamp(maxDistance, 0.0f, kMaxQueryDistance));
}

/// What a ray of `length` found, as a query answers it.
std::optional<RaycastHit> ToHit(const RayCallback& callback, float length) {
  if (!callback.hasHit() || !callback.collider) return std::nullopt;
  return RaycastHit{callback.collider->userId, ToGlm(callback.m_hitPointWorld),
                    ToGlm(callback.m_hitNormalWorld.normalized()), callback.m_closestHitFraction * length};
}

bool RadiusIsUsable(float radius, const char* what) {
  if (std::isfinite(radius) && radius > 0.0f) return true;
  Log::Warning("physics: ", what, " radius ", radius, " is not above zero; no hit");
  return false;
}

}  // namespace

std::optional<RaycastHit> BulletWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, LayerBits mask,
                                               bool includeTriggers) {
  const auto cast = CheckedCast("Raycast", origin, direction, maxDistance);
  if (!cast || cast->second <= 0.0f) return std::nullopt;
  Flush();
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + cast->first * cast->second);
  RayCallback callback(from, to, mask, includeTriggers);
  BoxFirstRay walk(from, to, callback);
  world_->getBroadphase()->rayTest(from, to, walk);
  return ToHit(callback, cast->second);
}

std::vector<std::optional<RaycastHit>> BulletWorld::RaycastRow(std::span<const glm::vec3> origins, glm::vec3 direction,
                                                               float maxDistance, LayerBits mask,
                                                               bool includeTriggers) {
  // A row with an unusable origin is answered ray by ray, each as Raycast answers it.
  if (!std::all_of(origins.begin(), origins.end(), [](const glm::vec3& o) { return IsFinite(o); }))
    return PhysicsWorld::RaycastRow(origins, direction, maxDistance, mask, includeTriggers);
  std::vector<std::optional<RaycastHit>> hits(origins.size());
  if (origins.empty()) return hits;
  const auto cast = CheckedCast("RaycastRow", origins.front(), direction, maxDistance);
  if (!cast || cast->second <= 0.0f) return hits;
  Flush();
  const btVector3 reach = ToBt(cast->first * cast->second);
  // One walk of the tree finds every leaf near the row; each ray then looks only at those.
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (const glm::vec3& o : origins) {
    const btVector3 from = ToBt(o), to = from + reach;
    lo.setMin(from), lo.setMin(to), hi.setMax(from), hi.setMax(to);
  }
  LeavesNear near(mask, includeTriggers);
  const btVector3 slack(kRowSlack, kRowSlack, kRowSlack);
  broadphase_->aabbTest(lo - slack, hi + slack, near);
  for (std::size_t i = 0; i < origins.size(); ++i) {
    const btVector3 from = ToBt(origins[i]), to = from + reach;
    RayCallback callback(from, to, mask, includeTriggers);
    BoxFirstRay walk(from, to, callback);
    walk.Visit(near.leaves);
    hits[i] = ToHit(callback, cast->second);
  }
  return hits;
}

std::vector<BulletWorld::Overlap> BulletWorld::SphereOverlaps(glm::vec3 center, float radius, LayerBits mask,
                                                              bool includeTriggers) {
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  std::vector<Overlap> found;
  OverlapCallback<Overlap> callback(&probe, mask, includeTriggers, found);
  world_->contactTest(&probe, callback);
  // Deepest first, then by creation, so the same world gives the same answer.
  std::sort(found.begin(), found.end(), [](const Overlap& a, const Overlap& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->serial < b.collider->serial;
  });
  return found;
}

std::optional<RaycastHit> BulletWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                                  float maxDistance, LayerBits mask, bool includeTriggers) {
  const auto cast = CheckedCast("SphereCast", origin, direction, maxDistance);
  if (!cast || !RadiusIsUsable(radius, "SphereCast")) return std::nullopt;
  Flush();
  // Bullet's sweep misses what the sphere already overlaps; the ground check counts it.
  const std::vector<Overlap> start = SphereOverlaps(origin, radius, mask, includeTriggers);
  if (!start.empty())
    return RaycastHit{start.front().collider->userId, start.front().point, start.front().normal, 0.0f};
  if (cast->second <= 0.0f) return std::nullopt;
  btSphereShape sphere(radius);
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + cast->first * cast->second));
  SweepCallback callback(from.getOrigin(), to.getOrigin(), mask, includeTriggers);
  world_->convexSweepTest(&sphere, from, to, callback, 0.0f);
  if (!callback.hasHit() || !callback.collider) return std::nullopt;
  return RaycastHit{callback.collider->userId, ToGlm(callback.m_hitPointWorld),
                    ToGlm(callback.m_hitNormalWorld.normalized()), callback.m_closestHitFraction * cast->second};
}

std::vector<uint64_t> BulletWorld::OverlapSphere(glm::vec3 center, float radius, LayerBits mask, bool includeTriggers) {
  if (!IsFinite(center) || !RadiusIsUsable(radius, "OverlapSphere")) return {};
  Flush();
  std::vector<Overlap> found = SphereOverlaps(center, radius, mask, includeTriggers);
  std::sort(found.begin(), found.end(),
            [](const Overlap& a, const Overlap& b) { return a.collider->serial < b.collider->serial; });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const Overlap& a, const Overlap& b) { return a.collider == b.collider; }),
              found.end());
  std::vector<uint64_t> ids;
  ids.reserve(found.size());
  for (const Overlap& o : found) ids.push_back(o.collider->userId);
  return ids;
}

}  // namespace lb::bullet
