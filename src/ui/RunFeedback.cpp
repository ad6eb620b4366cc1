// The run's feedback: listens to the game's events and plays the interface's animations.
#include "ui/RunFeedback.h"

#include "course/CameraController.h"
#include "course/RigidPlayerController.h"
#include "economy/CoinManager.h"
#include "economy/ScoreManager.h"
#include "game/GameManager.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <string>

namespace Marvolt {

using namespace lb;

namespace {
void PlayOn(GameObject* o, const char* state) {
  if (!o) return;
  if (auto* a = o->GetComponent<Animator>()) a->Play(state);
}
bool RunPlaying() { return GameManager::Instance() && GameManager::Instance()->gameState() == GameState::Playing; }
}  // namespace

void RunFeedback::OnEnable() {
  GameManager::GameStateChanged.Subscribe(this, &RunFeedback::OnGameStateChanged);
  ScoreManager::ScoreUpdated.Subscribe(this, &RunFeedback::OnScoreUpdated);
  CoinManager::CoinsUpdated.Subscribe(this, &RunFeedback::OnCoinsUpdated);
  RigidPlayerController::PlayerHaveJump.Subscribe(this, &RunFeedback::OnPlayerHaveJump);
  TakeoffJudge::Judged.Subscribe(this, &RunFeedback::OnJudged);
}

void RunFeedback::OnDisable() {
  StopSlowing();
  GameManager::GameStateChanged.Unsubscribe(this, &RunFeedback::OnGameStateChanged);
  ScoreManager::ScoreUpdated.Unsubscribe(this, &RunFeedback::OnScoreUpdated);
  CoinManager::CoinsUpdated.Unsubscribe(this, &RunFeedback::OnCoinsUpdated);
  RigidPlayerController::PlayerHaveJump.Unsubscribe(this, &RunFeedback::OnPlayerHaveJump);
  TakeoffJudge::Judged.Unsubscribe(this, &RunFeedback::OnJudged);
}

void RunFeedback::Start() {
  if (const CoinManager* coins = CoinManager::Instance()) lastCoins_ = coins->Coins();
  ShowHint(false);
}

void RunFeedback::OnGameStateChanged(GameState state, GameState) {
  if (state == GameState::Playing) {
    lastScore_ = ScoreManager::Instance() ? ScoreManager::Instance()->Score() : 0;
    ShowHint(Prefs().GetInt(JUMP_HINT_KEY, 0) != 1);
    return;
  }
  ShowHint(false);
  if (state != GameState::GameOver) return;
  // The death moment plays with the panel, which the screen manager shows in this same call.
  if (GameManager* gm = GameManager::Instance(); gm && gm->cameraController) gm->cameraController->ShakeCamera();
  if (Prefs().GetInt(REDUCED_FLASHING_KEY, 0) == 0) PlayOn(deathFlash.Get(), "Flash");
  if (deathCatchUpSeconds > deathSlowSeconds && deathSlowSeconds > 0.0f && world().time().timeScale == 1.0f) {
    slowing_ = true;
    deathReal_ = world().time().unscaledTime;
    deathGame_ = world().time().time;
  }
}

double RunFeedback::SlowedSince(double real) const {
  const double slow = std::clamp(double(deathSlowScale), 0.0, 1.0);
  const double held = double(deathSlowSeconds);
  const double back = double(deathCatchUpSeconds);
  if (real <= 0.0) return 0.0;
  if (real < held) return real * slow;
  if (real < back) return held * slow + (real - held) * (back - held * slow) / (back - held);
  return real;
}

void RunFeedback::Update() {
  const TimeState& t = world().time();
  if (resetNext_) {
    resetNext_ = false;
    if (t.timeScale == setScale_) world().SetTimeScale(1.0f);
    setScale_ = 1.0f;
  }
  if (!slowing_) return;
  // Someone else set the clock (the pause popup): theirs wins, and the slow-down is over.
  if (t.timeScale != setScale_) {
    slowing_ = false;
    setScale_ = 1.0f;
    return;
  }
  const double real = t.unscaledTime - deathReal_;
  const double step = t.unscaledDeltaTime > 0.0f ? double(t.unscaledDeltaTime) : 1.0 / 60.0;
  // The next frame's scale brings game time onto the curve at that frame's end; once the
  // curve has caught up, one more frame puts the clock back to 1.
  const double behind = SlowedSince(real + step) - (t.time - deathGame_);
  setScale_ = float(std::max(0.0, behind / step));
  world().SetTimeScale(setScale_);
  if (real + step >= double(deathCatchUpSeconds)) {
    slowing_ = false;
    resetNext_ = true;
  }
}

void RunFeedback::StopSlowing() {
  if ((slowing_ || resetNext_) && world().time().timeScale == setScale_) world().SetTimeScale(1.0f);
  slowing_ = resetNext_ = false;
  setScale_ = 1.0f;
}

void RunFeedback::OnScoreUpdated(int score) {
  const int gained = score - lastScore_;
  lastScore_ = score;
  if (gained <= 0 || !RunPlaying() || !scorePop) return;
  // Appended, not "+" + ...: g++ 12 warns falsely about the concatenation of a literal.
  scorePop->text = std::to_string(gained);
  scorePop->text.insert(scorePop->text.begin(), '+');
  PlayOn(scorePop->gameObject(), "Pop");
}

std::string RunFeedback::JudgementText(Judgement j, int streak) {
  std::string text = j == Judgement::Perfect ? "PERFECT"
                     : j == Judgement::Good  ? "GOOD"
                     : j == Judgement::Miss  ? "MISS"
                                             : "OFF BEAT";
  if (streak > 0) text += "\nSTREAK " + std::to_string(streak);
  return text;
}

void RunFeedback::OnJudged(Judgement j, int streak) {
  if (!RunPlaying() || !scorePop) return;
  scorePop->text = JudgementText(j, streak);
  PlayOn(scorePop->gameObject(), "Pop");
}

void RunFeedback::OnCoinsUpdated(int coins) {
  const bool gained = coins > lastCoins_;
  lastCoins_ = coins;
  if (!gained) return;
  PlayOn(coinCounter.Get(), "Pop");
  PlayOn(coinIcon.Get(), "Pop");
}

void RunFeedback::OnPlayerHaveJump() {
  if (!RunPlaying()) return;
  // The run's opening hop comes by itself; the hint waits for a jump the player asked for.
  const InputState& in = Input();
  if (!in.pointerHeld && !in.KeyHeld(Key::Space)) return;
  if (Prefs().GetInt(JUMP_HINT_KEY, 0) != 1) Prefs().SetInt(JUMP_HINT_KEY, 1);
  ShowHint(false);
}

void RunFeedback::ShowHint(bool show) {
  if (jumpHint && jumpHint->activeSelf() != show) jumpHint->SetActive(show);
}

}  // namespace Marvolt
