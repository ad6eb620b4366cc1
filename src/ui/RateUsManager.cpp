// The rate-now button.
#include "ui/RateUsManager.h"

#include "services/BriskoMaster.h"

namespace Marvolt {

// Reports the tap as a "ui" event; without a BriskoMaster nothing more happens.
void RateUsManager::OnClickRatenow() {
  EmitEvent("ui", {{"op", "OnClickRatenow"}});
  if (BriskoMaster* b = BriskoMaster::Instance()) b->RateUs();
}

}  // namespace Marvolt
