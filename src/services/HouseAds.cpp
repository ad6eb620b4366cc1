// The house ads: which media an ad shows, its real-time countdown, the skip that a rewarded ad
// allows only after its first seconds, and the one result each ad reports.
#include "services/HouseAds.h"

#include "platform/Log.h"
#include "platform/SettingTable.h"
#include "platform/Video.h"
#include "services/AdVideoScript.h"
#include "services/BriskoMaster.h"
#include "services/Brisko_Ads_Manager.h"

#include <cmath>
#include <string>

namespace Marvolt {

using namespace lb;

namespace {
void SetShown(const Ref<GameObject>& object, bool on) {
  if (object && object->activeSelf() != on) object->SetActive(on);
}
int SecondsLeft(double seconds) { return seconds <= 0.0 ? 0 : int(std::ceil(seconds - 1e-9)); }
}  // namespace

// ---- One ad ----

void HouseAdOverlay::Begin(bool rewarded, const std::filesystem::path& videoFile,
                           std::function<void(AdShowResult)> done) {
  rewarded_ = rewarded;
  done_ = std::move(done);
  showsVideo_ = false;
  if (!videoFile.empty() && video) {
    if (VideoPlayer* player = video->GetComponent<VideoPlayer>()) {
      player->url = videoFile.string();
      // A video whose end cannot be known would never pay its reward: the card stands in.
      if (player->Prepare() && player->length() > 0.0 && player->Play()) {
        showsVideo_ = true;
        length_ = player->length();
      } else {
        Log::Info("house ad: the promotional video cannot be shown (no length known); showing the card");
      }
    }
  }
  if (!showsVideo_) length_ = rewarded_ ? rewardedCardSeconds : plainCardSeconds;
  SetShown(video, showsVideo_);
  SetShown(card, !showsVideo_);
  Log::Info("house ad: ", rewarded_ ? "rewarded " : "plain ", showsVideo_ ? "promotional video" : "card", ", ", length_,
            " s");
  Refresh();
}

void HouseAdOverlay::Update() {
  if (ended_) return;
  // Real time: the ad's seconds are the player's, whatever the game's time scale is doing.
  elapsed_ += world().time().unscaledDeltaTime;
  if (showsVideo_) {
    const VideoPlayer* player = video ? video->GetComponent<VideoPlayer>() : nullptr;
    if (!player || (!player->isPlaying() && !player->finished())) {
      Log::Warning("house ad: the promotional video stopped before its end");
      End(AdShowResult::Failed);
      return;
    }
    if (player->finished()) {
      End(AdShowResult::Finished);
      return;
    }
  }
  if (elapsed_ >= length_) {
    End(AdShowResult::Finished);
    return;
  }
  // The back key is the skip or close button, once that button is there.
  if (Input().KeyDown(Key::Escape) && CanSkip()) {
    Skip();
    return;
  }
  Refresh();
}

void HouseAdOverlay::Refresh() {
  const bool canSkip = CanSkip();
  SetShown(closeButton, !rewarded_);
  SetShown(skipButton, rewarded_ && canSkip);
  SetShown(skipWait, rewarded_ && !canSkip);
  if (skipWaitText && rewarded_ && !canSkip) {
    std::string wait = "SKIP IN " + std::to_string(SecondsLeft(skipAfterSeconds - elapsed_));
    if (skipWaitText->text != wait) skipWaitText->text = std::move(wait);
  }
  if (timeText) {
    const int left = SecondsLeft(length_ - elapsed_);
    std::string caption = rewarded_ ? "REWARD IN " + std::to_string(left) : "AD  " + std::to_string(left);
    if (timeText->text != caption) timeText->text = std::move(caption);
  }
}

void HouseAdOverlay::Skip() {
  if (ended_ || !CanSkip()) return;
  End(AdShowResult::Skipped);
}

void HouseAdOverlay::CallToAction() {
  EmitEvent("ui", {{"op", "HouseAdCallToAction"}});
  if (BriskoMaster* master = BriskoMaster::Instance()) master->MoreGames();
}

void HouseAdOverlay::End(AdShowResult result) {
  if (ended_) return;
  ended_ = true;
  if (showsVideo_ && video)
    if (VideoPlayer* player = video->GetComponent<VideoPlayer>()) player->Stop();
  Log::Info("house ad: ", AdShowResultName(result), " after ", elapsed_, " s");
  // Gone at the end of the frame: the back key of this same frame still belongs to the ad.
  world().Destroy(gameObject());
  // Careful: the result may start the next request, which must find this ad already ended.
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done(result);
}

void HouseAdOverlay::OnDestroy() {
  // Only the game's end takes an ad down unfinished (it survives scene loads); nobody is left
  // to be told then.
  if (!ended_) Log::Info("house ad: taken down with the game before it ended");
  ended_ = true;
  done_ = nullptr;
}

// ---- The service ----

bool HouseAdService::IsReady(std::string_view) const { return world_ && world_->Template(kTemplate) != nullptr; }

void HouseAdService::Show(std::string_view placement, std::function<void(AdShowResult)> done) {
  auto fail = [&](const std::string& why) {
    Log::Warning("house ad: ", placement, " not shown: ", why);
    if (done) done(AdShowResult::Failed);
  };
  if (!world_) return fail("no game to show it in");
  if (Covering()) return fail("another ad is up");
  GameObject* master = world_->Template(kTemplate);
  if (!master) return fail("no template \"" + std::string(kTemplate) + "\"");
  GameObject* object = world_->Instantiate(master);
  HouseAdOverlay* overlay = object ? object->GetComponent<HouseAdOverlay>() : nullptr;
  if (!overlay) {
    if (object) world_->Destroy(object);
    return fail("the template has no HouseAdOverlay");
  }
  // Kept across scene loads: the ad ends only by its own buttons or its time.
  world_->DontDestroyOnLoad(object);
  current_ = overlay;
  const bool rewarded = placement == SettingText(world_->settings(), "ads.placements.rewarded");
  std::filesystem::path videoFile;
  std::error_code ec;
  if (!world_->dataFolder().empty()) {
    const std::filesystem::path candidate = world_->dataFolder() / AdVideoScript::kFileName;
    if (std::filesystem::is_regular_file(candidate, ec)) videoFile = candidate;
  }
  overlay->Begin(rewarded, videoFile, std::move(done));
}

void HouseAdService::FetchPromoVideo() {
  if (!world_ || promo_) return;
  GameObject* object = world_->CreateGameObject("PromoVideo");
  // No video player of its own: the video is shown only inside an ad.
  promo_ = object->AddComponent<AdVideoScript>();
  world_->DontDestroyOnLoad(object);
}

}  // namespace Marvolt
