// The one rule of what a runner can stand on, for everything that looks down at the course (the
// hazard score, the built-in player, where coins may lie): ground of the ground layer at the
// lanes' height, neither a deadly object nor a cracked slab, which drops under the player.
#pragma once

#include "platform/PhysicsComponents.h"

namespace Marvolt {

/// How far (up or down) ground may lie from the runner's own and still be stood on.
inline constexpr float kSafeGroundStep = 1.5f;

/// Whether a collider belongs to a cracked slab (a BrokenPlane on it or a parent).
bool OnCrackedPlane(const lb::Collider& collider);

/// Whether `hit`, met by a ray straight down, is ground a runner can stand on: on layer
/// `groundLayer`, at most kSafeGroundStep from `groundY` (the step itself is ground), not
/// tagged "DeathPlane", no cracked slab.
bool IsSafeGround(const lb::RaycastInfo& hit, int groundLayer, float groundY);
/// The same with OnCrackedPlane of the hit read beforehand, by a caller that reads it once for
/// the many rays that meet one platform.
bool IsSafeGround(const lb::RaycastInfo& hit, int groundLayer, float groundY, bool cracked);

}  // namespace Marvolt
