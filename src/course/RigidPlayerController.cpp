// The player's run, jump, ground check, scoring, stuck check and death.
#include "course/RigidPlayerController.h"

#include "audio/SoundManager.h"
#include "course/DeathHazard.h"
#include "course/PlayerController.h"
#include "course/TakeoffJudge.h"
#include "economy/ScoreManager.h"
#include "game/GameManager.h"
#include "platform/Interface.h"
#include "platform/Log.h"
#include "platform/Presentation.h"

#include <algorithm>
#include <cmath>

namespace Marvolt {

using namespace lb;

Event<> RigidPlayerController::PlayerHaveJump{Event<>::NeverEmpty};

void RigidPlayerController::Fields(FieldList<RigidPlayerController>& f) {
  f("rb", &RigidPlayerController::rb)("startZ", &RigidPlayerController::startZ)(
      "lastdir", &RigidPlayerController::lastdir)("onGround", &RigidPlayerController::onGround)(
      "startJumpTime", &RigidPlayerController::startJumpTime)("overrideTransformX",
                                                              &RigidPlayerController::overrideTransformX)(
      "numberOfRolling", &RigidPlayerController::numberOfRolling)("playerStuckCountingDownTime",
                                                                  &RigidPlayerController::playerStuckCountingDownTime)(
      "centerPosList", &RigidPlayerController::centerPosList)("objectHeigh", &RigidPlayerController::objectHeigh)(
      "groundLayerMask", &RigidPlayerController::groundLayerMask)("playerSpeed", &RigidPlayerController::playerSpeed);
}

namespace {
bool Playing() { return GameManager::Instance() && GameManager::Instance()->gameState() == GameState::Playing; }
}  // namespace

void RigidPlayerController::Start() {
  if (!rb) return;
  // Rotation is frozen before the first jump, not after it: the jump freezes the height in its
  // stead, and replacing that freeze would let the downward push build speed all through the
  // jump, until the body fell through the ground as the jump ended.
  rb->SetConstraints(BodyConstraints::FreezeRotation);
  centerPosList.fill(transform()->position());
  centerTimeList_.fill(Time().time);
  Jump(-1);
  startZ = transform()->position().z;
}

void RigidPlayerController::Update() {
  if (!Playing()) {
    // Time out of play (a pause, a second chance) is no run.
    runClock_ = Time().time;
    return;
  }
  GameManager& gm = *GameManager::Instance();
  glm::vec3 p = transform()->position();
  if (gm.pointCountingMode == GameManager::PointCountingMode::ByDistance &&
      (p.z - startZ) / gm.distancePerPoint >= 1.0f) {
    startZ = p.z;
    ScoreManager::Instance()->AddScore(1);
  }
  const glm::vec3 v = GetCenterVelocity();
  if (v.z < gm.playerSpeed / 3.0f && playerStuckCountingDownTime == 0.3f) StartRoutine(CheckPlayerStuck());
  // The run is by placement, not by the body's velocity.
  p = transform()->position();
  const float step = RunStep(p.z, gm.playerSpeed * 1.1f);
  p.z = RunOn(p.z, step, ClearRunAhead(p, step));
  transform()->SetPosition(p);
  if (auto under = world().physics().Raycast(p, {0.0f, -1.0f, 0.0f}, 8.0f, groundLayerMask, QueryTriggers::Ignore))
    lastGround_ = under->collider;
  if (JumpHeld()) Jump(-FindClosestLane());
}

bool RigidPlayerController::JumpHeld() const {
  // A press that went to a button (the pause button, RESUME, a focused button's key) is the
  // interface's, held or not: it must not make the runner jump, then or when the run goes on.
  const InputState& in = Input();
  const InterfaceSystem& ui = world().interface();
  return (in.pointerHeld && !ui.PressOwnedByInterface()) ||
         (in.KeyHeld(Key::Space) && !ui.KeyOwnedByInterface(Key::Space));
}

float RigidPlayerController::RunStep(float z, float speed) {
  // The run is a function of its own clock: the player stands at its spawn at the press that
  // began the run and has run speed × the game time since, as the course's anchor assumes. Summed from float
  // steps, the first frame's step put each rate a frame of its own ahead, and a z read back from
  // the body an ulp off (the float sync) started the sum again from its rounding.
  const double now = Time().time;
  if (std::isnan(placedZ_)) {
    exactZ_ = z;
    placedZ_ = z;
    // From the press that began the run (a frame or two back at most), as the course's anchor.
    runClock_ = GameManager::Instance()->RunStartNear(now);
  } else if (z < placedZ_ - kPlacedSkin - std::abs(placedZ_) * 1e-6f) {
    // The physics held the body back (a solid ahead): the run goes on from there. A push on
    // (the body's velocity left over from a contact, a few mm a physics step at some rates
    // and none at others) is not the run's: it ran the player 0.14 s ahead in four minutes.
    exactZ_ = z;
  }
  exactZ_ += double(speed) * (now - runClock_);
  runClock_ = now;
  return float(exactZ_ - double(z));
}

float RigidPlayerController::RunOn(float z, float step, float cleared) {
  // A step cut short by a solid ahead leaves the run where it stopped.
  if (cleared < step) exactZ_ = double(z) + double(cleared);
  placedZ_ = float(exactZ_);
  return placedZ_;
}

float RigidPlayerController::ClearRunAhead(const glm::vec3& from, float step) {
  // A long frame (a hitch, a slow machine) places the body so far ahead that it may end up past
  // the middle of a block, and the physics then pushes it out on the far side. Such a step stops
  // where a sphere inside the body meets a solid; the contact then holds the body back as at
  // any other rate. Deadly solids are not in the way: touching them is the point.
  constexpr float kProbeRadius = 1.5f;
  if (step <= kProbeRadius) return step;
  LayerMask others;
  others.value = ~(1u << unsigned(gameObject()->layer()));
  const auto hit = world().physics().SphereCast(from, kProbeRadius, {0.0f, 0.0f, 1.0f}, step, others,
                                                QueryTriggers::Ignore);
  if (!hit || hit->collider->CompareTag("DeathPlane") || hit->collider->attachedRigidbody() == rb.Get()) return step;
  return std::max(hit->distance, 0.0f);
}

void RigidPlayerController::FixedUpdate() {
  if (rb) rb->AddAcceleration({0.0f, -500.0f, 0.0f});
}

void RigidPlayerController::Jump(int v) {
  CheckOnGround();
  // A jump still on its arc has not had its landing step (lane snap, gravity back): a held
  // chain waits for it, or the next take-off would start where the arc left the player.
  if (!onGround || v == lastdir || v == 0 || jumpRoutine_.IsRunning()) return;
  PlayerHaveJump.Raise();
  startJumpTime = float(Time().time);
  overrideTransformX = false;
  jumpRoutine_ = StartRoutine(JumpRoutine(v, startJumpTime));
  lastdir = v;
  onGround = false;
  GameManager& gm = *GameManager::Instance();
  if (gm.pointCountingMode == GameManager::PointCountingMode::ByJumping)
    ScoreManager::Instance()->AddScore(gm.pointPerjump);
  SoundManager* sound = SoundManager::Instance();
  sound->PlaySound(sound->jump);
  EmitEvent("jump", {{"dir", v}, {"z", transform()->position().z}});
}

void RigidPlayerController::CheckOnGround() {
  if (!Playing()) return;
  const glm::vec3 p = transform()->position();
  const auto hit = world().physics().SphereCast(p, 5.0f, {0.0f, -1.0f, 0.0f}, objectHeigh + 10.0f, groundLayerMask,
                                                QueryTriggers::Collide);
  // The wide sphere finds ground well below the feet (objectHeigh down from the centre), so a
  // player still dropping from the end of its arc would count as standing; only ground at the
  // feet does.
  onGround = hit && hit->point.y >= p.y - objectHeigh - kStandingSkin;
}

int RigidPlayerController::FindClosestLane() const {
  const GameManager& gm = *GameManager::Instance();
  if (!gm.lCenter || !gm.rCenter) return 0;
  const float x = transform()->position().x;
  return std::abs(x - gm.lCenter->position().x) < std::abs(x - gm.rCenter->position().x) ? -1 : 1;
}

glm::vec3 RigidPlayerController::GetCenterVelocity() {
  // The history keeps entries at least a thirtieth of a second apart, whatever the frame rate:
  // the newest entry follows the player until it lies that far past the one before it, and a
  // later frame then opens a new one. The speed is measured over the latest kSpeedWindow
  // seconds, so it reads the same at 10 fps and at 240, and frames without time (a pause, a
  // second call in one frame) leave it as it was.
  const double now = Time().time;
  if (centerTimeList_[9] - centerTimeList_[8] >= kSampleSpacing - 1e-4 && now > centerTimeList_[9]) {
    for (std::size_t i = 0; i < 9; ++i) {
      centerPosList[i] = centerPosList[i + 1];
      centerTimeList_[i] = centerTimeList_[i + 1];
    }
  }
  centerPosList[9] = transform()->position();
  centerTimeList_[9] = now;
  // Where the player was kSpeedWindow ago, between the two entries around that moment (the
  // oldest entry while the history is younger than that).
  const double then = now - kSpeedWindow;
  glm::vec3 past = centerPosList[0];
  double pastTime = centerTimeList_[0];
  for (int i = 8; i >= 0; --i) {
    const auto a = std::size_t(i), b = a + 1;
    if (centerTimeList_[a] > then) continue;
    const double gap = centerTimeList_[b] - centerTimeList_[a];
    const double f = gap > 1e-9 ? (then - centerTimeList_[a]) / gap : 0.0;
    past = centerPosList[a] + (centerPosList[b] - centerPosList[a]) * float(f);
    pastTime = centerTimeList_[a] + gap * f;
    break;
  }
  const double span = now - pastTime;
  if (span > 1e-6) playerSpeed = (centerPosList[9] - past) / float(span);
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
    // The height goes with the lane change this frame makes, as the forward step does: by the
    // design's rule (the distance before the step) the last frame of a jump left the runner up
    // in the air, a quarter of the jump's height at 15 fps, to fall for frames more.
    const float t = std::min(hasMovedDistance + std::abs(step), distance) / distance - 0.5f;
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
  // Each frame's time counts once, starting with the frame whose slow speed started the check,
  // so the player is held back for the same 0.3 s at any frame rate.
  // (A little is left over for the rounding of the sum, which would otherwise cost a frame.)
  playerStuckCountingDownTime -= Time().deltaTime;
  while (playerStuckCountingDownTime > 1e-4f) {
    co_await NextFrame{};
    // A run that has ended already (a deadly contact) is not ended a second time.
    if (!Playing()) {
      playerStuckCountingDownTime = 0.3f;
      co_return;
    }
    const glm::vec3 v = GetCenterVelocity();
    if (v.z > speed * 0.5f) {
      playerStuckCountingDownTime = 0.3f;
      co_return;
    }
    playerStuckCountingDownTime -= Time().deltaTime;
  }
  DieOf("stuck", nullptr);
}

const Collider* RigidPlayerController::Blocker() {
  LayerMask others;
  others.value = ~(1u << unsigned(gameObject()->layer()));
  const auto hit = world().physics().SphereCast(transform()->position(), 1.5f, {0.0f, 0.0f, 1.0f}, 6.0f, others,
                                                QueryTriggers::Ignore);
  return hit ? hit->collider : nullptr;
}

void RigidPlayerController::DieOf(const char* cause, const Collider* touched) {
  deathCause_ = cause;
  deathHazard_ = DeathHazard(touched, lastGround_.Get(), touched ? nullptr : Blocker());
  Die();
}

void RigidPlayerController::Die() {
  if (deathCause_.empty()) deathCause_ = "stuck";
  const TakeoffJudge* judge = TakeoffJudge::Instance();
  EmitEvent("died", {{"cause", deathCause_},
                     {"hazard", deathHazard_.empty() ? "block" : deathHazard_},
                     {"streak", judge ? judge->streak() : 0},
                     {"z", transform()->position().z},
                     {"x", transform()->position().x}});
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
  if (other.CompareTag("DeathPlane") && Playing()) DieOf("deathplane", &other);
}

void RigidPlayerController::OnCollisionEnter(const Collision& collision) {
  if (collision.collider->CompareTag("DeathPlane") && Playing()) DieOf("deathplane", collision.collider);
}

}  // namespace Marvolt
