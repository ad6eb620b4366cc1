// The advertising manager's requests and the handling of a rewarded video's result.
#include "services/Brisko_Ads_Manager.h"

#include "audio/Brisko_SoundManager.h"
#include "platform/Log.h"
#include "platform/SettingTable.h"

namespace Marvolt {

std::string Brisko_Ads_Manager::DefaultPlacement() const {
  return lb::SettingText(world().settings(), "ads.placements.default");
}
std::string Brisko_Ads_Manager::RewardedPlacement() const {
  return lb::SettingText(world().settings(), "ads.placements.rewarded");
}

void Brisko_Ads_Manager::ShowGameOverAds() {
  // Counted and reported ahead of the "RemovedAds" check, so suppressed requests are included.
  ++gameOverAdRequests;
  EmitEvent("ad", {{"placement", "gameover"}});
  if (world().prefs().GetInt("RemovedAds", 0) == 1) {
    lb::Log::Info("Removed Ads");
    return;
  }
  // A ready default placement never reaches ShowRewardedAd, which would replace the reward;
  // clearing it here covers both paths.
  rewardAction = nullptr;
  PlayVideoAd();
}

// Does not look at "RemovedAds": the flag silences only the game-over ad.
void Brisko_Ads_Manager::ShowVideoAd() {
  ++videoAdRequests;
  EmitEvent("ad", {{"placement", "video"}});
  PlayVideoAd();
}

void Brisko_Ads_Manager::PlayVideoAd() {
  const std::string placement = DefaultPlacement();
  if (lb::Ads().IsReady(placement)) {
    lb::Ads().Show(placement, nullptr);
    return;
  }
  // The fallback pays nothing, but unlike the plain video it mutes the sound and reports a result.
  ShowRewardedAd(nullptr);
}

void Brisko_Ads_Manager::ShowRewardedAd(std::function<void()> onFinishedReward) {
  rewardAction = std::move(onFinishedReward);
  const std::string placement = RewardedPlacement();
  if (!lb::Ads().IsReady(placement)) {
    lb::Log::Info("Ads not ready for placement ", placement);
    return;
  }
  // Muted only once the ad is known to be ready: the sound comes back in HandleShowResult, which
  // the early return above never reaches.
  if (Brisko_SoundManager* sound = Brisko_SoundManager::Instance()) sound->MuteAudioTemp();
  // OnDestroy resets alive_, its only owner, so the callback sees the flag expired before it
  // touches this.
  std::weak_ptr<bool> alive = alive_;
  lb::Ads().Show(placement, [this, alive](lb::AdShowResult result) {
    if (alive.expired()) return;
    HandleShowResult(result);
  });
}

void Brisko_Ads_Manager::HandleShowResult(lb::AdShowResult result) {
  EmitEvent("ad", {{"placement", RewardedPlacement()}, {"result", lb::AdShowResultName(result)}});
  switch (result) {
    case lb::AdShowResult::Failed: lb::Log::Error("The ad failed to be shown."); break;
    case lb::AdShowResult::Skipped: lb::Log::Info("The ad was skipped before reaching the end."); break;
    case lb::AdShowResult::Finished:
      lb::Log::Info("The ad was successfully shown.");
      // Careful: the reward may start another request, which replaces rewardAction while it runs.
      if (rewardAction) {
        // Runs a copy, because assigning to rewardAction during its own call would destroy the
        // function being executed.
        auto reward = rewardAction;
        reward();
      }
      break;
  }
  // Placed after the switch so that failed and skipped ads bring the sound back too.
  if (Brisko_SoundManager* sound = Brisko_SoundManager::Instance()) sound->ContinueAudio();
}

void Brisko_Ads_Manager::OnDestroy() {
  alive_.reset();
  lb::ReleaseInstance(instance_, this);
}

}  // namespace Marvolt
