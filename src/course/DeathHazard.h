// Names what ended a run, for the `died` event and the game-over panel: the kind of hazard
// from what the player touched, stood on last or ran into, and the panel's word for it.
#pragma once

#include "platform/PhysicsComponents.h"

#include <string>

namespace Marvolt {

/// "spikes", "gap", "block", "slab", "enemy" or "platform". `touched` is the deadly object met
/// (nullptr when the player was held back), `lastGround` the ground it last stood on, `blocker`
/// what held it back (nullptr when unknown).
std::string DeathHazard(const lb::Collider* touched, const lb::Collider* lastGround, const lb::Collider* blocker);
/// "SPIKED", "FELL", "HELD BACK" or "HIT" for a death's cause (`deathplane`, `stuck`) and hazard.
const char* DeathWord(const std::string& cause, const std::string& hazard);

}  // namespace Marvolt
