// The native-services facade. This first version counts the rating prompts the game asks
// for; dialogs, sign-in and store links arrive with the platform services.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class BriskoMaster : public lb::Component {
  LB_COMPONENT(BriskoMaster)
public:
  static BriskoMaster* Instance() { return instance_.Get(); }
  int rateUsRequests = 0;
  void OpenRateUs() {
    ++rateUsRequests;
    EmitEvent("ui", {{"op", "OpenRateUs"}});
  }
  static void Methods(lb::MethodList<BriskoMaster>& m) { m("OpenRateUs", &BriskoMaster::OpenRateUs); }
  void Awake() override {
    // The first facade stays for the whole game; a later copy removes its own object.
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
  static inline lb::Ref<BriskoMaster> instance_;
};

}  // namespace Marvolt
