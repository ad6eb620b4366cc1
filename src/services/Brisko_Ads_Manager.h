// The advertising manager. This first version counts the game-over ads the game asks for;
// showing them arrives with the advertising service.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class Brisko_Ads_Manager : public lb::Component {
  LB_COMPONENT(Brisko_Ads_Manager)
public:
  static Brisko_Ads_Manager* Instance() { return instance_.Get(); }
  int gameOverAdRequests = 0;
  void ShowGameOverAds() {
    ++gameOverAdRequests;
    EmitEvent("ad", {{"placement", "gameover"}});
  }
  void Awake() override {
    // The first manager stays for the whole game; a later copy removes its own object.
    if (instance_ && instance_.Get() != this) {
      DestroyImmediate(gameObject());
      return;
    }
    instance_ = this;
    DontDestroyOnLoad(gameObject());
  }
  void OnDestroy() override {
    if (instance_.Get() == this) instance_ = nullptr;
  }

private:
  static inline lb::Ref<Brisko_Ads_Manager> instance_;
};

}  // namespace Marvolt
