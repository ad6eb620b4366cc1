// The collider half of the Bullet world's API: creating and removing colliders, moving static
// ones, and changing offset, layer, trigger flag or owning body. A change of how a collider is
// held (layer, trigger, body) takes it out of the Bullet world and puts it back.
#include "backends/bullet/BulletShapes.h"
#include "backends/bullet/BulletWorld.h"

#include "platform/Log.h"

namespace lb::bullet {
namespace {

int CheckedLayer(int layer) {
  if (layer >= 0 && layer <= 31) return layer;
  Log::Warning("physics: collider layer ", layer, " is outside 0..31; using layer 0");
  return 0;
}

}  // namespace

ColliderId BulletWorld::CreateCollider(const ColliderDef& def) {
  BodyRecord* body = nullptr;
  // An invalid body id means a static collider; a valid one whose body is gone is an error, not a
  // fall back to static.
  if (def.body.valid() && !(body = bodies_.Get(def.body.index, def.body.generation))) {
    Log::Error("physics: collider (user id ", def.userId, ") names a body that does not exist; not created");
    return {};
  }
  auto record = std::make_unique<ColliderRecord>();
  record->userId = def.userId;
  record->layer = CheckedLayer(def.layer);
  record->isTrigger = def.isTrigger;
  record->kind = def.shape.kind;
  record->friction = def.friction;
  record->restitution = def.restitution;
  record->offset = CheckedPose(def.offset, "collider offset").value_or(Pose{});
  record->ownerPose = CheckedPose(def.ownerPose, "collider pose").value_or(Pose{});
  record->matrix = &matrix_;
  // Built before Insert, so a failed shape uses up no slot or serial; the record just goes out of
  // scope.
  if (!BuildShape(def.shape, body != nullptr, *record)) {
    Log::Error("physics: collider (user id ", def.userId, ") not created");
    return {};
  }
  ColliderId id;
  ColliderRecord* c = colliders_.Insert(std::move(record), id.index, id.generation);
  c->id = id;
  // Counts up with each collider made; DestroyCollider drops touches by this number rather than by
  // the id.
  c->serial = nextSerial_++;
  c->body = body;
  Place(*c);
  return id;
}

void BulletWorld::DestroyCollider(ColliderId id) {
  ColliderRecord* c = FindCollider(id, "DestroyCollider");
  if (!c) return;
  // Its pairs end here, silently: an Exit would name a collider the engine no longer has.
  DropTouches(c->serial);
  Unplace(*c);
  colliders_.Erase(id.index);
}

bool BulletWorld::IsValid(ColliderId id) const { return colliders_.Get(id.index, id.generation) != nullptr; }

void BulletWorld::SetColliderPose(ColliderId id, const Pose& ownerPose) {
  ColliderRecord* c = FindCollider(id, "SetColliderPose");
  const std::optional<Pose> checked = CheckedPose(ownerPose, "SetColliderPose");
  if (!c || !checked) return;
  if (c->body) {
    Log::Warning("physics: SetColliderPose on a collider of a body; move the body instead");
    return;
  }
  // The owner's pose comes first, then the offset in its frame: an unrotated owner at (10, 0, 0)
  // with offset (0, 1, 0) puts the collider at (10, 1, 0).
  const btTransform target = ToBt(*checked) * ToBt(c->offset);
  if (target == c->object->getWorldTransform()) return;
  c->ownerPose = *checked;
  c->object->setWorldTransform(target);
  WakeStatic(*c);
}

void BulletWorld::SetColliderOffset(ColliderId id, const Pose& offset) {
  ColliderRecord* c = FindCollider(id, "SetColliderOffset");
  const std::optional<Pose> checked = CheckedPose(offset, "SetColliderOffset");
  if (!c || !checked) return;
  c->offset = *checked;
  // No object of its own means the collider is part of its body's shape, which must be rebuilt
  // around the new offset. A static collider has to have an object, since c->body is used here
  // without a null test.
  if (!c->object) {
    RebuildBody(*c->body);
    return;
  }
  c->object->setWorldTransform(ColliderWorldTransform(*c));
  if (c->body) {
    MarkDirty(*c);
  } else {
    WakeStatic(*c);
  }
}

void BulletWorld::SetColliderLayer(ColliderId id, int layer) {
  ColliderRecord* c = FindCollider(id, "SetColliderLayer");
  if (!c) return;
  const int checked = CheckedLayer(layer);
  if (checked == c->layer) return;
  // Has to run while the record still describes how the collider was placed. Bullet fixes an
  // object's collision filter when it is added, so a new layer takes effect only by placing it
  // again.
  Unplace(*c);
  c->layer = checked;
  Place(*c);
}

void BulletWorld::SetColliderTrigger(ColliderId id, bool isTrigger) {
  ColliderRecord* c = FindCollider(id, "SetColliderTrigger");
  if (!c || c->isTrigger == isTrigger) return;
  Unplace(*c);
  c->isTrigger = isTrigger;
  Place(*c);
}

// Moves a collider to another body, or with an invalid id makes it static. A body id that is valid
// but not found changes nothing.
void BulletWorld::AttachCollider(ColliderId id, BodyId bodyId) {
  ColliderRecord* c = FindCollider(id, "AttachCollider");
  if (!c) return;
  BodyRecord* body = nullptr;
  if (bodyId.valid()) {
    body = FindBody(bodyId, "AttachCollider");
    if (!body) return;
    if (c->kind == ShapeKind::Mesh) {
      Log::Error("physics: mesh colliders are static only; collider (user id ", c->userId, ") stays static");
      return;
    }
  }
  if (body == c->body) return;
  // Made static, it stays where its body held it.
  if (c->body && !body) c->ownerPose = ToPose(c->body->rigid->getWorldTransform());
  // The old body is left before c->body changes, and the pose above is read while c->body still
  // leads to it.
  Unplace(*c);
  c->body = body;
  Place(*c);
}

}  // namespace lb::bullet
