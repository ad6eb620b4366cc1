// A pulse: the object scales to (1.05, 1.05, 1) and back, a leg starting every `speed` seconds
// and each leg lasting 10% longer, so the next leg takes over before the last one settles.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class TweenObj_Scale : public lb::Component {
  LB_COMPONENT(TweenObj_Scale)
public:
  float speed = 0.5f;
  static void Fields(lb::FieldList<TweenObj_Scale>& f) { f("speed", &TweenObj_Scale::speed); }

  /// One pulse of legs `dt` seconds apart, then pulses of `speed` for as long as the object lives.
  lb::Routine Scale(float dt);
  void Start() override;
};

}  // namespace Marvolt
