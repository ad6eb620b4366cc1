// Registers the component types of course/ (the course, its hazards, the camera and the player) with the engine's
// registry, so scenes and templates can name them. The folder that owns a class registers it.
#pragma once

#include "platform/Fields.h"

namespace Marvolt {

void RegisterCourseComponents(lb::ComponentRegistry& registry);

}  // namespace Marvolt
