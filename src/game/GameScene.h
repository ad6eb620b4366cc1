// What the game scene needs before anything in it wakes: the managers that other components
// reach through their Instance without a test, and the game manager's references that a run
// uses without one. The app installs the check for the scene it starts with, so the engine's
// loader stays generic and small test scenes need none of this.
#pragma once

#include "platform/World.h"

#include <vector>

namespace Marvolt {

/// The first thing the scene's top-level objects lack (object path and problem), or an empty
/// problem when the scene has all a run needs.
lb::SceneProblem CheckGameScene(const std::vector<lb::GameObject*>& roots);

}  // namespace Marvolt
