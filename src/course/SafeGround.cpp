// What counts as safe ground under a ray.
#include "course/SafeGround.h"

#include "course/PlaneScript.h"

#include <cmath>

namespace Marvolt {

using namespace lb;

bool IsSafeGround(const RaycastInfo& hit, int groundLayer, float groundY) {
  if (!hit.collider || hit.collider->CompareTag("DeathPlane")) return false;
  if (std::abs(hit.point.y - groundY) > 1.5f) return false;
  // A cracked slab looks like ground but drops under the player.
  for (Transform* t = hit.collider->transform(); t; t = t->parent())
    if (t->gameObject()->GetComponent<BrokenPlane>()) return false;
  return hit.collider->gameObject()->layer() == groundLayer;
}

}  // namespace Marvolt
