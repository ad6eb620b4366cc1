// The spinner's step.
#include "ui/CircleSpin.h"

namespace Marvolt {

void CircleSpin::Update() {
  lb::Transform* t = transform();
  t->SetLocalRotation(t->localRotation() * lb::EulerToQuat({0.0f, 0.0f, speed}));
}

}  // namespace Marvolt
