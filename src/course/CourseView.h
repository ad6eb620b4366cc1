// Where a point of the course lands on the screen: the main camera's perspective with the
// course's bend (each point lowered by the bend times the square of its depth ahead of the
// camera, as the course material draws it). The see-through runner and the tests of the view
// share it, so they measure what the renderer draws.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Marvolt {

struct CourseView {
  glm::vec3 eye{0.0f};
  /// Pitch down, degrees, about x (the scene's camera only pitches).
  float pitch = 0.0f;
  float fieldOfView = 60.0f;  ///< vertical, degrees
  glm::vec2 screen{540.0f, 960.0f};
  float bend = 0.0f;

  /// The point's place in pixels from the top left; `z` of the result is its depth in view.
  glm::vec3 Project(const glm::vec3& world) const;
  /// The screen row, in pixels from the top, of the road surface at height `y`, depth `z`, lane x.
  float Row(float x, float y, float z) const { return Project({x, y, z}).y; }
};

}  // namespace Marvolt
