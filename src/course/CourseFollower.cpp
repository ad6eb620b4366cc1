// Following the player along z.
#include "course/CourseFollower.h"

#include "game/GameManager.h"

namespace Marvolt {

using namespace lb;

// Copies the player's z plus a fixed offset onto this object during play and leaves its x and y
// alone. Awake records the resting place, the spawn event supplies the player, and a change to
// Prepare drops the player and restores that place, so the object stays there until the next
// spawn.
void CourseFollower::Awake() { start_ = transform()->position(); }

void CourseFollower::OnEnable() {
  GameManager::PlayerHasBeenSpawned.Subscribe(this, &CourseFollower::OnPlayerHasBeenSpawned);
  GameManager::GameStateChanged.Subscribe(this, &CourseFollower::OnGameStateChanged);
}

void CourseFollower::OnDisable() {
  GameManager::PlayerHasBeenSpawned.Unsubscribe(this, &CourseFollower::OnPlayerHasBeenSpawned);
  GameManager::GameStateChanged.Unsubscribe(this, &CourseFollower::OnGameStateChanged);
}

void CourseFollower::OnPlayerHasBeenSpawned(Transform* player) { player_ = player; }

void CourseFollower::OnGameStateChanged(GameState newState, GameState) {
  if (newState != GameState::Prepare) return;
  player_ = nullptr;
  transform()->SetPosition(start_);
}

void CourseFollower::LateUpdate() {
  const GameManager* gm = GameManager::Instance();
  if (!player_ || !gm || gm->gameState() != GameState::Playing) return;
  glm::vec3 p = transform()->position();
  // With the player at z 500 and an offset of -350 this gives 150.
  p.z = player_->position().z + zOffset;
  transform()->SetPosition(p);
}

}  // namespace Marvolt
