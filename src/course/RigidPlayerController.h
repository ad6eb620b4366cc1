// Moves the player: forward on its own, a lane-changing jump along a fixed arc while the
// pointer or Space is held, a ground check, points per jump or per distance, a check for being
// held back, and death on deadly contact.
#pragma once

#include "platform/Event.h"
#include "platform/PhysicsComponents.h"
#include "platform/World.h"

#include <array>
#include <limits>
#include <string>

namespace Marvolt {

class RigidPlayerController : public lb::Component {
  LB_COMPONENT(RigidPlayerController)
public:
  /// Raised at every accepted jump; never empty.
  static lb::Event<> PlayerHaveJump;

  lb::Ref<lb::Rigidbody> rb;
  float startZ = 0.0f;
  int lastdir = 1;
  bool onGround = true;
  float startJumpTime = 0.0f;
  bool overrideTransformX = false;
  int numberOfRolling = 2;
  float playerStuckCountingDownTime = 0.3f;
  std::array<glm::vec3, 10> centerPosList{};
  float objectHeigh = 0.0f;
  lb::LayerMask groundLayerMask;
  glm::vec3 playerSpeed{0.0f};
  static void Fields(lb::FieldList<RigidPlayerController>& f);

  void Jump(int v);
  void CheckOnGround();
  int FindClosestLane() const;
  /// The lane it runs in or jumps to (-1 left, +1 right): `lastdir`, or the nearest lane while
  /// a sideways platform carries it (which clears `lastdir`).
  int Lane() const { return lastdir != 0 ? lastdir : FindClosestLane(); }
  glm::vec3 GetCenterVelocity();
  void Die();

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnTriggerEnter(lb::Collider& other) override;
  void OnCollisionEnter(const lb::Collision& collision) override;

  /// Why the last run of this player ended: `deathplane` or `stuck`, and the kind of hazard
  /// (DeathHazard); empty while it lives.
  const std::string& deathCause() const { return deathCause_; }
  const std::string& deathHazard() const { return deathHazard_; }

  lb::Routine JumpRoutine(int dir, float startTime);
  lb::Routine CheckPlayerStuck();

private:
  /// Spacing of the position history and the time its speed is measured over (nine spacings:
  /// the history's span at the game's capped 30 fps).
  static constexpr double kSampleSpacing = 1.0 / 30.0;
  static constexpr double kSpeedWindow = 9.0 / 30.0;
  /// How far below the feet ground may lie for the player to stand on it (contact slop).
  static constexpr float kStandingSkin = 0.5f;
  /// How far behind the placed z the body may be before the physics counts as having held it
  /// back (the float sync alone moves it an ulp or two).
  static constexpr float kPlacedSkin = 1e-3f;

  void DieOf(const char* cause, const lb::Collider* touched);
  /// What holds the player back now, if anything solid stands just ahead.
  const lb::Collider* Blocker();
  /// The player holds a jump: the pointer or Space, unless the interface took that press.
  bool JumpHeld() const;
  /// How far of a forward `step` from `from` is clear of solids.
  float ClearRunAhead(const glm::vec3& from, float step);
  /// How far the run's clock says to go on from z at `speed` this frame.
  float RunStep(float z, float speed);
  /// The z placed after a `step` of which `cleared` was clear of solids.
  float RunOn(float z, float step, float cleared);
  /// When each entry of centerPosList was taken (game time).
  std::array<double, 10> centerTimeList_{};
  /// The run's z as summed, the game time it stands for, and the float placed from it (NaN
  /// before the run's first frame).
  double exactZ_ = 0.0;
  double runClock_ = 0.0;
  float placedZ_ = std::numeric_limits<float>::quiet_NaN();
  std::string deathCause_;
  std::string deathHazard_;
  /// The ground last seen under the player, to tell what gave way when it falls.
  lb::Ref<lb::Collider> lastGround_;
  /// The latest jump's routine: running until its landing step (or until it gives way).
  lb::RoutineHandle jumpRoutine_;
};

}  // namespace Marvolt
