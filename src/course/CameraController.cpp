// Camera follow, the course's view globals ("_CamPos", bend and fog), shake and reset.
#include "course/CameraController.h"

#include "game/GameManager.h"

namespace Marvolt {

using namespace lb;

// Moves current toward target by one step; the caller keeps velocity between calls. The polynomial
// in e stands in for exp(-x), so the motion depends little on frame rate. With smoothTime 0.1 and
// dt 1/60, omega is 20, x about 0.333 and e about 0.717: from rest, about 96% of the gap remains
// after the first step.
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float dt) {
  // Keeps omega finite when smoothTime is zero or negative.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const glm::vec3 change = current - target;
  const glm::vec3 temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  glm::vec3 output = target + (change + temp) * e;
  // No overshoot: past the target means at the target.
  if (glm::dot(target - current, output - target) > 0.0f) {
    output = target;
    velocity = dt > 0.0f ? (output - target) / dt : glm::vec3(0.0f);
  }
  return output;
}

void CameraController::OnEnable() {
  GameManager::PlayerHasBeenSpawned.Subscribe(this, &CameraController::OnPlayerHasBeenSpawned);
}

void CameraController::OnDisable() {
  GameManager::PlayerHasBeenSpawned.Unsubscribe(this, &CameraController::OnPlayerHasBeenSpawned);
}

void CameraController::OnPlayerHasBeenSpawned(Transform* player) { playerTransform = player; }

void CameraController::Start() {
  defaultPos_ = transform()->position();
  // Measured once, so the player must be set by now; otherwise the offset stays zero.
  if (playerTransform) originalDistance_ = transform()->position() - playerTransform->position();
}

void CameraController::Update() {
  const glm::vec3 p = transform()->position();
  // These globals go out before the state check, so materials receive them outside a run too.
  world().SetGlobalVector("_CamPos", glm::vec4(p, 0.0f));
  world().SetGlobalVector("_Curvature", glm::vec4(courseBend, 0.0f, 0.0f, 0.0f));
  world().SetGlobalVector("_FogRange", glm::vec4(fogRange, 0.0f, 0.0f));
  const GameManager* gm = GameManager::Instance();
  if (gm && gm->gameState() == GameState::Playing && playerTransform) {
    glm::vec3 target = playerTransform->position() + originalDistance_;
    // A locked axis targets its own current value, leaving no gap to close.
    if (gm->lockCameraMovementX) target.x = p.x;
    if (gm->lockCameraMovementY) target.y = p.y;
    transform()->SetPosition(SmoothDamp(p, target, velocity_, smoothTime, Time().deltaTime));
  }
  camPos = transform()->position();
}

void CameraController::ResetPos() { transform()->SetPosition(defaultPos_); }

void CameraController::FixPosition() {
  if (playerTransform) transform()->SetPosition(playerTransform->position() + originalDistance_);
}

void CameraController::ShakeCamera() { StartRoutine(Shake()); }

Routine CameraController::Shake() {
  originalPos = transform()->position();
  currentShakeDuration_ = shakeDuration;
  // decreaseFactor must be positive or this never ends; with 0.1 and 0.3 the shake lasts about
  // 0.33 seconds.
  while (currentShakeDuration_ > 0.0f) {
    glm::vec3 r;
    // Redraws points outside the unit sphere, such as (0.9, 0.9, 0) with squared length 1.62, so
    // no offset exceeds shakeAmount.
    do {
      r = {Rand().Range(-1.0f, 1.0f), Rand().Range(-1.0f, 1.0f), Rand().Range(-1.0f, 1.0f)};
    } while (glm::dot(r, r) > 1.0f);
    // Offsets from the saved position, so jitter does not accumulate.
    transform()->SetPosition(originalPos + r * shakeAmount);
    currentShakeDuration_ -= Time().deltaTime * decreaseFactor;
    co_await NextFrame{};
  }
  transform()->SetPosition(originalPos);
}

}  // namespace Marvolt
