// Where the walls measure their distance from: the camera controller's camPos (its position as
// of its latest update) when the controller has one, else its object's position.
#pragma once

#include "platform/GameObject.h"

namespace Marvolt {

template <class Controller>
glm::vec3 CameraPosition(const Controller& camera) {
  if constexpr (requires { camera.camPos; }) return camera.camPos;
  else return camera.transform()->position();
}

}  // namespace Marvolt
