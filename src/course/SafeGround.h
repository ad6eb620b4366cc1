// The one rule of what a runner can stand on, for everything that looks down at the course
// (the hazard score, where coins may lie): ground of the ground layer at the lanes' height,
// neither a deadly object nor a cracked slab, which drops under the player.
#pragma once

#include "platform/PhysicsComponents.h"

namespace Marvolt {

/// Whether `hit`, met by a ray straight down, is ground a runner can stand on: on layer
/// `groundLayer`, within 1.5 units of `groundY`, not tagged "DeathPlane", no cracked slab.
bool IsSafeGround(const lb::RaycastInfo& hit, int groundLayer, float groundY);

}  // namespace Marvolt
