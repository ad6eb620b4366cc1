// Registers the component types of ui/ (the menus, panels, popups and their tweens) with the engine's registry,
// so scenes and templates can name them. The folder that owns a class registers it.
#pragma once

#include "platform/Fields.h"

namespace Marvolt {

void RegisterUiComponents(lb::ComponentRegistry& registry);

}  // namespace Marvolt
