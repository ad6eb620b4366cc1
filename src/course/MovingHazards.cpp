// The shuttling enemy and the moving platform.
#include "course/MovingHazards.h"

#include "course/RigidPlayerController.h"
#include "game/GameManager.h"

#include <algorithm>
#include <cmath>

namespace Marvolt {

using namespace lb;

// Drives both hazards with routines that advance a transform a little each frame. The enemy's
// routine starts in Start and loops between its two points, choosing the next target from where
// the enemy stands. The platform waits for the player to enter its trigger, then makes a single
// move; a jump after that sets a flag which the running routine reads to stop carrying the player.
void MovingEnemy::Start() {
  if (!movingEnemy || !pos1 || !pos2) return;
  movingEnemy->SetPosition(pos1->position());
  StartRoutine(MoveEnemy());
}

glm::vec3 MovingEnemy::GetTargetPos() const {
  const float toFirst = glm::length(movingEnemy->position() - pos1->position());
  const float span = glm::length(pos1->position() - pos2->position());
  // Heads for the farther end: with the points 10 apart, an enemy 3 from pos1 goes to pos2, one 7
  // away goes back to pos1.
  return toFirst < span * 0.5f ? pos2->position() : pos1->position();
}

Routine MovingEnemy::MoveEnemy() {
  co_await NextFrame{};
  for (;;) {
    if (!gameObject()->activeInHierarchy()) co_return;
    const glm::vec3 targetPos = GetTargetPos();
    const float distance = glm::length(targetPos - movingEnemy->position());
    float movedDistance = 0.0f;
    // The leg advances by the frame time, so it takes movingEnemyMovingTime seconds at any
    // frame rate; its last step is cut to what is left, so it ends on the frame it is due.
    while (distance - movedDistance > distance * 1e-5f) {
      // The direction comes from this component's own object, as the templates place it.
      const glm::vec3 toTarget = targetPos - transform()->position();
      const float len = glm::length(toTarget);
      // Without this, standing exactly on the target would divide by zero below.
      if (!(len > 0.0f)) break;
      // A leg of 10 units with a moving time of 1 second advances 0.2 in a frame of 0.02 seconds.
      const float stepLength = std::min(distance / movingEnemyMovingTime * Time().deltaTime, distance - movedDistance);
      movingEnemy->SetPosition(movingEnemy->position() + toTarget / len * stepLength);
      movedDistance += stepLength;
      co_await NextFrame{};
    }
    co_await WaitSeconds{delayBetweenTransform};
  }
}

void MovingPlane::Start() {
  RigidPlayerController::PlayerHaveJump.Subscribe(this, &MovingPlane::OnPlayerHaveJump);
  subscribed_ = true;
  Transform* start = startAtLeftPos ? lPivot.Get() : rPivot.Get();
  if (movingPlane && start) movingPlane->SetLocalPosition(start->localPosition());
}

void MovingPlane::OnDestroy() {
  if (subscribed_) RigidPlayerController::PlayerHaveJump.Unsubscribe(this, &MovingPlane::OnPlayerHaveJump);
}

void MovingPlane::OnPlayerHaveJump() {
  // Jumps before the platform is triggered don't count, or the leap onto it would already mark the
  // player as gone.
  if (hasMove_) playerHaveJumpOff_ = true;
}

void MovingPlane::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("Player") || hasMove_) return;
  hasMove_ = true;
  GameManager& gm = *GameManager::Instance();
  if (other.GetComponent<RigidPlayerController>()) {
    const float off = std::abs(other.transform()->position().x - movingPlane->position().x);
    // A player landing too far from the platform's middle is not carried: with the lane centres 8
    // apart, the limit is 1 unit in x.
    if (off > std::abs((gm.lCenter->position().x - gm.rCenter->position().x) * 0.125f)) playerHaveJumpOff_ = true;
  }
  StartRoutine(MovePlane(other.gameObject()));
}

// The player is held as a Ref because the routine spans many frames; the loop ends once it no
// longer refers to an object.
Routine MovingPlane::MovePlane(Ref<GameObject> player) {
  co_await NextFrame{};
  float distance = glm::length(rPivot->position() - lPivot->position());
  int dir = 1;
  if (changePlayerLane) {
    if (startAtLeftPos) {
      distance = rPivot->position().x - movingPlane->position().x;
      dir = 1;
    } else {
      distance = lPivot->position().x - movingPlane->position().x;
      dir = -1;
    }
  }
  // The lane distances above are signed, while progress is summed as absolute steps.
  distance = std::abs(distance);
  float hasMovedDistance = 0.0f;
  moving_ = true;
  while (hasMovedDistance < distance && player) {
    auto* rpc = player->GetComponent<RigidPlayerController>();
    // Read anew each frame, so the platform follows changes in the player's speed: at 30 it moves
    // at 28.5, slowly falling behind.
    if (relateToPlayerSpeed_ && !changePlayerLane && rpc) movingSpeed = rpc->playerSpeed.z * 0.95f;
    const float step = Time().deltaTime * float(dir) * movingSpeed;
    glm::vec3 p = movingPlane->position();
    (changePlayerLane ? p.x : p.z) += step;
    movingPlane->SetPosition(p);
    // The same step goes to player and platform, which keeps their x offset; after a jump the
    // platform finishes its move alone.
    if (!playerHaveJumpOff_ && changePlayerLane && rpc) {
      rpc->overrideTransformX = true;
      glm::vec3 q = player->transform()->position();
      q.x += step;
      player->transform()->SetPosition(q);
      rpc->lastdir = 0;
    }
    // The last step is not cut, so the platform may stop up to one step past its distance.
    hasMovedDistance += std::abs(step);
    co_await EndOfFrame{};
  }
  moving_ = false;
}

}  // namespace Marvolt
