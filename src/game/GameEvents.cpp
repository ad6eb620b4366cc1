// The game's event reporter and its component registration.
#include "game/GameEvents.h"

#include "audio/BackgroundMusicBrisko.h"
#include "audio/Brisko_SoundManager.h"
#include "audio/MovingWall.h"
#include "audio/MusicItem.h"
#include "audio/SoundManager.h"
#include "audio/SoundToggleButton.h"
#include "audio/Wall.h"
#include "audio/WallManager.h"
#include "course/CameraController.h"
#include "course/CourseFollower.h"
#include "course/DifficultyCurve.h"
#include "course/MovingHazards.h"
#include "course/RigidPlayerController.h"
#include "audio/SpectrumPeak.h"
#include "game/ReducedFlashingSwitch.h"
#include "course/BeatCourse.h"
#include "course/PlaneManager.h"
#include "course/PlaneScript.h"
#include "course/PlayerController.h"
#include "economy/CoinController.h"
#include "economy/CoinManager.h"
#include "economy/HazardScore.h"
#include "economy/ScoreManager.h"
#include "game/GameManager.h"
#include "platform/AudioSource.h"
#include "platform/Presentation.h"
#include "services/AppInfo.h"
#include "services/BriskoMaster.h"
#include "services/ScreenshotSharer.h"
#include "services/ShareUIController.h"
#include "ui/NativeDialogs.h"
#include "services/Brisko_Ads_Manager.h"
#include "services/NotificationManager.h"
#include "ui/Character.h"
#include "ui/CharacterManager.h"
#include "ui/CharacterScroller.h"
#include "ui/PlayArea.h"
#include "ui/Brisko_FirstMenu.h"
#include "ui/Brisko_GameOverPanel.h"
#include "ui/CircleSpin.h"
#include "leaderboard/RankingManager.h"
#include "leaderboard/SampleWebView.h"
#include "ui/PauseController.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/RateUsManager.h"
#include "ui/RewardUIController.h"
#include "ui/RunFeedback.h"
#include "ui/Splash.h"
#include "ui/SplashCS.h"
#include "services/AdVideoScript.h"
#include "services/HouseAds.h"
#include "platform/Video.h"
#include "ui/TweenObj.h"
#include "ui/TweenObj_Scale.h"
#include "economy/DailyRewardController.h"
#include "leaderboard/LeaderboardManagerCS.h"
#include "ui/UIManager.h"

#include <memory>

namespace Marvolt {

using namespace lb;

namespace {
struct Reporter {
  World* world;
  void OnState(GameState n, GameState o) {
    world->Emit("state", {{"new", GameStateName(n)}, {"old", GameStateName(o)}});
  }
  void OnScore(int score) { world->Emit("score", {{"score", score}}); }
  void OnHighscore(int value) { world->Emit("highscore", {{"value", value}}); }
};
std::unique_ptr<Reporter> gReporter;
}  // namespace

void InstallGameEventReporter(World& world) {
  RemoveGameEventReporter();
  gReporter = std::make_unique<Reporter>(Reporter{&world});
  GameManager::GameStateChanged.Subscribe(gReporter.get(), &Reporter::OnState);
  ScoreManager::ScoreUpdated.Subscribe(gReporter.get(), &Reporter::OnScore);
  ScoreManager::HighscoreUpdated.Subscribe(gReporter.get(), &Reporter::OnHighscore);
}

void RemoveGameEventReporter() {
  if (!gReporter) return;
  GameManager::GameStateChanged.Unsubscribe(gReporter.get(), &Reporter::OnState);
  ScoreManager::ScoreUpdated.Unsubscribe(gReporter.get(), &Reporter::OnScore);
  ScoreManager::HighscoreUpdated.Unsubscribe(gReporter.get(), &Reporter::OnHighscore);
  gReporter.reset();
}

void RegisterGameComponents() {
  RegisterEngineComponents();
  ComponentRegistry& r = ComponentRegistry::Global();
  r.Add<GameManager>();
  r.Add<ScoreManager>();
  r.Add<ScoreReporter>();
  r.Add<HazardScore>();
  r.Add<CoinManager>();
  r.Add<CoinController>();
  r.Add<AudioSource>();
  r.Add<SoundManager>();
  r.Add<Wall>();
  r.Add<MovingWall>();
  r.Add<WallManager>();
  r.Add<BackgroundMusicBrisko>();
  r.Add<MusicItem>();
  r.Add<Brisko_SoundManager>();
  r.Add<SoundToggleButton>();
  r.Add<CameraController>();
  r.Add<PlaneManager>();
  r.Add<BeatCourse>();
  r.Add<SpectrumPeak>();
  r.Add<ReducedFlashingSwitch>();
  r.Add<DifficultyCurve>();
  r.Add<PlaneScript>();
  r.Add<BrokenPlane>();
  r.Add<HideObject>();
  r.Add<RigidPlayerController>();
  r.Add<MovingEnemy>();
  r.Add<MovingPlane>();
  r.Add<CourseFollower>();
  r.Add<PlayerController>();
  r.Add<BriskoMaster>();
  r.Add<AppInfo>();
  r.Add<ScreenshotSharer>();
  r.Add<ShareUIController>();
  r.Add<NativeDialogs>();
  r.Add<Brisko_Ads_Manager>();
  r.Add<AdDisplayer>();
  r.Add<NotificationManager>();
  r.Add<Character>();
  r.Add<CharacterManager>();
  r.Add<CharacterScroller>();
  r.Add<UIManager>();
  r.Add<RunFeedback>();
  r.Add<PremiumFeaturesManager>();
  r.Add<PlayArea>();
  r.Add<DailyRewardController>();
  r.Add<RewardUIController>();
  r.Add<PopupManager>();
  r.Add<Popup>();
  r.Add<PauseController>();
  r.Add<PausePopup>();
  r.Add<QuitPopup>();
  r.Add<RateUsManager>();
  r.Add<Brisko_GameOverPanel>();
  r.Add<Brisko_FirstMenu>();
  r.Add<TweenObj>();
  r.Add<TweenObj_Scale>();
  r.Add<CircleSpin>();
  r.Add<SplashCS>();
  r.Add<AdVideoScript>();
  r.Add<HouseAdOverlay>();
  r.Add<VideoPlayer>();
  r.Add<Splash>();
  r.Add<LeaderboardManagerCS>();
  r.Add<RankingManager>();
  r.Add<RankingItem>();
  r.Add<LoadingLeaderboardCS>();
  r.Add<SampleWebView>();
  r.Add<WebViewObject>();
}

}  // namespace Marvolt
