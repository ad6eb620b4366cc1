// The run's difficulty over time: beside the segment manager, it swaps the list of segment
// templates that the manager chooses from, tier by tier as the run goes on. The manager's own
// choice within the list stays uniform; a scene without this component keeps its one list.
#pragma once

#include "game/GameState.h"
#include "platform/World.h"

#include <vector>

namespace Marvolt {

/// The segment templates of one stage of a run, from `startTime` seconds of play on.
struct DifficultyTier {
  float startTime = 0.0f;
  std::vector<lb::Ref<lb::GameObject>> templates;
  static void Fields(lb::StructFields<DifficultyTier>& f) {
    f("startTime", &DifficultyTier::startTime)("templates", &DifficultyTier::templates);
  }
};

class DifficultyCurve : public lb::Component {
  LB_COMPONENT(DifficultyCurve)
public:
  /// The stages of a run; the one with the latest `startTime` not after the run's time holds.
  std::vector<DifficultyTier> tiers;
  static void Fields(lb::FieldList<DifficultyCurve>& f) { f("tiers", &DifficultyCurve::tiers); }

  /// Seconds of play in the current run (pauses and the time before the start not counted).
  float RunTime() const { return runTime_; }
  /// Index of the tier the segment list holds now; -1 before any was applied.
  int CurrentTier() const { return current_; }
  /// Back to the first tier, as at the start of a run.
  void Restart();
  /// Puts in the list the tier for a segment laid when the run is `runTime` seconds old (the
  /// run's own, or the one below while the song is quiet where it joins). A spawning segment
  /// calls it with the moment the player reaches it, so the tier does not hang on the frame
  /// in which the entry is seen.
  void ApplyFor(float runTime) { Apply(TierFor(runTime)); }

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void Update() override;
  void OnGameStateChanged(GameState gameState, GameState oldGameState);

private:
  int TierAt(float runTime) const;
  /// TierAt, lightened while the song ahead is quiet.
  int TierFor(float runTime) const;
  /// The tier that starts latest before `tier` does; `tier` itself when none does.
  int LighterThan(int tier) const;
  void Apply(int tier);

  float runTime_ = 0.0f;
  int current_ = -1;
  bool subscribed_ = false;
};

}  // namespace Marvolt
