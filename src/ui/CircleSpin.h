// A spinner: turns its object about its own z axis by `speed` degrees every frame (per frame,
// not per second, so it turns faster at a higher frame rate).
#pragma once

#include "platform/World.h"

namespace Marvolt {

class CircleSpin : public lb::Component {
  LB_COMPONENT(CircleSpin)
public:
  float speed = 1.0f;
  static void Fields(lb::FieldList<CircleSpin>& f) { f("speed", &CircleSpin::speed); }
  void Update() override;
};

}  // namespace Marvolt
