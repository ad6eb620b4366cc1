// The tweening facility: move an object to a world position, or scale it to a local scale, over
// a time in game seconds with an exponential ease-out. No delay and no loop. A new move on an
// object replaces its running move (the same for scales); a move and a scale run side by side.
// Tweens belong to their object: they end when it is deactivated or destroyed, as routines do.
#pragma once

#include <glm/vec3.hpp>

namespace lb {

class GameObject;

/// The facility's curve: 1 - 2^(-10 t) for t in [0, 1), exactly 1 from t = 1 on, 0 below 0.
float EaseOutExpo(float t);

namespace Tween {
/// Moves `object` from where it is now to the world position `target` over `seconds` of game
/// time; `seconds` <= 0 places it at once. Ignored, with a log line, on an inactive object.
void MoveTo(GameObject& object, const glm::vec3& target, float seconds);
/// Scales `object` from its local scale now to `target` over `seconds`; as MoveTo otherwise.
void ScaleTo(GameObject& object, const glm::vec3& target, float seconds);
/// Whether a move of `object` is still running.
bool IsMoving(const GameObject& object);
/// Whether a scale of `object` is still running.
bool IsScaling(const GameObject& object);
}  // namespace Tween

}  // namespace lb
