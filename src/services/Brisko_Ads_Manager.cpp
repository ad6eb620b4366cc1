// The advertising manager's requests and the handling of a rewarded video's result.
#include "services/Brisko_Ads_Manager.h"

#include "audio/Brisko_SoundManager.h"
#include "platform/Log.h"

namespace Marvolt {

// Turns ad requests into shows by the ad service and pays a reward when its video finishes. The
// plain video is tried first and the rewarded one stands in without a reward. A rewarded show
// mutes the sound, and its result comes back through HandleShowResult, which pays and restores the
// sound. rewardAction carries the reward between the two.
std::string Brisko_Ads_Manager::Placement(const char* key, const char* fallback) const {
  return PlacementSetting(world().settings(), key, fallback);
}

// Static and given the settings, so that HouseAdService can run the same lookup to recognise a
// rewarded placement. An empty id counts as unusable.
std::string Brisko_Ads_Manager::PlacementSetting(const nlohmann::json& settings, const char* key,
                                                 const char* fallback) {
  if (settings.is_object()) {
    auto ads = settings.find("ads");
    if (ads != settings.end() && ads->is_object()) {
      auto placements = ads->find("placements");
      if (placements != ads->end() && placements->is_object()) {
        auto it = placements->find(key);
        if (it != placements->end() && it->is_string() && !it->get<std::string>().empty())
          return it->get<std::string>();
        if (it != placements->end())
          lb::Log::Warning("ads.placements.", key, " is not a placement id; using ", fallback);
      }
    }
  }
  return fallback;
}

std::string Brisko_Ads_Manager::DefaultPlacement() const { return Placement("default", "video"); }
std::string Brisko_Ads_Manager::RewardedPlacement() const { return Placement("rewarded", "rewardedVideo"); }

void Brisko_Ads_Manager::ShowGameOverAds() {
  ++gameOverAdRequests;
  EmitEvent("ad", {{"placement", "gameover"}});
  // Checked after the count and the event, so a request is recorded even when ads are removed.
  if (world().prefs().GetInt("RemovedAds", 0) == 1) {
    lb::Log::Info("Removed Ads");
    return;
  }
  rewardAction = nullptr;
  PlayVideoAd();
}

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
  ShowRewardedAd(nullptr);
}

void Brisko_Ads_Manager::ShowRewardedAd(std::function<void()> onFinishedReward) {
  // Stored before the readiness check: if no ad is ready, the new reward still replaces the old
  // one, unpaid.
  rewardAction = std::move(onFinishedReward);
  const std::string placement = RewardedPlacement();
  if (!lb::Ads().IsReady(placement)) {
    lb::Log::Info("Ads not ready for placement ", placement);
    return;
  }
  // Muted only once an ad is ready, and before Show, because HouseAdService can report Failed
  // before Show returns and the result turns the sound back on.
  if (Brisko_SoundManager* sound = Brisko_SoundManager::Instance()) sound->MuteAudioTemp();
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
        // The running copy stays alive if rewardAction is reassigned meanwhile.
        auto reward = rewardAction;
        reward();
      }
      break;
  }
  if (Brisko_SoundManager* sound = Brisko_SoundManager::Instance()) sound->ContinueAudio();
}

void Brisko_Ads_Manager::OnDestroy() {
  // Drops the sole owner, so callbacks still pending see the weak pointer expired and leave this
  // object alone.
  alive_.reset();
  lb::ReleaseInstance(instance_, this);
}

}  // namespace Marvolt
