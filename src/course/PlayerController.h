// Carries the player's death event, on which the game manager ends the run.
#pragma once

#include "platform/Event.h"
#include "platform/World.h"

namespace Marvolt {

class PlayerController : public lb::Component {
  LB_COMPONENT(PlayerController)
public:
  /// Raised when the player dies; starts with no subscribers.
  static inline lb::Event<> PlayerDied;
  /// Raises PlayerDied when anyone listens.
  void Die() {
    if (PlayerDied.HasSubscribers()) PlayerDied.Raise();
  }
};

}  // namespace Marvolt
