// The main camera's controller. This first version remembers where the camera started and
// puts it back on ResetPos; following the player arrives with the course.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class CameraController : public lb::Component {
  LB_COMPONENT(CameraController)
public:
  int resetCount = 0;
  void Awake() override { startPosition_ = transform()->position(); }
  void ResetPos() {
    ++resetCount;
    transform()->SetPosition(startPosition_);
  }

private:
  glm::vec3 startPosition_{0.0f};
};

}  // namespace Marvolt
