// The component types of leaderboard/, in one list next to the classes.
#include "leaderboard/LeaderboardComponents.h"

#include "leaderboard/LeaderboardManagerCS.h"
#include "leaderboard/RankingItem.h"
#include "leaderboard/RankingManager.h"
#include "leaderboard/RankingRunWatch.h"
#include "leaderboard/SampleWebView.h"

namespace Marvolt {

using namespace lb;

void RegisterLeaderboardComponents(ComponentRegistry& registry) {
  registry.Add<LeaderboardManagerCS>();
  registry.Add<RankingManager>();
  registry.Add<RankingItem>();
  registry.Add<RankingRunWatch>();
  registry.Add<LoadingLeaderboardCS>();
  registry.Add<SampleWebView>();
  registry.Add<WebViewObject>();
}

}  // namespace Marvolt
