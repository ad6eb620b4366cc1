// Registers the component types of services/ (the platform services: ads, sharing, notifications, app info) with the
// engine's registry, so scenes and templates can name them. The folder that owns a class registers it.
#pragma once

#include "platform/Fields.h"

namespace Marvolt {

void RegisterServicesComponents(lb::ComponentRegistry& registry);

}  // namespace Marvolt
