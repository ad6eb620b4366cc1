// Obstacles that move: an enemy shuttling between two points with a pause at each end, and a
// platform that starts moving once when the player lands on it (sideways to the other lane,
// carrying the player, or forward at nearly the player's speed).
#pragma once

#include "platform/PhysicsComponents.h"
#include "platform/World.h"

namespace Marvolt {

class MovingEnemy : public lb::Component {
  LB_COMPONENT(MovingEnemy)
public:
  lb::Ref<lb::Transform> pos1;
  lb::Ref<lb::Transform> pos2;
  lb::Ref<lb::Transform> movingEnemy;
  float delayBetweenTransform = 1.0f;
  float movingEnemyMovingTime = 1.0f;
  static void Fields(lb::FieldList<MovingEnemy>& f) {
    f("pos1", &MovingEnemy::pos1)("pos2", &MovingEnemy::pos2)("movingEnemy", &MovingEnemy::movingEnemy)(
        "delayBetweenTransform", &MovingEnemy::delayBetweenTransform)("movingEnemyMovingTime",
                                                                      &MovingEnemy::movingEnemyMovingTime);
  }
  glm::vec3 GetTargetPos() const;
  lb::Routine MoveEnemy();
  void Start() override;
};

class MovingPlane : public lb::Component {
  LB_COMPONENT(MovingPlane)
public:
  lb::Ref<lb::Transform> lPivot;
  lb::Ref<lb::Transform> rPivot;
  lb::Ref<lb::Transform> movingPlane;
  bool changePlayerLane = true;
  bool startAtLeftPos = true;
  float movingSpeed = 40.0f;
  static void Fields(lb::FieldList<MovingPlane>& f) {
    f("lPivot", &MovingPlane::lPivot)("rPivot", &MovingPlane::rPivot)("movingPlane", &MovingPlane::movingPlane)(
        "changePlayerLane", &MovingPlane::changePlayerLane)("startAtLeftPos", &MovingPlane::startAtLeftPos)(
        "movingSpeed", &MovingPlane::movingSpeed);
  }
  void OnPlayerHaveJump();
  lb::Routine MovePlane(lb::Ref<lb::GameObject> player);
  bool hasMove() const { return hasMove_; }
  bool playerHaveJumpOff() const { return playerHaveJumpOff_; }
  /// True while the platform's one move is under way.
  bool moving() const { return moving_; }

  void Start() override;
  void OnDestroy() override;
  void OnTriggerEnter(lb::Collider& other) override;

private:
  bool hasMove_ = false;
  bool playerHaveJumpOff_ = false;
  bool relateToPlayerSpeed_ = true;
  bool subscribed_ = false;
  bool moving_ = false;
};

}  // namespace Marvolt
