// Judges every take-off against the nearest take-off mark of the lane it leaves: PERFECT
// within 50 ms, GOOD within 100 ms, else nothing. Judged take-offs in a row make a streak that
// multiplies the hazard points (x2 from 4, x3 from 8, x4 from 16); a needless jump (no mark
// within 100 ms) or a miss (a mark's window passed with the player still in its lane) ends
// it. The player's audio offset (preference "AudioOffsetMs", from the settings' calibration)
// is taken off every offset first, so a player who hears the music late is judged on what it hears.
#pragma once

#include "game/GameState.h"
#include "platform/Event.h"
#include "platform/World.h"

#include <string>

namespace Marvolt {

enum class Judgement { Perfect, Good, None, Miss };
/// "perfect", "good", "none" or "miss", as the `judge` event names them.
const char* JudgementName(Judgement j);
/// The judgement of a take-off `offsetMs` from its mark (the audio offset already taken off).
Judgement JudgeOffset(double offsetMs, double perfectMs = 50.0, double goodMs = 100.0);
/// What a streak of judged take-offs multiplies the hazard points by.
int StreakMultiplier(int streak);

class TakeoffJudge : public lb::Component {
  LB_COMPONENT(TakeoffJudge)
public:
  static TakeoffJudge* Instance() { return instance_.Get(); }
  /// Raised at every judgement with it and the streak after it; never empty.
  static lb::Event<Judgement, int> Judged;
  /// Preference: the player's audio offset in ms (positive: it hears the music late).
  static constexpr const char* AUDIO_OFFSET_KEY = "AudioOffsetMs";

  float perfectMs = 50.0f;
  float goodMs = 100.0f;
  static void Fields(lb::FieldList<TakeoffJudge>& f) {
    f("perfectMs", &TakeoffJudge::perfectMs)("goodMs", &TakeoffJudge::goodMs);
  }

  /// Judged take-offs since the streak last ended in this run.
  int streak() const { return streak_; }
  /// The longest streak of this run.
  int bestStreak() const { return bestStreak_; }
  int multiplier() const { return StreakMultiplier(streak_); }

  /// Judges a take-off at z from `lane` (-1, +1), `speed` units a second (what a jump reports).
  Judgement JudgeTakeoff(float z, int lane, float speed);
  /// Settles the marks whose windows the player at z has passed; a miss for each still open in
  /// `lane`, the one the player runs in.
  void SettlePassed(float z, int lane, float speed);

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

private:
  void OnGameStateChanged(GameState state, GameState old);
  void OnPlayerHaveJump();
  void Count(Judgement j, const double* offsetMs);

  static inline lb::Ref<TakeoffJudge> instance_;
  int streak_ = 0;
  int bestStreak_ = 0;
};

}  // namespace Marvolt
