// Points for hazards cleared: each hazard the player runs past alive pays its points times the
// multiplier of the take-off judge's streak (take-offs on the beat in a row; a needless jump or
// a miss ends it), so careful play on the beat pays most. Sits beside the score manager.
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

  /// Points of a hazard cleared, before the streak's multiplier.
  int pointsPerHazard = 1;
  /// How far ahead of the player (units) the lanes are looked at for hazards.
  float lookAhead = 30.0f;
  /// Spacing of the looks along a lane, in units.
  float probeSpacing = 3.0f;
  /// What a look can see: ground, hazards and solid blocks.
  lb::LayerMask lookMask;
  static void Fields(lb::FieldList<HazardScore>& f) {
    f("pointsPerHazard", &HazardScore::pointsPerHazard)("lookAhead", &HazardScore::lookAhead)(
        "probeSpacing", &HazardScore::probeSpacing)("lookMask", &HazardScore::lookMask);
  }

  /// Hazards cleared in this run.
  int cleared() const { return cleared_; }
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
  int cleared_ = 0;
};

}  // namespace Marvolt
