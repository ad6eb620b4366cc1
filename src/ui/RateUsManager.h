// The rate-us popup's rate-now button: opens the store page through the native services.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class RateUsManager : public lb::Component {
  LB_COMPONENT(RateUsManager)
public:
  static void Methods(lb::MethodList<RateUsManager>& m) { m("OnClickRatenow", &RateUsManager::OnClickRatenow); }
  void OnClickRatenow();
};

}  // namespace Marvolt
