// Watching the run just ended.
#include "ui/WatchRunButton.h"

#include "leaderboard/LeaderboardManagerCS.h"
#include "platform/NativeServices.h"
#include "platform/RunWatch.h"
#include "platform/World.h"

namespace Marvolt {

// Takes an empty answer from the watcher as success; otherwise the one reason goes into both the
// event and the toast.
void WatchRunButton::OnClickWatch() {
  auto& latest = LeaderboardManagerCS::latestRunReplay;
  // With no replay source set, the watcher still gets asked, with an empty string.
  const std::string why = lb::Watcher().Watch(latest ? latest() : std::string(), "gameover");
  if (why.empty()) return;
  world().Emit("watch", {{"phase", "refused"}, {"from", "gameover"}, {"reason", why}});
  lb::Native().Toast(why, true);
}

}  // namespace Marvolt
