// The advertising manager: the game-over ad (switched off by the stored "RemovedAds" flag), the
// plain video with the rewarded video as its fallback, and the rewarded video whose reward is
// paid when the service reports it watched to the end. Music and effects are muted while a
// rewarded video is up. Beside it, AdDisplayer holds the gameplay layer's ad settings.
#pragma once

#include "platform/Ads.h"
#include "platform/SingleInstance.h"
#include "platform/World.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Marvolt {

class Brisko_Ads_Manager : public lb::Component {
  LB_COMPONENT(Brisko_Ads_Manager)
public:
  static Brisko_Ads_Manager* Instance() { return instance_.Get(); }
  /// What the game asked for, shown or not (the game-over cadence and the video button).
  int gameOverAdRequests = 0;
  int videoAdRequests = 0;
  /// Reward of the latest rewarded-video request; kept after it is paid, replaced by the next.
  std::function<void()> rewardAction;

  void ShowGameOverAds();
  void ShowVideoAd();
  void ShowRewardedAd(std::function<void()> onFinishedReward);
  void HandleShowResult(lb::AdShowResult result);
  // Entry points kept for a second ad network and a reward button; they do nothing yet.
  void ShowSecondaryInterstitial(std::function<void()>) {}
  void OnClickSecondaryInter() {}
  void OnClickRewardAds() {}

  /// The placement ids, from the settings `ads.placements.default` and `ads.placements.rewarded`.
  std::string DefaultPlacement() const;
  std::string RewardedPlacement() const;

  static void Methods(lb::MethodList<Brisko_Ads_Manager>& m) {
    m("ShowGameOverAds", &Brisko_Ads_Manager::ShowGameOverAds)("ShowVideoAd", &Brisko_Ads_Manager::ShowVideoAd)(
        "OnClickSecondaryInter", &Brisko_Ads_Manager::OnClickSecondaryInter)("OnClickRewardAds",
                                                                             &Brisko_Ads_Manager::OnClickRewardAds);
  }
  void Awake() override { lb::KeepFirstInstance(instance_, this); }
  void OnDestroy() override;

private:
  // The plain video with the rewarded one as fallback; ShowVideoAd is the button's way in.
  void PlayVideoAd();
  static inline lb::Ref<Brisko_Ads_Manager> instance_;
  // A show's callback may outlive this manager (the game ends while an ad is up).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

/// The gameplay layer's ad settings. Nothing reads them yet; they are kept for the scene.
class AdDisplayer : public lb::Component {
  LB_COMPONENT(AdDisplayer)
public:
  enum class BannerAdPos : int32_t { Top = 0, Bottom = 1 };
  static AdDisplayer* Instance() { return instance_.Get(); }

  bool showBannerAd = true;
  BannerAdPos bannerAdPosition = BannerAdPos::Bottom;
  bool showInterstitialAd = true;
  int32_t gamesPerInterstitial = 3;
  float showInterstitialDelay = 2.0f;
  bool watchAdToEarnCoins = true;
  int32_t rewardedCoins = 50;

  static void Fields(lb::FieldList<AdDisplayer>& f) {
    f("showBannerAd", &AdDisplayer::showBannerAd)("bannerAdPosition", &AdDisplayer::bannerAdPosition)(
        "showInterstitialAd", &AdDisplayer::showInterstitialAd)(
        "gamesPerInterstitial", &AdDisplayer::gamesPerInterstitial)("showInterstitialDelay",
                                                                    &AdDisplayer::showInterstitialDelay)(
        "watchAdToEarnCoins", &AdDisplayer::watchAdToEarnCoins)("rewardedCoins", &AdDisplayer::rewardedCoins);
  }
  void Awake() override { lb::KeepFirstInstance(instance_, this); }
  void OnDestroy() override { lb::ReleaseInstance(instance_, this); }

private:
  static inline lb::Ref<AdDisplayer> instance_;
};

inline std::array<std::pair<AdDisplayer::BannerAdPos, const char*>, 2> EnumNames(AdDisplayer::BannerAdPos) {
  return {{{AdDisplayer::BannerAdPos::Top, "Top"}, {AdDisplayer::BannerAdPos::Bottom, "Bottom"}}};
}

}  // namespace Marvolt
