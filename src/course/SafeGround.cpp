// What counts as safe ground under a ray (see SafeGround.h).
#include "course/SafeGround.h"

#include "course/PlaneScript.h"
#include "platform/GameObject.h"

#include <cmath>

namespace Marvolt {

using namespace lb;

bool OnCrackedPlane(const Collider& collider) {
  for (Transform* t = collider.transform(); t; t = t->parent())
    if (t->gameObject()->GetComponent<BrokenPlane>()) return true;
  return false;
}

bool IsSafeGround(const RaycastInfo& hit, int groundLayer, float groundY, bool cracked) {
  if (!hit.collider || cracked || hit.collider->CompareTag("DeathPlane")) return false;
  if (std::abs(hit.point.y - groundY) > kSafeGroundStep) return false;
  return hit.collider->gameObject()->layer() == groundLayer;
}

bool IsSafeGround(const RaycastInfo& hit, int groundLayer, float groundY) {
  return IsSafeGround(hit, groundLayer, groundY, hit.collider && OnCrackedPlane(*hit.collider));
}

}  // namespace Marvolt
