// Keeps an object level with the player along the course, a fixed distance ahead or behind
// (the "CleanUp" trigger trails the player; the death plane lies under it), and puts it back
// where it started when the game prepares a new run.
#pragma once

#include "game/GameState.h"
#include "platform/World.h"

namespace Marvolt {

class CourseFollower : public lb::Component {
  LB_COMPONENT(CourseFollower)
public:
  /// Distance along z from the player (negative: behind).
  float zOffset = -350.0f;
  static void Fields(lb::FieldList<CourseFollower>& f) { f("zOffset", &CourseFollower::zOffset); }

  void OnPlayerHasBeenSpawned(lb::Transform* player);
  void OnGameStateChanged(GameState newState, GameState oldState);
  void OnEnable() override;
  void OnDisable() override;
  void Awake() override;
  void LateUpdate() override;

private:
  lb::Ref<lb::Transform> player_;
  glm::vec3 start_{0.0f};
};

}  // namespace Marvolt
