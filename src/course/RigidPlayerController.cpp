// The player's run, jump, ground check, scoring, stuck check and death.
#include "course/RigidPlayerController.h"

#include "audio/SoundManager.h"
#include "course/PlayerController.h"
#include "economy/ScoreManager.h"
#include "game/GameManager.h"
#include "platform/Log.h"
#include "platform/Presentation.h"

#include <algorithm>
#include <cmath>

namespace Marvolt {

using namespace lb;

Event<> RigidPlayerController::PlayerHaveJump{Event<>::NeverEmpty};

void RigidPlayerController::Fields(FieldList<RigidPlayerController>& f) {
  f("rb", &RigidPlayerController::rb)("startZ", &RigidPlayerController::startZ)("lastdir", &RigidPlayerController::lastdir)(
      "onGround", &RigidPlayerController::onGround)("startJumpTime", &RigidPlayerController::startJumpTime)(
      "overrideTransformX", &RigidPlayerController::overrideTransformX)(
      "numberOfRolling", &RigidPlayerController::numberOfRolling)(
      "playerStuckCountingDownTime", &RigidPlayerController::playerStuckCountingDownTime)(
      "centerPosList", &RigidPlayerController::centerPosList)("objectHeigh", &RigidPlayerController::objectHeigh)(
      "groundLayerMask", &RigidPlayerController::groundLayerMask)("playerSpeed", &RigidPlayerController::playerSpeed);
}

namespace {
bool Playing() { return GameManager::Instance() && GameManager::Instance()->gameState() == GameState::Playing; }
}  // namespace

void RigidPlayerController::Start() {
  if (!rb) return;
  Jump(-1);
  rb->SetConstraints(BodyConstraints::FreezeRotation);
  centerPosList.fill(transform()->position());
  startZ = transform()->position().z;
}

void RigidPlayerController::Update() {
  if (!Playing()) return;
  GameManager& gm = *GameManager::Instance();
  glm::vec3 p = transform()->position();
  if (gm.pointCountingMode == GameManager::PointCountingMode::ByDistance && (p.z - startZ) / gm.distancePerPoint >= 1.0f) {
    startZ = p.z;
    ScoreManager::Instance()->AddScore(1);
  }
  const glm::vec3 v = GetCenterVelocity();
  if (v.z < gm.playerSpeed / 3.0f && playerStuckCountingDownTime == 0.3f) StartRoutine(CheckPlayerStuck());
  // The run is by placement, not by the body's velocity.
  p = transform()->position();
  p.z += gm.playerSpeed * 1.1f * Time().deltaTime;
  transform()->SetPosition(p);
  const InputState& in = Input();
  if (in.pointerHeld || in.KeyHeld(Key::Space)) Jump(-FindClosestLane());
}

void RigidPlayerController::FixedUpdate() {
  if (rb) rb->AddAcceleration({0.0f, -500.0f, 0.0f});
}

void RigidPlayerController::Jump(int v) {
  CheckOnGround();
  if (!onGround || v == lastdir || v == 0) return;
  PlayerHaveJump.Raise();
  startJumpTime = float(Time().time);
  overrideTransformX = false;
  StartRoutine(JumpRoutine(v, startJumpTime));
  lastdir = v;
  onGround = false;
  GameManager& gm = *GameManager::Instance();
  if (gm.pointCountingMode == GameManager::PointCountingMode::ByJumping) ScoreManager::Instance()->AddScore(gm.pointPerjump);
  SoundManager* sound = SoundManager::Instance();
  sound->PlaySound(sound->jump);
  EmitEvent("jump", {{"dir", v}});
}

void RigidPlayerController::CheckOnGround() {
  if (!Playing()) return;
  onGround = world().physics()
                 .SphereCast(transform()->position(), 5.0f, {0.0f, -1.0f, 0.0f}, objectHeigh + 10.0f, groundLayerMask,
                             QueryTriggers::Collide)
                 .has_value();
}

int RigidPlayerController::FindClosestLane() const {
  const GameManager& gm = *GameManager::Instance();
  if (!gm.lCenter || !gm.rCenter) return 0;
  const float x = transform()->position().x;
  return std::abs(x - gm.lCenter->position().x) < std::abs(x - gm.rCenter->position().x) ? -1 : 1;
}

glm::vec3 RigidPlayerController::GetCenterVelocity() {
  for (int i = 0; i < 9; ++i) centerPosList[std::size_t(i)] = centerPosList[std::size_t(i) + 1];
  centerPosList[9] = transform()->position();
  playerSpeed = (centerPosList[9] - centerPosList[0]) / (Time().deltaTime * 9.0f);
  return playerSpeed;
}

Routine RigidPlayerController::JumpRoutine(int dir, float startTime) {
  GameManager& gm = *GameManager::Instance();
  Transform* target = dir < 1 ? gm.lCenter.Get() : gm.rCenter.Get();
  // A character without a body, or a game manager without lanes, has nowhere to jump.
  if (!rb || !target) co_return;
  rb->SetUseGravity(false);
  const float startY = transform()->position().y;
  const float distance = std::abs(target->position().x - transform()->position().x);
  float hasMovedDistance = 0.0f;
  rb->SetConstraints(BodyConstraints::FreezePositionY);
  while (startTime == startJumpTime && hasMovedDistance < distance) {
    if (!Playing()) break;
    const float step = Time().deltaTime * float(dir) * distance / gm.jumpTime;
    glm::vec3 p = transform()->position();
    if (!overrideTransformX) p.x += step;
    const float t = hasMovedDistance / distance - 0.5f;
    p.y = startY + gm.jumpHeight * (1.0f - (2.0f * t) * (2.0f * t));
    transform()->SetPosition(p);
    hasMovedDistance += std::abs(step);
    const float f = std::clamp(hasMovedDistance / distance, 0.0f, 1.0f);
    const float angle = float(numberOfRolling) * 360.0f * (dir < 1 ? f : 1.0f - f);
    transform()->SetLocalEulerAngles({0.0f, 0.0f, angle});
    co_await EndOfFrame{};
  }
  if (startTime == startJumpTime && !overrideTransformX && Playing()) {
    glm::vec3 p = transform()->position();
    p.x = target->position().x;
    transform()->SetPosition(p);
    rb->SetConstraints(BodyConstraints::None);
    rb->SetConstraints(BodyConstraints::FreezeRotation);
    rb->SetUseGravity(true);
  }
}

Routine RigidPlayerController::CheckPlayerStuck() {
  const float speed = GameManager::Instance()->playerSpeed;
  playerStuckCountingDownTime -= Time().deltaTime;
  while (playerStuckCountingDownTime > 0.0f) {
    const glm::vec3 v = GetCenterVelocity();
    if (v.z > speed * 0.5f) {
      playerStuckCountingDownTime = 0.3f;
      co_return;
    }
    playerStuckCountingDownTime -= Time().deltaTime;
    co_await EndOfFrame{};
  }
  DieOf("stuck");
}

void RigidPlayerController::DieOf(const char* cause) {
  deathCause_ = cause;
  Die();
}

void RigidPlayerController::Die() {
  EmitEvent("died", {{"cause", deathCause_}});
  const glm::vec3 p = transform()->position();
  Log::Debug("player died (", deathCause_, ") at x ", p.x, " y ", p.y, " z ", p.z);
  if (rb) {
    rb->SetConstraints(BodyConstraints::None);
    rb->SetKinematic(false);
    rb->SetUseGravity(true);
  }
  if (auto* pc = GetComponent<PlayerController>()) pc->Die();
  if (auto* animator = GetComponentInChildren<Animator>()) animator->SetTrigger("Die");
}

void RigidPlayerController::OnTriggerEnter(Collider& other) {
  if (other.CompareTag("DeathPlane") && Playing()) DieOf("deathplane");
}

void RigidPlayerController::OnCollisionEnter(const Collision& collision) {
  if (collision.collider->CompareTag("DeathPlane") && Playing()) DieOf("deathplane");
}

}  // namespace Marvolt
