// The run's small signs of life: a "+N" that rises from the score on every point and with the
// judgement of every take-off and the streak ("PERFECT  STREAK 5"), a pop of the coin counter on every coin, the "Hold
// to jump" hint until the player's first jump, and the death moment (the camera's shake, a flash and a short slow-down)
// as the game-over panel appears. It only shows things: the game's timings and numbers are never touched (the slow-down
// gives back the game time it held, so the panel's delay is as long on either clock).
#pragma once

#include "course/TakeoffJudge.h"
#include "game/GameState.h"
#include "platform/Presentation.h"
#include "platform/World.h"

#include <string>

namespace Marvolt {

class RunFeedback : public lb::Component {
  LB_COMPONENT(RunFeedback)
public:
  /// The "+N" label; its animator plays "Pop" for each point and each judgement.
  lb::Ref<lb::Text> scorePop;
  /// Elements whose animators play "Pop" when the coin balance rises (the counter, its icon).
  lb::Ref<lb::GameObject> coinCounter;
  lb::Ref<lb::GameObject> coinIcon;
  /// A full-screen image whose animator plays "Flash" at a death.
  lb::Ref<lb::GameObject> deathFlash;
  /// Shown while a run is on until the player's first jump of its own, on the first runs only.
  lb::Ref<lb::GameObject> jumpHint;
  /// Preference: 1 once the player has jumped on its own, and the hint is not shown again.
  static constexpr const char* JUMP_HINT_KEY = "JumpHintSeen";
  /// Preference written by the settings panel: 1 keeps the screen from flashing.
  static constexpr const char* REDUCED_FLASHING_KEY = "ReducedFlashing";

  /// The death slow-down: game time runs at `deathSlowScale` for `deathSlowSeconds` of real
  /// time, then faster until `deathCatchUpSeconds` after the death, when it has caught up:
  /// from then on game time since the death equals real time, so whatever waits on either
  /// clock for longer than that (the game-over panel's 1 s) comes at the same moment as
  /// without it.
  float deathSlowScale = 0.25f;
  float deathSlowSeconds = 0.3f;
  float deathCatchUpSeconds = 0.9f;
  static void Fields(lb::FieldList<RunFeedback>& f) {
    f("scorePop", &RunFeedback::scorePop)("coinCounter", &RunFeedback::coinCounter)("coinIcon", &RunFeedback::coinIcon)(
        "deathFlash", &RunFeedback::deathFlash)("jumpHint", &RunFeedback::jumpHint)(
        "deathSlowScale", &RunFeedback::deathSlowScale)("deathSlowSeconds", &RunFeedback::deathSlowSeconds)(
        "deathCatchUpSeconds", &RunFeedback::deathCatchUpSeconds);
  }

  /// Game seconds since the death that the slow-down aims for, `real` seconds after it.
  double SlowedSince(double real) const;
  /// The label's words for a judgement and the streak after it.
  static std::string JudgementText(Judgement j, int streak);
  /// Whether the death slow-down is running.
  bool Slowing() const { return slowing_; }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

private:
  void OnGameStateChanged(GameState state, GameState old);
  void OnScoreUpdated(int score);
  void OnCoinsUpdated(int coins);
  void OnPlayerHaveJump();
  void OnJudged(Judgement j, int streak);
  void ShowHint(bool show);

  void StopSlowing();

  int lastScore_ = 0;
  bool slowing_ = false;
  bool resetNext_ = false;
  double deathReal_ = 0.0;
  double deathGame_ = 0.0;
  float setScale_ = 1.0f;
  int lastCoins_ = 0;
};

}  // namespace Marvolt
