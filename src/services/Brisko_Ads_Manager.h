// The advertising manager. This first version counts the game-over and video ads the game asks
// for and reports each request in the event stream; showing them arrives with the advertising
// service.
#pragma once

#include "platform/World.h"
#include "platform/SingleInstance.h"

namespace Marvolt {

class Brisko_Ads_Manager : public lb::Component {
  LB_COMPONENT(Brisko_Ads_Manager)
public:
  static Brisko_Ads_Manager* Instance() { return instance_.Get(); }
  int gameOverAdRequests = 0;
  int videoAdRequests = 0;
  void ShowGameOverAds() {
    ++gameOverAdRequests;
    EmitEvent("ad", {{"placement", "gameover"}});
  }
  void ShowVideoAd() {
    ++videoAdRequests;
    EmitEvent("ad", {{"placement", "video"}});
  }
  static void Methods(lb::MethodList<Brisko_Ads_Manager>& m) {
    m("ShowGameOverAds", &Brisko_Ads_Manager::ShowGameOverAds)("ShowVideoAd", &Brisko_Ads_Manager::ShowVideoAd);
  }
  void Awake() override {
    if (!lb::KeepFirstInstance(instance_, this)) return;
  }
  void OnDestroy() override {
    lb::ReleaseInstance(instance_, this);
  }

private:
  static inline lb::Ref<Brisko_Ads_Manager> instance_;
};

}  // namespace Marvolt
