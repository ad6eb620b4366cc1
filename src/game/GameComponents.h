// Registers the component types of game/ (the game manager and the reduced-flashing switch) with the engine's registry,
// so scenes and templates can name them. The folder that owns a class registers it.
#pragma once

#include "platform/Fields.h"

namespace Marvolt {

void RegisterGameComponents(lb::ComponentRegistry& registry);

}  // namespace Marvolt
