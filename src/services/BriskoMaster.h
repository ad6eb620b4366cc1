// The native-services facade. This first version counts the rating prompts the game asks
// for; dialogs, sign-in and store links arrive with the platform services.
#pragma once

#include "platform/World.h"
#include "platform/SingleInstance.h"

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
    if (!lb::KeepFirstInstance(instance_, this)) return;
  }
  void OnDestroy() override {
    lb::ReleaseInstance(instance_, this);
  }

private:
  static inline lb::Ref<BriskoMaster> instance_;
};

}  // namespace Marvolt
