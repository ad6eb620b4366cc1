// One coin on the course: grows in, then bounces and spins; the player's touch pays one coin,
// plays the coin sound and sends it out with a swell-and-shrink before it is destroyed a second
// later. A "DeathPlane" object, or the "CleanUp" trigger behind the player, removes it without
// paying.
#pragma once

#include "platform/PhysicsComponents.h"
#include "platform/World.h"

namespace Marvolt {

class CoinController : public lb::Component {
  LB_COMPONENT(CoinController)
public:
  static void Methods(lb::MethodList<CoinController>& m) { m("GoUp", &CoinController::GoUp); }

  /// Ends the bounce, flies the coin up and parks it, inactive, under the coin manager.
  void GoUp();
  /// True once the player has collected the coin (it is on its way out).
  bool collected() const { return collected_; }

  void Start() override;
  void OnTriggerEnter(lb::Collider& other) override;

private:
  lb::Routine ScaleUp();
  lb::Routine Rotate();
  lb::Routine Bounce();
  lb::Routine ScaleDownThenDestroy();
  lb::Routine Up();
  void Collect();
  void SetHeight(float y);
  void DisableTriggers();

  bool stop = false;
  // Careful: the trigger can be entered again while the coin animates out; it pays once.
  bool collected_ = false;
  lb::RoutineHandle scaleUp_;
};

}  // namespace Marvolt
