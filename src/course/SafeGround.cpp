// Safe ground: one rule for the hazard score and the built-in player (see SafeGround.h).
#include "course/SafeGround.h"

#include "course/PlaneScript.h"
#include "platform/GameObject.h"

#include <cmath>

namespace Marvolt {

bool OnCrackedPlane(const lb::Collider& collider) {
  for (lb::Transform* t = collider.transform(); t; t = t->parent())
    if (t->gameObject()->GetComponent<BrokenPlane>()) return true;
  return false;
}

bool IsSafeGround(const std::optional<lb::RaycastInfo>& hit, float groundY, int groundLayer, bool cracked) {
  if (!hit || cracked || hit->collider->CompareTag("DeathPlane")) return false;
  if (std::abs(hit->point.y - groundY) > kSafeGroundStep) return false;
  return hit->collider->gameObject()->layer() == groundLayer;
}

bool IsSafeGround(const std::optional<lb::RaycastInfo>& hit, float groundY, int groundLayer) {
  return IsSafeGround(hit, groundY, groundLayer, hit && OnCrackedPlane(*hit->collider));
}

}  // namespace Marvolt
