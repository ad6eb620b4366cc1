// The component types of services/, in one list next to the classes.
#include "services/ServicesComponents.h"

#include "services/AdVideoScript.h"
#include "services/AppInfo.h"
#include "services/BriskoMaster.h"
#include "services/HouseAds.h"
#include "services/Brisko_Ads_Manager.h"
#include "services/NotificationManager.h"
#include "services/ScreenshotSharer.h"
#include "services/ShareUIController.h"

namespace Marvolt {

using namespace lb;

// Hands the component types of this folder to the registry it is given and keeps no state. A new
// component class here needs its own Add line, and its header included above, before scenes and
// templates can name it.
void RegisterServicesComponents(ComponentRegistry& registry) {
  registry.Add<BriskoMaster>();
  registry.Add<AppInfo>();
  registry.Add<ScreenshotSharer>();
  registry.Add<ShareUIController>();
  registry.Add<Brisko_Ads_Manager>();
  registry.Add<AdDisplayer>();
  registry.Add<NotificationManager>();
  registry.Add<AdVideoScript>();
  registry.Add<HouseAdOverlay>();
}

}  // namespace Marvolt
