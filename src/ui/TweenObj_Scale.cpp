// The pulse routine.
#include "ui/TweenObj_Scale.h"

#include "platform/Tween.h"

namespace Marvolt {

using namespace lb;

// One endless routine alternates growing and shrinking tweens; `speed` is read again after each
// pulse, so a change counts from the next one.
void TweenObj_Scale::Start() { StartRoutine(Scale(speed)); }

Routine TweenObj_Scale::Scale(float dt) {
  for (;;) {
    Tween::ScaleTo(*gameObject(), {1.05f, 1.05f, 1.0f}, dt * 1.1f);
    co_await WaitSeconds{dt};
    Tween::ScaleTo(*gameObject(), {1.0f, 1.0f, 1.0f}, dt * 1.1f);
    co_await WaitSeconds{dt};
    dt = speed;
  }
}

}  // namespace Marvolt
