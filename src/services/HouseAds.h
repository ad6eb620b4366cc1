// Our own full-screen ads on the desktop, where no ad network serves the game: the promotional
// video once it has been downloaded, otherwise a card drawn from the interface's own shapes.
// The overlay is a scene template laid over everything, so a headless run presses its buttons
// and keeps its time exactly as the window does.
#pragma once

#include "platform/Ads.h"
#include "platform/Presentation.h"
#include "platform/World.h"
#include "services/AdVideoScript.h"

#include <filesystem>
#include <functional>
#include <string>

namespace Marvolt {

/// One ad on screen: its media, its countdown, its skip or close button, and its end.
class HouseAdOverlay : public lb::Component {
  LB_COMPONENT(HouseAdOverlay)
public:
  /// A rewarded ad can be skipped only after this long (real seconds).
  float skipAfterSeconds = 5.0f;
  /// How long a card stays up when nothing skips it: rewarded and plain.
  float rewardedCardSeconds = 15.0f;
  float plainCardSeconds = 8.0f;
  lb::Ref<lb::GameObject> video;       ///< carries the VideoPlayer; shown for the video
  lb::Ref<lb::GameObject> card;        ///< the generated card; shown otherwise
  lb::Ref<lb::GameObject> skipButton;  ///< a rewarded ad's, once skipping is allowed
  lb::Ref<lb::GameObject> skipWait;    ///< in the skip button's place until then
  lb::Ref<lb::Text> skipWaitText;
  lb::Ref<lb::GameObject> closeButton;  ///< a plain ad's, from the start
  lb::Ref<lb::Text> timeText;           ///< seconds left, or the reward still to come

  static void Fields(lb::FieldList<HouseAdOverlay>& f) {
    f("skipAfterSeconds", &HouseAdOverlay::skipAfterSeconds)("rewardedCardSeconds",
                                                             &HouseAdOverlay::rewardedCardSeconds)(
        "plainCardSeconds", &HouseAdOverlay::plainCardSeconds)("video", &HouseAdOverlay::video)(
        "card", &HouseAdOverlay::card)("skipButton", &HouseAdOverlay::skipButton)(
        "skipWait", &HouseAdOverlay::skipWait)("skipWaitText", &HouseAdOverlay::skipWaitText)(
        "closeButton", &HouseAdOverlay::closeButton)("timeText", &HouseAdOverlay::timeText);
  }
  static void Methods(lb::MethodList<HouseAdOverlay>& m) {
    m("Skip", &HouseAdOverlay::Skip)("CallToAction", &HouseAdOverlay::CallToAction);
  }

  /// Puts the ad up. `videoFile` empty, or a video whose length cannot be known: the card.
  void Begin(bool rewarded, const std::filesystem::path& videoFile, std::function<void(lb::AdShowResult)> done);
  /// The skip or close button: ends the ad as skipped, once its button is there.
  void Skip();
  /// The card's button: the maker's other games, in the browser; the ad stays up.
  void CallToAction();

  bool rewarded() const { return rewarded_; }
  bool showsVideo() const { return showsVideo_; }
  double length() const { return length_; }
  double elapsed() const { return elapsed_; }
  bool CanSkip() const { return !rewarded_ || elapsed_ >= skipAfterSeconds; }

  void Update() override;
  void OnDestroy() override;

private:
  void End(lb::AdShowResult result);
  void Refresh();

  std::function<void(lb::AdShowResult)> done_;
  bool rewarded_ = false;
  bool showsVideo_ = false;
  bool ended_ = false;
  double elapsed_ = 0.0;
  double length_ = 0.0;
};

/// The desktop's advertising service. Every placement is ready while it has a game to show in:
/// a card can always be drawn, so readiness is the media being present, and the card is always
/// present. The placement named by `ads.placements.rewarded` is the rewarded one, every other
/// placement a plain interstitial.
class HouseAdService final : public lb::AdService {
public:
  static constexpr const char* kTemplate = "house_ad";

  /// The game the ads appear in (nullptr: none; every show then fails). Not owned.
  void Attach(lb::World* world) { world_ = world; }
  bool IsReady(std::string_view placement) const override;
  void Show(std::string_view placement, std::function<void(lb::AdShowResult)> done) override;
  bool Covering() const override { return current_.Get() != nullptr; }
  /// The ad up now (until the end of the frame in which it closed), or nullptr.
  HouseAdOverlay* Current() const { return current_.Get(); }
  /// Puts the promotional video's download on an object that outlives every scene, so that
  /// its transfer survives a restart of the run; from the file it leaves, the next ad plays
  /// the video. Once per game; nothing without a game.
  void FetchPromoVideo();

private:
  lb::World* world_ = nullptr;
  lb::Ref<HouseAdOverlay> current_;
  lb::Ref<AdVideoScript> promo_;
};

}  // namespace Marvolt
