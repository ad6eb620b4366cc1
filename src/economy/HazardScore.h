// Points for hazards cleared, with a streak that rewards careful play: each hazard the player
// runs past alive is worth more than the last, up to a cap, and a jump made with nothing to
// avoid in the lane it leaves breaks the streak. Sits beside the score manager and adds to it.
#pragma once

#include "game/GameState.h"
#include "platform/PhysicsComponents.h"
#include "platform/World.h"

#include <optional>
#include <vector>

namespace Marvolt {

class HazardScore : public lb::Component {
  LB_COMPONENT(HazardScore)
public:
  static HazardScore* Instance() { return instance_.Get(); }

  /// Points of a hazard cleared at the start of a streak.
  int pointsPerHazard = 1;
  /// The streak's cap: a hazard is worth at most this many times `pointsPerHazard`.
  int maxStreak = 5;
  /// How far ahead of the player (units) the lanes are looked at for hazards.
  float lookAhead = 30.0f;
  /// Spacing of the looks along a lane, in units.
  float probeSpacing = 3.0f;
  /// A jump is needed when the lane it leaves holds a hazard within this many seconds of running.
  float neededWithin = 1.5f;
  /// What a look can see: ground, hazards and solid blocks.
  lb::LayerMask lookMask;
  static void Fields(lb::FieldList<HazardScore>& f) {
    f("pointsPerHazard", &HazardScore::pointsPerHazard)("maxStreak", &HazardScore::maxStreak)(
        "lookAhead", &HazardScore::lookAhead)("probeSpacing", &HazardScore::probeSpacing)(
        "neededWithin", &HazardScore::neededWithin)("lookMask", &HazardScore::lookMask);
  }

  /// Hazards cleared since the streak last broke (or the run began).
  int streak() const { return streak_; }
  /// Hazards seen ahead and not yet passed.
  std::size_t pendingHazards() const { return hazards_.size(); }

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

private:
  struct Hazard {
    int lane;  // 0 left, 1 right
    float endZ;
  };
  void OnGameStateChanged(GameState state, GameState old);
  void OnPlayerHaveJump();
  void StartRun();
  /// Whether the lane at x offers safe ground at z.
  bool Safe(float x, float z, float groundY) const;
  /// Whether what a look straight down found is ground to stand on at `groundY`.
  bool SafeHit(const std::optional<lb::RaycastInfo>& hit, float groundY) const;
  bool Probing() const;

  static inline lb::Ref<HazardScore> instance_;
  std::vector<Hazard> hazards_;
  bool open_[2] = {false, false};
  float nextProbeZ_ = 0.0f;
  bool started_ = false;
  int streak_ = 0;
};

}  // namespace Marvolt
