// Safe ground: the one rule of where a runner may land, read from a ray cast straight down. The
// hazard score pays for what it finds unsafe and the built-in player jumps over the same, so
// both judge a hit through these functions.
#pragma once

#include "platform/PhysicsComponents.h"

#include <optional>

namespace Marvolt {

/// How far (metres, up or down) ground may lie from the runner's own and still be landed on.
inline constexpr float kSafeGroundStep = 1.5f;

/// Whether a collider belongs to a cracked slab (a BrokenPlane on it or a parent): it drops
/// under the player, so it only looks like ground.
bool OnCrackedPlane(const lb::Collider& collider);

/// Whether a ray down hit ground to land on: something on groundLayer, no death plane, not
/// cracked, and at most kSafeGroundStep from groundY (the step itself is safe). `cracked` is
/// OnCrackedPlane of the hit, passed in by callers that read it once for many rays.
bool IsSafeGround(const std::optional<lb::RaycastInfo>& hit, float groundY, int groundLayer, bool cracked);
bool IsSafeGround(const std::optional<lb::RaycastInfo>& hit, float groundY, int groundLayer);

}  // namespace Marvolt
