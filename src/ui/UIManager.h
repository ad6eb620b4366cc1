// The hub of the interface: it arranges the game scene's screens for each game state, keeps the
// header's numbers and the daily-reward caption current, and every button of those screens is
// one of its operations. It keeps nothing in the preferences store.
#pragma once

#include "game/GameState.h"
#include "services/ShareUIController.h"
#include "platform/Presentation.h"
#include "platform/World.h"

namespace Marvolt {

/// One switch: whether the leaderboard and share buttons are offered.
class PremiumFeaturesManager : public lb::Component {
  LB_COMPONENT(PremiumFeaturesManager)
public:
  static PremiumFeaturesManager* Instance() { return instance_.Get(); }
  bool enablePremiumFeatures = true;
  static void Fields(lb::FieldList<PremiumFeaturesManager>& f) {
    f("enablePremiumFeatures", &PremiumFeaturesManager::enablePremiumFeatures);
  }
  void Awake() override;
  void OnDestroy() override;

private:
  static inline lb::Ref<PremiumFeaturesManager> instance_;
};

class UIManager : public lb::Component {
  LB_COMPONENT(UIManager)
public:
  static UIManager* Instance() { return instance_.Get(); }

  lb::Ref<lb::GameObject> mainCanvas;
  lb::Ref<lb::GameObject> GameoverUI;
  lb::Ref<lb::GameObject> characterSelectionUI;
  lb::Ref<lb::GameObject> header;
  lb::Ref<lb::GameObject> title;
  lb::Ref<lb::Text> score;
  lb::Ref<lb::Text> bestScore;
  lb::Ref<lb::Text> gameover_score;
  lb::Ref<lb::Text> gameover_bestScore;
  /// The best score on the song of the run, shown when it is one of the player's own.
  lb::Ref<lb::Text> gameover_songBest;
  lb::Ref<lb::Text> coinText;
  lb::Ref<lb::GameObject> newBestScore;
  lb::Ref<lb::GameObject> playBtn;
  lb::Ref<lb::GameObject> restartBtn;
  lb::Ref<lb::GameObject> menuButtons;
  lb::Ref<lb::GameObject> dailyRewardBtn;
  lb::Ref<lb::Text> dailyRewardBtnText;
  lb::Ref<lb::GameObject> rewardUI;
  lb::Ref<lb::GameObject> settingsUI;
  lb::Ref<lb::GameObject> soundOnBtn;
  lb::Ref<lb::GameObject> soundOffBtn;
  lb::Ref<lb::GameObject> musicOnBtn;
  lb::Ref<lb::GameObject> musicOffBtn;
  lb::Ref<lb::GameObject> watchRewardedAdBtn;
  lb::Ref<lb::GameObject> leaderboardBtn;
  lb::Ref<lb::GameObject> shareBtn;
  lb::Ref<lb::GameObject> shareUI;
  lb::Ref<ShareUIController> shareUIController;
  /// The game-over panel's share button (our addition): offered with the premium features.
  lb::Ref<lb::GameObject> shareScoreBtn;

  static void Fields(lb::FieldList<UIManager>& f);
  static void Methods(lb::MethodList<UIManager>& m);

  void Reset();
  /// A tap on the play area: starts the run or buys the character, unless the press dragged the carousel.
  void StartGame();
  void EndGame();
  void RestartGame();
  void ShowStartUI();
  void ShowGameUI();
  void ShowGameOverUI();
  /// Keeps the run's score as the best on its song (one of the player's own) and shows it.
  void ShowSongBest(int runScore);
  void ShowDailyRewardBtn();
  void ShowSettingsUI();
  void HideSettingsUI();
  void ShowCharacterSelectionScene(bool hideMenuBtns);
  void CloseCharacterSelectionScene();
  void GrabDailyReward();
  void ShowRewardUI(int reward);
  void HideRewardUI();
  void ShowShareUI();
  void HideShareUI();
  /// The game-over screen's share button: the share panel with the death picture.
  void OpenShareUI();
  void ToggleSound();
  void ToggleMusic();
  void UpdateSoundButtons();
  void UpdateMusicButtons();
  void RateApp();
  void OpenTwitterPage();
  void OpenFacebookPage();
  void ContactUs();
  void ButtonClickSound();
  void OnClickLeaderboard();
  void OnClickRateUs();
  void OnClickShare();
  void OnClickMoreGames();
  // Button targets of features this game does not offer; they do nothing.
  /// The game-over screen's video button: a rewarded video whose reward is the reward screen
  /// with the ad settings' `rewardedCoins`.
  void WatchRewardedAd();
  /// The reward of a rewarded video watched to its end; the button goes for this game over.
  void OnCompleteRewardedAdToEarnCoins();
  void ShowWatchForCoinsBtn() {}
  void ShowLeaderboardUI() {}
  void ShowAchievementsUI() {}

  void GameManager_GameStateChanged(GameState newState, GameState oldState);
  void OnScoreUpdated(int newScore);

  /// The daily-reward caption for a wait of `ticks` (100 ns): "REWARD IN hh:mm:ss", hours 0-23.
  static std::string CountdownCaption(int64_t ticks);
  /// A reward roll rounded down to a multiple of 5.
  static int RoundReward(int roll) { return roll / 5 * 5; }

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

private:
  bool IsPremiumFeaturesEnabled() const;
  void Op(const char* name) { EmitEvent("ui", {{"op", name}}); }

  lb::Ref<lb::Animator> scoreAnimator;
  lb::Ref<lb::Animator> dailyRewardAnimator;
  static inline lb::Ref<UIManager> instance_;
};

}  // namespace Marvolt
