// Downloading a ranking row's run for watching.
#include "leaderboard/RankingRunWatch.h"

#include "leaderboard/LeaderboardManagerCS.h"
#include "leaderboard/RankingData.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/NativeServices.h"
#include "platform/RunWatch.h"
#include "platform/World.h"

namespace Marvolt {

// Turns a tap on a ranking row into a watched run. SetRun keeps only well-formed ids and shows the
// button for them, OnClickWatch starts one download at a time, and Download passes the bytes to
// the watcher. Failures of either step end up in one string, which stays empty on success.
void RankingRunWatch::SetRun(const std::string& run) {
  run_ = IsRunId(run) ? run : std::string();
  if (watchBtn) watchBtn->SetActive(!run_.empty());
}

void RankingRunWatch::OnClickWatch() {
  LeaderboardManagerCS* client = LeaderboardManagerCS::Instance();
  if (run_.empty() || downloading_ || !client) return;
  downloading_ = true;
  world().Emit("watch", {{"phase", "download"}, {"run", run_}});
  StartRoutine(Download(client->baseUrl() + "/v1/runs/" + run_));
}

// The address is taken by value: the routine outlives the call that started it, and SetRun may
// change `run_` while it waits.
lb::Routine RankingRunWatch::Download(std::string url) {
  std::shared_ptr<lb::HttpRequest> request = world().http().Get(url, lb::HttpBody::Bytes);
  co_await request;
  // Cleared before the outcome is looked at, so a failed download can be tried again.
  downloading_ = false;
  std::string why;
  if (!request->ok()) {
    why = request->status() == 404 ? "The leaderboard no longer has this run."
                                   : "Could not download the run; check the connection and try again.";
    lb::Log::Warning("watch: ", url, ": ",
                     request->error().empty() ? "status " + std::to_string(request->status()) : request->error());
  } else {
    why = lb::Watcher().Watch(request->text(), "ranking");
  }
  if (!why.empty()) {
    world().Emit("watch", {{"phase", "refused"}, {"from", "ranking"}, {"reason", why}});
    lb::Native().Toast(why, true);
  }
}

}  // namespace Marvolt
