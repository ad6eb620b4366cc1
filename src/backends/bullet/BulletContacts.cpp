// Contact events: after each step the Bullet manifolds are read into the set of collider pairs
// that touch (or overlap, for triggers), and the difference to the previous step's set becomes
// the Enter and Exit events. Pairs are kept sorted by creation order, so events come out in
// the same order run to run.
#include "backends/bullet/BulletWorld.h"

#include <algorithm>
#include <cmath>

namespace lb::bullet {
namespace {

// Solid pairs: a gap of up to kEnterSlop starts a touch, one of up to kStaySlop keeps it, so a
// body resting on the ground does not flicker between touching and not.
constexpr float kEnterSlop = 0.005f;
constexpr float kStaySlop = 0.02f;

template <class A, class B>
bool PairLess(const A& a, const B& b) {
  return a.serialA != b.serialA ? a.serialA < b.serialA : a.serialB < b.serialB;
}

// True when the bounds of `inner` lie wholly inside `outer`, a box.
bool InsideBox(const btCollisionObject* inner, const btCollisionObject* outer) {
  if (outer->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  btVector3 lo, hi;
  inner->getCollisionShape()->getAabb(inner->getWorldTransform(), lo, hi);
  const btVector3 half = static_cast<const btBoxShape*>(outer->getCollisionShape())->getHalfExtentsWithMargin();
  const btTransform toBox = outer->getWorldTransform().inverse();
  for (int corner = 0; corner < 8; ++corner) {
    const btVector3 p = toBox(
        btVector3(corner & 1 ? hi.x() : lo.x(), corner & 2 ? hi.y() : lo.y(), corner & 4 ? hi.z() : lo.z()));
    if (std::abs(p.x()) > half.x() || std::abs(p.y()) > half.y() || std::abs(p.z()) > half.z()) return false;
  }
  return true;
}

// The colliders of one side of a pair as Bullet's narrow phase would name them: the object's own
// collider, or each solid child of a body that the other side's layer meets.
template <class Fn>
void EachCollider(const btCollisionObject* object, const btCollisionObject* other, Fn&& fn) {
  const ObjectInfo* info = InfoOf(object);
  if (!info) return;
  if (info->collider) {
    fn(info->collider);
    return;
  }
  const ObjectInfo* otherInfo = InfoOf(other);
  if (!info->body || !otherInfo || !otherInfo->collider) return;
  const ColliderRecord* o = otherInfo->collider;
  for (ColliderRecord* child : info->body->solids)
    if (!o->matrix || ((*o->matrix)[o->layer] & LayerBit(child->layer)) != 0) fn(child);
}

}  // namespace

TriggerDispatcher::TriggerDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
  setNearCallback(&TriggerDispatcher::NearCallback);
}

void TriggerDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                     const btDispatcherInfo& info) {
  const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const bool trigger = !a->hasContactResponse() || !b->hasContactResponse();
  if (trigger && dispatcher.needsCollision(a, b) && (InsideBox(a, b) || InsideBox(b, a))) {
    static_cast<TriggerDispatcher&>(dispatcher).contained.emplace_back(a, b);
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

void BulletWorld::AddContainedTouches(std::vector<Touch>& now) const {
  // Named copies, not structured bindings: clang 14 (Emscripten's) cannot capture those.
  for (const auto& pair : dispatcher_->contained) {
    const auto* objectA = pair.first;
    const auto* objectB = pair.second;
    EachCollider(objectA, objectB, [&](ColliderRecord* a) {
      EachCollider(objectB, objectA, [&](ColliderRecord* b) {
        if (a == b) return;
        if (a->serial > b->serial) std::swap(a, b);
        now.push_back(Touch{a->serial, b->serial, a->userId, b->userId, true});
      });
    });
  }
}

bool BulletWorld::WasTouching(uint64_t serialA, uint64_t serialB) const {
  struct Key {
    uint64_t serialA, serialB;
  };
  auto it = std::lower_bound(touching_.begin(), touching_.end(), Key{serialA, serialB},
                             [](const auto& t, const auto& k) { return PairLess(t, k); });
  return it != touching_.end() && it->serialA == serialA && it->serialB == serialB;
}

void BulletWorld::DropTouches(uint64_t serial) {
  std::erase_if(touching_, [serial](const Touch& t) { return t.serialA == serial || t.serialB == serial; });
}

void BulletWorld::ScanContacts() {
  // Last step's list, emptied, keeps its room: a step allocates nothing for its touches.
  std::vector<Touch>& now = scanned_;
  now.clear();
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& point = m->getContactPoint(j);
      ColliderRecord* a = ResolveCollider(m->getBody0(), point.m_index0);
      ColliderRecord* b = ResolveCollider(m->getBody1(), point.m_index1);
      if (!a || !b || a == b) continue;
      if (a->serial > b->serial) std::swap(a, b);
      const bool trigger = a->isTrigger || b->isTrigger;
      // Triggers overlap or not; there is no solver keeping them at a distance.
      const float limit = trigger ? 0.0f : (WasTouching(a->serial, b->serial) ? kStaySlop : kEnterSlop);
      if (point.getDistance() > limit) continue;
      now.push_back(Touch{a->serial, b->serial, a->userId, b->userId, trigger});
    }
  }
  AddContainedTouches(now);
  std::sort(now.begin(), now.end(), [](const Touch& x, const Touch& y) { return PairLess(x, y); });
  now.erase(
      std::unique(now.begin(), now.end(),
                  [](const Touch& x, const Touch& y) { return x.serialA == y.serialA && x.serialB == y.serialB; }),
      now.end());

  auto exit = [&](const Touch& t) {
    contacts_.push_back({t.userA, t.userB, t.trigger ? ContactKind::TriggerExit : ContactKind::CollisionExit});
  };
  auto enter = [&](const Touch& t) {
    contacts_.push_back({t.userA, t.userB, t.trigger ? ContactKind::TriggerEnter : ContactKind::CollisionEnter});
  };
  auto old = touching_.begin();
  auto fresh = now.begin();
  while (old != touching_.end() || fresh != now.end()) {
    if (fresh == now.end() || (old != touching_.end() && PairLess(*old, *fresh))) {
      exit(*old++);
    } else if (old == touching_.end() || PairLess(*fresh, *old)) {
      enter(*fresh++);
    } else {
      // Same pair; a collider that became (or stopped being) a trigger changes the kind.
      if (old->trigger != fresh->trigger) {
        exit(*old);
        enter(*fresh);
      }
      ++old;
      ++fresh;
    }
  }
  std::swap(touching_, scanned_);
}

}  // namespace lb::bullet
