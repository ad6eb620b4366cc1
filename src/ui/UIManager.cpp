// The screen manager: arrangements per game state, the header's numbers, the daily-reward
// caption and the operations the buttons call. Each arrangement touches exactly its elements,
// in the order the screens were designed with, and leaves the rest as it is.
#include "ui/UIManager.h"

#include "audio/BackgroundMusicBrisko.h"
#include "audio/SoundManager.h"
#include "economy/CoinManager.h"
#include "economy/DailyRewardController.h"
#include "economy/ScoreManager.h"
#include "game/GameManager.h"
#include "leaderboard/LeaderboardManagerCS.h"
#include "platform/SingleInstance.h"
#include "platform/Ads.h"
#include "services/BriskoMaster.h"
#include "services/Brisko_Ads_Manager.h"
#include "services/ScreenshotSharer.h"
#include "services/Utilities.h"
#include "ui/CharacterScroller.h"
#include "ui/RewardUIController.h"

#include <cstdio>

namespace Marvolt {

using namespace lb;

namespace {
// An empty reference is skipped, so an arrangement can list its elements without checking that the
// scene has assigned each one.
void Show(const Ref<GameObject>& o, bool on) {
  if (o) o->SetActive(on);
}
// Update calls this every frame, so the text is assigned only when the digits differ. A score that
// stays at 12 leaves the label's string untouched.
void SetNumber(const Ref<Text>& label, int value) {
  if (!label) return;
  std::string s = std::to_string(value);
  if (label->text != s) label->text = std::move(s);
}
}  // namespace

// ---- PremiumFeaturesManager ----

void PremiumFeaturesManager::Awake() { KeepFirstInstance(instance_, this); }
void PremiumFeaturesManager::OnDestroy() { ReleaseInstance(instance_, this); }

// ---- UIManager ----

void UIManager::Fields(FieldList<UIManager>& f) {
  // The strings are separate from the C++ identifiers: renaming a member does not rename its entry
  // here, and the compiler does not compare the two.
  f("mainCanvas", &UIManager::mainCanvas)("GameoverUI", &UIManager::GameoverUI)(
      "characterSelectionUI", &UIManager::characterSelectionUI)("header", &UIManager::header)(
      "title", &UIManager::title)("score", &UIManager::score)("bestScore", &UIManager::bestScore)(
      "gameover_score", &UIManager::gameover_score)("gameover_bestScore", &UIManager::gameover_bestScore)(
      "gameover_songBest", &UIManager::gameover_songBest)("coinText", &UIManager::coinText)(
      "newBestScore", &UIManager::newBestScore)("playBtn", &UIManager::playBtn)("restartBtn", &UIManager::restartBtn)(
      "menuButtons", &UIManager::menuButtons)("dailyRewardBtn", &UIManager::dailyRewardBtn)(
      "dailyRewardBtnText", &UIManager::dailyRewardBtnText)("rewardUI", &UIManager::rewardUI)(
      "settingsUI", &UIManager::settingsUI)("soundOnBtn", &UIManager::soundOnBtn)(
      "soundOffBtn", &UIManager::soundOffBtn)("musicOnBtn", &UIManager::musicOnBtn)(
      "musicOffBtn", &UIManager::musicOffBtn)("watchRewardedAdBtn", &UIManager::watchRewardedAdBtn)(
      "leaderboardBtn", &UIManager::leaderboardBtn)("shareBtn", &UIManager::shareBtn)("shareUI", &UIManager::shareUI)(
      "shareUIController", &UIManager::shareUIController)("shareScoreBtn", &UIManager::shareScoreBtn);
}

// These names are plain strings. GameManager_GameStateChanged passes "ShowGameOverUI" to Invoke as
// text, so renaming that method means changing the entry here and the call there together.
void UIManager::Methods(MethodList<UIManager>& m) {
  m("Reset", &UIManager::Reset)("StartGame", &UIManager::StartGame)("EndGame", &UIManager::EndGame)(
      "RestartGame", &UIManager::RestartGame)("ShowStartUI", &UIManager::ShowStartUI)(
      "ShowGameUI", &UIManager::ShowGameUI)("ShowGameOverUI", &UIManager::ShowGameOverUI)(
      "ShowDailyRewardBtn", &UIManager::ShowDailyRewardBtn)("ShowSettingsUI", &UIManager::ShowSettingsUI)(
      "HideSettingsUI", &UIManager::HideSettingsUI)(
      "ShowCharacterSelectionScene", &UIManager::ShowCharacterSelectionScene)("CloseCharacterSelectionScene",
                                                                              &UIManager::CloseCharacterSelectionScene)(
      "GrabDailyReward", &UIManager::GrabDailyReward)("ShowRewardUI", &UIManager::ShowRewardUI)(
      "HideRewardUI", &UIManager::HideRewardUI)("ShowShareUI", &UIManager::ShowShareUI)(
      "OpenShareUI", &UIManager::OpenShareUI)("ContactUs", &UIManager::ContactUs)(
      "HideShareUI", &UIManager::HideShareUI)("ToggleSound", &UIManager::ToggleSound)(
      "ToggleMusic", &UIManager::ToggleMusic)("UpdateSoundButtons", &UIManager::UpdateSoundButtons)(
      "UpdateMusicButtons", &UIManager::UpdateMusicButtons)("RateApp", &UIManager::RateApp)(
      "OpenTwitterPage", &UIManager::OpenTwitterPage)("OpenFacebookPage", &UIManager::OpenFacebookPage)(
      "ButtonClickSound", &UIManager::ButtonClickSound)("OnClickLeaderboard", &UIManager::OnClickLeaderboard)(
      "OnClickRateUs", &UIManager::OnClickRateUs)("OnClickShare", &UIManager::OnClickShare)(
      "OnClickMoreGames", &UIManager::OnClickMoreGames)("WatchRewardedAd", &UIManager::WatchRewardedAd)(
      "OnCompleteRewardedAdToEarnCoins", &UIManager::OnCompleteRewardedAdToEarnCoins)(
      "ShowWatchForCoinsBtn", &UIManager::ShowWatchForCoinsBtn)("ShowLeaderboardUI", &UIManager::ShowLeaderboardUI)(
      "ShowAchievementsUI", &UIManager::ShowAchievementsUI);
}

// The newest manager takes over instance_ without a check, unlike PremiumFeaturesManager above,
// which goes through KeepFirstInstance.
void UIManager::Awake() {
  TrackInstance(instance_);
  instance_ = this;
}

void UIManager::OnDestroy() { ReleaseInstance(instance_, this); }

// Each subscription here has its counterpart in OnDisable. Keep the two lists in step, or a
// disabled manager would go on receiving the event.
void UIManager::OnEnable() {
  GameManager::GameStateChanged.Subscribe(this, &UIManager::GameManager_GameStateChanged);
  ScoreManager::ScoreUpdated.Subscribe(this, &UIManager::OnScoreUpdated);
}

void UIManager::OnDisable() {
  GameManager::GameStateChanged.Unsubscribe(this, &UIManager::GameManager_GameStateChanged);
  ScoreManager::ScoreUpdated.Unsubscribe(this, &UIManager::OnScoreUpdated);
}

// Reset must come before ShowStartUI: it hides the header, title, play button and menu row that
// ShowStartUI then turns on. The other way round the start screen would come up without them.
void UIManager::Start() {
  // Looked up once and kept. It stays null when there is no score label, which OnScoreUpdated
  // allows for.
  if (score) scoreAnimator = score->gameObject()->GetComponent<Animator>();
  if (dailyRewardBtn) dailyRewardAnimator = dailyRewardBtn->GetComponent<Animator>();
  Reset();
  ShowStartUI();
}

// Without a PremiumFeaturesManager the answer is false, so the premium elements stay hidden.
bool UIManager::IsPremiumFeaturesEnabled() const {
  const PremiumFeaturesManager* p = PremiumFeaturesManager::Instance();
  return p && p->enablePremiumFeatures;
}

// ---- Arrangements ----

void UIManager::Reset() {
  // The common ground the start arrangement is built on. It leaves restartBtn,
  // characterSelectionUI, GameoverUI, rewardUI and shareScoreBtn as they are, so whoever opened
  // those has to close them elsewhere.
  Op("Reset");
  const bool premium = IsPremiumFeaturesEnabled();
  Show(mainCanvas, true);
  Show(header, false);
  Show(title, false);
  // The score is held as a Text reference, not as an object, so it is switched through its game
  // object with a null check of its own instead of through Show.
  if (score) score->gameObject()->SetActive(false);
  Show(newBestScore, false);
  Show(playBtn, false);
  Show(menuButtons, false);
  Show(dailyRewardBtn, false);
  Show(leaderboardBtn, premium);
  Show(shareBtn, premium);
  Show(settingsUI, false);
  Show(shareUI, false);
  Show(watchRewardedAdBtn, false);
}

void UIManager::ShowStartUI() {
  Op("ShowStartUI");
  Show(settingsUI, false);
  Show(header, true);
  Show(title, true);
  Show(playBtn, true);
  Show(restartBtn, false);
  Show(menuButtons, true);
  // Overrides the premium choice Reset made for this button; leaderboardBtn keeps the one it was
  // given there.
  Show(shareBtn, false);
  // The start screen offers the reward only while the game count is 0. After that Reset's hiding
  // stands until ShowGameOverUI, which offers it without this condition.
  if (GameManager::GameCount() == 0) ShowDailyRewardBtn();
}

void UIManager::ShowGameUI() {
  Op("ShowGameUI");
  Show(header, true);
  Show(title, false);
  if (score) score->gameObject()->SetActive(true);
  Show(playBtn, false);
  Show(menuButtons, false);
  Show(dailyRewardBtn, false);
  Show(watchRewardedAdBtn, false);
  // RestartGame leaves the character selection open over the start screen, so it has to be closed
  // when play begins.
  CloseCharacterSelectionScene();
}

// Runs one second after the state change, through the Invoke in GameManager_GameStateChanged. The
// GameoverUI panel is already up by then; this arranges the elements around it.
void UIManager::ShowGameOverUI() {
  Op("ShowGameOverUI");
  Show(header, true);
  Show(title, false);
  if (score) score->gameObject()->SetActive(true);
  const ScoreManager* sm = ScoreManager::Instance();
  Show(newBestScore, sm && sm->HasNewHighScore());
  Show(playBtn, false);
  // The restart button takes the place of the play button hidden just above; ShowStartUI swaps
  // them back.
  Show(restartBtn, true);
  Show(menuButtons, true);
  Show(settingsUI, false);
  ShowDailyRewardBtn();
  // The video for coins is offered only where an ad can be had, so the button is never dead.
  const AdDisplayer* settings = AdDisplayer::Instance();
  const Brisko_Ads_Manager* ads = Brisko_Ads_Manager::Instance();
  // The order of the tests matters: the placement is read from ads, so ads must be known to be
  // non-null before IsReady is asked. If any test fails, the button is hidden.
  Show(watchRewardedAdBtn, settings && settings->watchAdToEarnCoins && ads && Ads().IsReady(ads->RewardedPlacement()));
  if (IsPremiumFeaturesEnabled()) ShowShareUI();
  // The ad or the rating prompt of this game over comes now, once the score has been seen.
  if (GameManager* gm = GameManager::Instance()) gm->ShowGameOverCadence();
}

// Turns the button on and never off; hiding it is left to Reset and ShowGameUI. Whether a reward
// is ready is not asked here, because Update gives a visible button either the grab caption or the
// countdown.
void UIManager::ShowDailyRewardBtn() {
  Op("ShowDailyRewardBtn");
  const DailyRewardController* daily = DailyRewardController::Instance();
  if (daily && !daily->disable) Show(dailyRewardBtn, true);
}

void UIManager::ShowSettingsUI() {
  Op("ShowSettingsUI");
  Show(settingsUI, true);
}

void UIManager::HideSettingsUI() {
  Op("HideSettingsUI");
  Show(settingsUI, false);
}

// Starts from Reset and ShowStartUI so that nothing of the last game over's arrangement lingers in
// the elements they cover. The menu row is hidden last, since ShowStartUI has just shown it.
void UIManager::ShowCharacterSelectionScene(bool hideMenuBtns) {
  Op("ShowCharacterSelectionScene");
  Reset();
  ShowStartUI();
  if (GameManager* gm = GameManager::Instance()) gm->CleanScene();
  Show(characterSelectionUI, true);
  if (hideMenuBtns) Show(menuButtons, false);
}

void UIManager::CloseCharacterSelectionScene() {
  Op("CloseCharacterSelectionScene");
  Show(characterSelectionUI, false);
}

// ---- Buttons ----

void UIManager::StartGame() {
  Op("StartGame");
  CharacterScroller* scroller = CharacterScroller::Instance();
  // A press that moved the scroller was a drag through the characters and must not start a run,
  // unless the scroller still counts it as a tap. With hasMoved false, PressIsTap is not even
  // called.
  if (scroller && (!scroller->hasMoved || scroller->PressIsTap())) scroller->StartGameOrUnlockCharacter();
}

void UIManager::EndGame() {
  Op("EndGame");
  if (GameManager* gm = GameManager::Instance()) gm->GameOver();
}

void UIManager::RestartGame() {
  Op("RestartGame");
  // The menu row stays: settings, songs and the leaderboard are as reachable as at launch.
  ShowCharacterSelectionScene(false);
  // Neither Reset nor ShowStartUI touches this panel, so without this line it would stay over the
  // character selection.
  Show(GameoverUI, false);
}

void UIManager::GrabDailyReward() {
  Op("GrabDailyReward");
  DailyRewardController* daily = DailyRewardController::Instance();
  // The button stays visible during the countdown, so a press can arrive before the reward is due;
  // it is dropped here.
  if (!daily || !daily->CanRewardNow()) return;
  ShowRewardUI(RoundReward(daily->GetRandomReward()));
  daily->ResetNextRewardTime();
}

void UIManager::ShowRewardUI(int reward) {
  Op("ShowRewardUI");
  if (!rewardUI) return;
  // The object is made active before its controller is told to play the reward.
  rewardUI->SetActive(true);
  if (auto* controller = rewardUI->GetComponent<RewardUIController>()) controller->Reward(reward);
}

void UIManager::HideRewardUI() {
  Op("HideRewardUI");
  if (!rewardUI) return;
  // The object is not deactivated here: closing is handed to the controller.
  if (auto* controller = rewardUI->GetComponent<RewardUIController>()) controller->Close();
}

void UIManager::WatchRewardedAd() {
  Op("WatchRewardedAd");
  Brisko_Ads_Manager* ads = Brisko_Ads_Manager::Instance();
  if (!ads) return;
  // The callback captures nothing and looks the manager up again when it runs. The ad may outlast
  // this scene, and a captured this could then point to a destroyed object.
  ads->ShowRewardedAd([] {
    if (UIManager* ui = UIManager::Instance()) ui->OnCompleteRewardedAdToEarnCoins();
  });
}

void UIManager::OnCompleteRewardedAdToEarnCoins() {
  Op("OnCompleteRewardedAdToEarnCoins");
  const AdDisplayer* settings = AdDisplayer::Instance();
  const int coins = settings ? settings->rewardedCoins : 50;  // the ad settings' own default
  // The offer is withdrawn once used; the next ShowGameOverUI decides afresh whether to make it.
  Show(watchRewardedAdBtn, false);
  // The reward screen counts the coins up and credits them, once.
  ShowRewardUI(coins);
}

// Hands the death picture to the share panel; showing the panel is the share button's part.
void UIManager::ShowShareUI() {
  Op("ShowShareUI");
  const ScreenshotSharer* shots = ScreenshotSharer::Instance();
  // The panel receives the address of the sharer's own picture, not a copy, so it depends on the
  // sharer staying alive and sees whatever that member holds when it is read.
  if (shots && !shots->disableSharing && shareUIController) shareUIController->ImgTex = &shots->CapturedScreenshot;
}

void UIManager::OpenShareUI() {
  Op("OpenShareUI");
  if (!IsPremiumFeaturesEnabled()) return;
  ShowShareUI();
  // Shown afresh, so that the panel loads the newest picture as it is enabled.
  Show(shareUI, false);
  Show(shareUI, true);
}

void UIManager::HideShareUI() {
  Op("HideShareUI");
  Show(shareUI, false);
}

// The on and off buttons are not switched here; Update refreshes them while the settings panel is
// active.
void UIManager::ToggleSound() {
  Op("ToggleSound");
  if (SoundManager* s = SoundManager::Instance()) s->ToggleSound();
}

void UIManager::ToggleMusic() {
  Op("ToggleMusic");
  if (SoundManager* s = SoundManager::Instance()) s->ToggleMusic();
}

// Exactly one button of the pair is requested visible, the one matching the current state. Without
// a SoundManager both stay as they are.
void UIManager::UpdateSoundButtons() {
  SoundManager* s = SoundManager::Instance();
  if (!s) return;
  const bool off = s->IsSoundOff();
  Show(soundOnBtn, !off);
  Show(soundOffBtn, off);
}

void UIManager::UpdateMusicButtons() {
  SoundManager* s = SoundManager::Instance();
  if (!s) return;
  const bool off = s->IsMusicOff();
  Show(musicOffBtn, off);
  Show(musicOnBtn, !off);
}

void UIManager::RateApp() {
  Op("RateApp");
  Utilities::RateApp();
}

void UIManager::OpenTwitterPage() {
  Op("OpenTwitterPage");
  Utilities::OpenTwitterPage();
}

void UIManager::OpenFacebookPage() {
  Op("OpenFacebookPage");
  Utilities::OpenFacebookPage();
}

void UIManager::ContactUs() {
  Op("ContactUs");
  Utilities::ContactUs();
}

void UIManager::ButtonClickSound() { Utilities::ButtonClickSound(); }

void UIManager::OnClickLeaderboard() {
  Op("OnClickLeaderboard");
  if (LeaderboardManagerCS* l = LeaderboardManagerCS::Instance()) l->ShowRanking();
}

void UIManager::OnClickRateUs() {
  Op("OnClickRateUs");
  if (BriskoMaster* b = BriskoMaster::Instance()) b->OpenRateUs();
}

void UIManager::OnClickShare() {
  Op("OnClickShare");
  if (BriskoMaster* b = BriskoMaster::Instance()) b->ShareURLOnSocialNetwork();
}

void UIManager::OnClickMoreGames() {
  Op("OnClickMoreGames");
  if (BriskoMaster* b = BriskoMaster::Instance()) b->MoreGames();
}

// ---- Game flow ----

void UIManager::GameManager_GameStateChanged(GameState newState, GameState) {
  if (newState == GameState::Playing) {
    ShowGameUI();
    return;
  }
  if (newState != GameState::GameOver) return;
  // Only the surrounding arrangement waits. The panel and its numbers below come at once, and the
  // call is scheduled before the ScoreManager check so that it happens even without one.
  Invoke("ShowGameOverUI", 1.0f);
  Show(shareScoreBtn, IsPremiumFeaturesEnabled());
  Show(GameoverUI, true);
  const ScoreManager* sm = ScoreManager::Instance();
  if (!sm) return;
  SetNumber(gameover_score, sm->Score());
  SetNumber(gameover_bestScore, sm->HighScore());
  ShowSongBest(sm->Score());
  // Each game over with a ScoreManager submits its score, whether or not it is a new best.
  if (LeaderboardManagerCS* l = LeaderboardManagerCS::Instance()) l->SubmitScore(sm->Score());
}

void UIManager::ShowSongBest(int runScore) {
  BackgroundMusicBrisko* player = BackgroundMusicBrisko::instance();
  // Called before the label is looked at, so the run's score reaches the music player even in a
  // scene without that label. No player means no best, and the label is hidden.
  const std::optional<int> best = player ? player->KeepSongBest(runScore) : std::nullopt;
  if (Text* label = gameover_songBest.Get()) {
    label->gameObject()->SetActive(best.has_value());
    if (best) label->text = "SONG BEST " + std::to_string(*best);
  }
}

// The new value is ignored because Update writes the number; this event only starts the animation.
void UIManager::OnScoreUpdated(int) {
  if (scoreAnimator) scoreAnimator->Play("NewScore");
}

// Example: 37,230,000,000 ticks are 3723 seconds, giving h = 1, m = 2, s = 3 and "REWARD IN
// 01:02:03". Fractions of a second are cut, so the last second before the reward reads 00:00:00.
// Whole days are left out: 25 hours show as 01:00:00.
std::string UIManager::CountdownCaption(int64_t ticks) {
  constexpr int64_t kTicksPerSecond = 10'000'000;
  const int64_t seconds = ticks / kTicksPerSecond;  // toward zero, as a time span's parts are
  // The remainders are taken in 64 bits and only then narrowed, so a long wait cannot overflow the
  // int.
  const int h = int(seconds / 3600 % 24), m = int(seconds / 60 % 60), s = int(seconds % 60);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "REWARD IN %02d:%02d:%02d", h, m, s);
  return buffer;
}

// The numbers are polled each frame instead of following events, so a label is right again one
// frame after any change, whoever made it.
void UIManager::Update() {
  if (const ScoreManager* sm = ScoreManager::Instance()) {
    SetNumber(score, sm->Score());
    SetNumber(bestScore, sm->HighScore());
  }
  if (const CoinManager* cm = CoinManager::Instance()) SetNumber(coinText, cm->Coins());
  const DailyRewardController* daily = DailyRewardController::Instance();
  // activeInHierarchy also covers a hidden parent, so no caption is built for a button that is off
  // the screen that way.
  if (daily && !daily->disable && dailyRewardBtn && dailyRewardBtn->activeInHierarchy()) {
    // Asked once, so that the caption and the animator's trigger agree within a frame.
    const bool ready = daily->CanRewardNow();
    if (dailyRewardBtnText) {
      std::string caption = ready ? "GRAB YOUR REWARD!" : CountdownCaption(daily->TimeUntilRewardTicks());
      // The countdown changes once a second while this runs every frame, so most frames leave the
      // label alone.
      if (dailyRewardBtnText->text != caption) dailyRewardBtnText->text = std::move(caption);
    }
    if (dailyRewardAnimator) dailyRewardAnimator->SetTrigger(ready ? "activate" : "deactivate");
  }
  if (settingsUI && settingsUI->activeSelf()) {
    UpdateSoundButtons();
    UpdateMusicButtons();
  }
}

}  // namespace Marvolt
