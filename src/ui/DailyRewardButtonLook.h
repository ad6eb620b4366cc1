// The daily-reward button's colour: gold while the reward can be taken (its animator pulses it
// then), grey while it counts down, so a button that pays nothing does not look like one that pays.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class DailyRewardButtonLook : public lb::Component {
  LB_COMPONENT(DailyRewardButtonLook)
public:
  glm::vec4 readyColor{1.0f, 0.8f, 0.22f, 1.0f};
  glm::vec4 waitColor{0.5f, 0.5f, 0.58f, 1.0f};
  static void Fields(lb::FieldList<DailyRewardButtonLook>& f) {
    f("readyColor", &DailyRewardButtonLook::readyColor)("waitColor", &DailyRewardButtonLook::waitColor);
  }

  void Update() override;
};

}  // namespace Marvolt
