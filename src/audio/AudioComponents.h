// Registers the component types of audio/ (the music, the sound effects and the spectrum walls) with the engine's
// registry, so scenes and templates can name them. The folder that owns a class registers it.
#pragma once

#include "platform/Fields.h"

namespace Marvolt {

void RegisterAudioComponents(lb::ComponentRegistry& registry);

}  // namespace Marvolt
