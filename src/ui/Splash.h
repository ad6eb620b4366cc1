// Removes its own object one second after its first frame (a splash overlay).
#pragma once

#include "platform/World.h"

namespace Marvolt {

class Splash : public lb::Component {
  LB_COMPONENT(Splash)
public:
  void Start() override { Destroy(gameObject(), 1.0f); }
};

}  // namespace Marvolt
