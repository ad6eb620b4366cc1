// The component types of game/, in one list next to the classes.
#include "game/GameComponents.h"

#include "game/GameManager.h"
#include "game/ReducedFlashingSwitch.h"

namespace Marvolt {

using namespace lb;

void RegisterGameComponents(ComponentRegistry& registry) {
  registry.Add<GameManager>();
  registry.Add<ReducedFlashingSwitch>();
}

}  // namespace Marvolt
