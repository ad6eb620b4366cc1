// The native-services facade. This first version counts what the game asks of the native
// services (rating prompts, the store page, sharing, more games) and reports each request in
// the event stream; dialogs, sign-in and store links arrive with the platform services.
#pragma once

#include "platform/World.h"
#include "platform/SingleInstance.h"
#include "ui/PopupManager.h"

namespace Marvolt {

class BriskoMaster : public lb::Component {
  LB_COMPONENT(BriskoMaster)
public:
  static BriskoMaster* Instance() { return instance_.Get(); }
  int rateUsRequests = 0;
  int rateNowRequests = 0;
  int shareRequests = 0;
  int moreGamesRequests = 0;
  /// Asks for the rating prompt: the game's own rate-us popup, as on phones.
  void OpenRateUs() {
    ++rateUsRequests;
    EmitEvent("ui", {{"op", "OpenRateUs"}});
    if (PopupManager* popups = PopupManager::Instance()) popups->OpenRateUs();
  }
  /// Opens the store page for rating.
  void RateUs() {
    ++rateNowRequests;
    EmitEvent("ui", {{"op", "RateUs"}});
  }
  void ShareURLOnSocialNetwork() {
    ++shareRequests;
    EmitEvent("ui", {{"op", "ShareURLOnSocialNetwork"}});
  }
  void MoreGames() {
    ++moreGamesRequests;
    EmitEvent("ui", {{"op", "MoreGames"}});
  }
  static void Methods(lb::MethodList<BriskoMaster>& m) {
    m("OpenRateUs", &BriskoMaster::OpenRateUs)("RateUs", &BriskoMaster::RateUs)(
        "ShareURLOnSocialNetwork", &BriskoMaster::ShareURLOnSocialNetwork)("MoreGames", &BriskoMaster::MoreGames);
  }
  void Awake() override {
    if (!lb::KeepFirstInstance(instance_, this)) return;
  }
  void OnDestroy() override {
    lb::ReleaseInstance(instance_, this);
  }

private:
  static inline lb::Ref<BriskoMaster> instance_;
};

}  // namespace Marvolt
