// The back key, the pause popup and its countdown. The pause is the game's own: the time scale
// goes to 0 and the run stays in Playing; the engine's pause (window in the background) only
// brings it up, so the player comes back to a paused run rather than a running one.
#include "ui/PauseController.h"

#include "game/GameManager.h"
#include "leaderboard/RankingManager.h"
#include "leaderboard/SampleWebView.h"
#include "platform/Ads.h"
#include "platform/Interface.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/RewardUIController.h"
#include "ui/UIManager.h"

#include <cmath>

namespace Marvolt {

const lb::GameObject* PauseController::OpenPopup() const { return pausePopup_ ? pausePopup_->gameObject() : nullptr; }

using namespace lb;

namespace {
bool Playing() {
  const GameManager* gm = GameManager::Instance();
  return gm && gm->gameState() == GameState::Playing;
}
bool ShownSelf(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

// The leaderboard's screens lie over every popup: the privacy page over the ranking screen.
bool CloseLeaderboardScreen(World& world) {
  if (SampleWebView* page = world.FindObjectOfType<SampleWebView>()) {
    page->OnClickClose();
    return true;
  }
  if (RankingManager* ranking = RankingManager::Instance()) {
    ranking->OnClickClose();
    return true;
  }
  return false;
}
}  // namespace

void PauseController::Awake() { TakeNewestInstance(instance_, this); }
void PauseController::OnDestroy() {
  // A scene left while paused must not leave the next one standing still.
  if (paused_) world().SetTimeScale(1.0f);
  ReleaseInstance(instance_, this);
}

void PauseController::OnEnable() {
  world().applicationPaused.Subscribe(this, &PauseController::OnApplicationPaused);
  GameManager::GameStateChanged.Subscribe(this, &PauseController::OnGameStateChanged);
}

void PauseController::OnDisable() {
  world().applicationPaused.Unsubscribe(this, &PauseController::OnApplicationPaused);
  GameManager::GameStateChanged.Unsubscribe(this, &PauseController::OnGameStateChanged);
}

void PauseController::OnApplicationPaused(bool paused) {
  if (paused && Playing() && !(paused_ && !counting_)) Pause();
}

void PauseController::OnGameStateChanged(GameState newState, GameState) {
  ShowPauseButton(newState == GameState::Playing && !paused_);
}

void PauseController::ShowPauseButton(bool on) {
  if (pauseButton) pauseButton->SetActive(on);
}

void PauseController::Update() {
  // The pause popup closed some other way than through resume (a generic close button).
  if (paused_ && !counting_ && (!pausePopup_ || pausePopup_->IsClosing())) Resume();
  // An ad over the game takes the back key for itself.
  if (Input().KeyDown(Key::Escape) && !Ads().Covering()) Back();
  // While a run plays, Space and the pad's face buttons jump and no button takes the focus.
  world().interface().SetMenuKeys(!Playing() || (paused_ && !counting_));
}

void PauseController::Back() {
  if (CloseLeaderboardScreen(world())) return;
  // The topmost popup next: the pause popup resumes, any other one closes.
  PopupManager* popups = PopupManager::Instance();
  if (Popup* top = popups ? popups->Topmost() : nullptr) {
    if (top == pausePopup_.Get()) Resume();
    else top->Close();
    return;
  }
  UIManager* ui = UIManager::Instance();
  // The share panel lies over the game-over screen, which back would otherwise restart.
  if (ui && ShownSelf(ui->shareUI)) {
    ui->HideShareUI();
    return;
  }
  if (ui && ShownSelf(ui->rewardUI)) {
    ui->HideRewardUI();  // ignored while the reward is still being paid
    return;
  }
  if (ui && ShownSelf(ui->settingsUI)) {
    ui->HideSettingsUI();
    return;
  }
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  switch (gm->gameState()) {
    case GameState::Playing: Pause(); return;
    case GameState::GameOver:
      // Once the game-over screen is up, back goes where restart goes.
      if (ui && ShownSelf(ui->restartBtn)) ui->RestartGame();
      return;
    case GameState::Prepare:
      if (popups) popups->OpenQuitConfirm();
      return;
    default: return;
  }
}

void PauseController::Pause() {
  if (!Playing() || (paused_ && !counting_)) return;
  if (counting_) StopRoutine(countdown_);
  counting_ = false;
  if (countdownText) countdownText->gameObject()->SetActive(false);
  paused_ = true;
  world().SetTimeScale(0.0f);
  EmitEvent("ui", {{"op", "Pause"}});
  ShowPauseButton(false);
  if (PopupManager* popups = PopupManager::Instance()) pausePopup_ = popups->OpenPausePopup();
}

void PauseController::Resume() {
  if (!paused_ || counting_) return;
  EmitEvent("ui", {{"op", "Resume"}});
  if (Popup* p = pausePopup_.Get(); p && !p->IsClosing()) p->Close();
  pausePopup_ = nullptr;
  counting_ = true;
  countdown_ = StartRoutine(Countdown());
}

Routine PauseController::Countdown() {
  // Whole seconds of real time: game time stands still until the count is over.
  for (int left = int(std::ceil(countdownSeconds)); left > 0; --left) {
    if (countdownText) {
      countdownText->text = std::to_string(left);
      countdownText->gameObject()->SetActive(true);
    }
    co_await WaitRealtime{countdownSeconds / std::ceil(countdownSeconds)};
  }
  if (countdownText) countdownText->gameObject()->SetActive(false);
  counting_ = paused_ = false;
  world().SetTimeScale(1.0f);
  ShowPauseButton(Playing());
}

void PauseController::LeaveRun() {
  if (Popup* p = pausePopup_.Get(); p && !p->IsClosing()) p->Close();
  pausePopup_ = nullptr;
  if (counting_) StopRoutine(countdown_);
  if (countdownText) countdownText->gameObject()->SetActive(false);
  counting_ = paused_ = false;
  world().SetTimeScale(1.0f);
  ShowPauseButton(false);
}

void PauseController::PauseRestart() {
  if (!paused_ || counting_) return;
  EmitEvent("ui", {{"op", "PauseRestart"}});
  LeaveRun();
  // The course is cleared now and laid anew over the next frames; the run starts on a fresh one.
  if (UIManager* ui = UIManager::Instance()) ui->ShowCharacterSelectionScene(true);
  StartRoutine(StartNewRun());
}

Routine PauseController::StartNewRun() {
  co_await NextFrame{};
  co_await NextFrame{};
  if (UIManager* ui = UIManager::Instance()) ui->StartGame();
}

void PauseController::PauseHome() {
  if (!paused_ || counting_) return;
  EmitEvent("ui", {{"op", "PauseHome"}});
  LeaveRun();
  if (UIManager* ui = UIManager::Instance()) ui->ShowCharacterSelectionScene(false);
}

void PausePopup::Resume() {
  if (PauseController* p = PauseController::Instance()) p->Resume();
}
void PausePopup::Restart() {
  if (PauseController* p = PauseController::Instance()) p->PauseRestart();
}
void PausePopup::Home() {
  if (PauseController* p = PauseController::Instance()) p->PauseHome();
}

void QuitPopup::Quit() {
  EmitEvent("ui", {{"op", "Quit"}});
  Log::Info("the player quit from the start screen");
  Prefs().Save();
  world().RequestQuit();
}

}  // namespace Marvolt
