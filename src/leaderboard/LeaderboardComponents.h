// Registers the component types of leaderboard/ (the leaderboard and its rows) with the engine's registry,
// so scenes and templates can name them. The folder that owns a class registers it.
#pragma once

#include "platform/Fields.h"

namespace Marvolt {

void RegisterLeaderboardComponents(lb::ComponentRegistry& registry);

}  // namespace Marvolt
