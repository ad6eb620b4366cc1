// The daily-reward button's colour, following the reward timer every frame.
#include "ui/DailyRewardButtonLook.h"

#include "economy/DailyRewardController.h"
#include "platform/Presentation.h"

namespace Marvolt {

void DailyRewardButtonLook::Update() {
  const DailyRewardController* daily = DailyRewardController::Instance();
  lb::Image* image = GetComponent<lb::Image>();
  if (!daily || !image) return;
  image->color = daily->CanRewardNow() ? readyColor : waitColor;
}

}  // namespace Marvolt
