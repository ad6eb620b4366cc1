// The course's projection, as SceneRenderer and the course shader draw it: a left-handed view
// along the camera's +z and a vertical field of view over the screen's height.
#include "course/CourseView.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

namespace Marvolt {

glm::vec3 CourseView::Project(const glm::vec3& world) const {
  const float dz = world.z - eye.z;
  const glm::vec3 bent(world.x, world.y - bend * dz * dz, world.z);
  const glm::vec3 rel = bent - eye;
  const float p = glm::radians(pitch);
  // Turned into the camera's frame: pitching down by p tips its forward below the horizontal.
  const float viewZ = rel.z * std::cos(p) - rel.y * std::sin(p);
  const float viewY = rel.y * std::cos(p) + rel.z * std::sin(p);
  const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float aspect = screen.x / std::max(screen.y, 1.0f);
  const float nx = rel.x / (viewZ * t * aspect), ny = viewY / (viewZ * t);
  return {(nx + 1.0f) * 0.5f * screen.x, (1.0f - ny) * 0.5f * screen.y, viewZ};
}

}  // namespace Marvolt
