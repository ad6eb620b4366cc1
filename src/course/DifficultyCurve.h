// The run's difficulty over time, beside the segment manager. Either a mix (each template's
// weight a curve over the run's seconds, loud parts of the song favouring their signature
// templates), from which the next segment is drawn by weight, or tiers that swap the manager's
// list as the run goes on. A scene without this component keeps the manager's one list.
#pragma once

#include "game/GameState.h"
#include "platform/Random.h"
#include "platform/World.h"

#include <string>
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

/// One template's weight over a run: straight lines between the points (`at` seconds of play,
/// `weight`), 0 before the first point, the last weight held after the last one. `stretch`,
/// when it holds two values, is the range of stretches along z over which every take-off mark
/// of the template still holds: laid stretched outside it, it weighs nothing.
struct SegmentWeight {
  lb::Ref<lb::GameObject> segment;
  std::vector<float> at;
  std::vector<float> weight;
  std::vector<float> stretch;
  static void Fields(lb::StructFields<SegmentWeight>& f) {
    f("template", &SegmentWeight::segment)("at", &SegmentWeight::at)("weight", &SegmentWeight::weight)(
        "stretch", &SegmentWeight::stretch);
  }
  float WeightAt(float runTime) const;
  /// Whether the template may be laid stretched by `f` (any, when `f` is not known: 0).
  bool Holds(float f) const;
};

/// Templates a loud part of a song favours: where the song is at least `minIntensity` loud,
/// their weights count `boost` times. `song` names one song's own list (the clip's name); a
/// list with no song holds for every song without one of its own.
struct SignatureSet {
  std::string song;
  float minIntensity = 0.8f;
  float boost = 3.0f;
  std::vector<lb::Ref<lb::GameObject>> templates;
  static void Fields(lb::StructFields<SignatureSet>& f) {
    f("song", &SignatureSet::song)("minIntensity", &SignatureSet::minIntensity)("boost", &SignatureSet::boost)(
        "templates", &SignatureSet::templates);
  }
};

class DifficultyCurve : public lb::Component {
  LB_COMPONENT(DifficultyCurve)
public:
  /// The stages of a run; the one with the latest `startTime` not after the run's time holds.
  /// Used only while `mix` is empty.
  std::vector<DifficultyTier> tiers;
  /// The templates and their weights over a run; when it holds any, the next segment is drawn
  /// from it and the tiers are not used.
  std::vector<SegmentWeight> mix;
  /// Signature templates of the songs' loud parts.
  std::vector<SignatureSet> signatures;
  /// While the song is quiet where a segment joins, it is drawn from the mix of this many
  /// seconds earlier in the run.
  float quietSetback = 60.0f;
  static void Fields(lb::FieldList<DifficultyCurve>& f) {
    f("tiers", &DifficultyCurve::tiers)("mix", &DifficultyCurve::mix)("signatures", &DifficultyCurve::signatures)(
        "quietSetback", &DifficultyCurve::quietSetback);
  }

  /// Where the next segment joins the course, as the choice sees it.
  struct Join {
    float runTime = 0.0f;   ///< seconds of play when the player reaches the spawning segment
    std::string song;       ///< the song playing (its clip's name); empty when none
    double intensity = -1;  ///< the song's intensity where the segment joins; < 0 unknown
    std::string previous;   ///< the template of the segment before; empty for the first
    float stretch = 0.0f;   ///< the stretch along z the segment will be laid at; 0 unknown
    /// The templates that may be laid (the manager's list); the mix weighs only those.
    const std::vector<lb::Ref<lb::GameObject>>* allowed = nullptr;
  };
  /// The weight of each entry of `mix` for a segment joining at `join` (the previous template's
  /// weight taken out: never the same template twice in a row, unless it is the only one).
  std::vector<float> Weights(const Join& join) const;
  /// Draws the next template from the mix by weight; nullptr when the mix weighs nothing.
  lb::GameObject* Choose(const Join& join, lb::Random& draw) const;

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
  /// The signature set that holds for `song`: its own, else the one for every song.
  const SignatureSet* SignatureFor(const std::string& song) const;
  /// Entry `i`'s weight at run time `t` for `join` (0 when the manager's list leaves it out),
  /// boosted when `loud` lists it.
  float BaseWeight(std::size_t i, const Join& join, float t, const SignatureSet* loud) const;
  int TierAt(float runTime) const;
  /// TierAt, lightened while the song ahead is quiet.
  int TierFor(float runTime) const;
  /// The tier that starts latest before `tier` does; `tier` itself when none does.
  int LighterThan(int tier) const;
  /// The tier that starts next after `tier` does; `tier` itself when none does.
  int DenserThan(int tier) const;
  void Apply(int tier);

  float runTime_ = 0.0f;
  int current_ = -1;
  bool subscribed_ = false;
};

}  // namespace Marvolt
