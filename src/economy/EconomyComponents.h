// Registers the component types of economy/ (score, coins and the daily reward) with the engine's registry,
// so scenes and templates can name them. The folder that owns a class registers it.
#pragma once

#include "platform/Fields.h"

namespace Marvolt {

void RegisterEconomyComponents(lb::ComponentRegistry& registry);

}  // namespace Marvolt
