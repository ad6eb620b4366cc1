// The component types of economy/, in one list next to the classes.
#include "economy/EconomyComponents.h"

#include "economy/CoinController.h"
#include "economy/CoinManager.h"
#include "economy/DailyRewardController.h"
#include "economy/HazardScore.h"
#include "economy/ScoreManager.h"

namespace Marvolt {

using namespace lb;

void RegisterEconomyComponents(ComponentRegistry& registry) {
  registry.Add<ScoreManager>();
  registry.Add<ScoreReporter>();
  registry.Add<HazardScore>();
  registry.Add<CoinManager>();
  registry.Add<CoinController>();
  registry.Add<DailyRewardController>();
}

}  // namespace Marvolt
