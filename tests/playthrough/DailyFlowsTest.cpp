// The daily course as a player reaches it: DAILY RUN on the start screen lays the day's course
// for the song (its seed in the events), the game-over panel shows the day's best, the next
// daily run has the first one racing beside it as a see-through ghost that changes nothing of
// the run, and the day's leader on a server the test starts on loopback races as a second one.
#include "Playthrough.h"
#include "support/DailyRuns.h"
#include "support/LogCapture.h"
#include "support/ServerProcess.h"

#include "game/DailyCourse.h"
#include "platform/Clock.h"
#include "platform/PhysicsComponents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace lbtest {
namespace {

const std::string kButton = "Canvas/DailyRunBtn";
const std::string kDay = "2026-05-01";

int64_t NoonOf(const std::string& day) {
  lb::CivilTime c;
  c.year = std::stoi(day.substr(0, 4));
  c.month = std::stoi(day.substr(5, 2));
  c.day = std::stoi(day.substr(8, 2));
  c.hour = 12;
  return lb::TicksFromCivil(c);
}

/// The templates and places of the segments laid since event `since`, the first `n` of them.
std::vector<std::string> SegmentsSince(const Playthrough& p, std::size_t since, std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = since; i < p.events().lines.size() && out.size() < n; ++i)
    if (p.events().lines[i]["event"] == "segment")
      out.push_back(p.events().lines[i]["template"].get<std::string>() + " at " + p.events().lines[i]["z"].dump());
  return out;
}

/// Waits for the run's end and the game-over screen; the game time the run lasted.
double RunToGameOver(Playthrough& p) {
  const double start = p.world().time().time;
  EXPECT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240)) << "the run never ended";
  const double lasted = p.world().time().time - start;
  EXPECT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RestartBtn"); }, 2)) << "no restart button";
  return lasted;
}

class DailyFlows : public ::testing::TestWithParam<bool> {
protected:
  /// The game on `o`, launched headless or in the window as the case says; null without a
  /// display (`why` then says why, for the skip).
  Playthrough* Launch(PlayOptions o) {
    o.window = GetParam();
    game_ = std::make_unique<Playthrough>(o);
    if (!game_->Ready(why)) return nullptr;
    game_->Launch();
    return game_.get();
  }
  /// A player's game on kDay.
  static PlayOptions OnTheDay() {
    PlayOptions o;
    o.clockUtcTicks = NoonOf(kDay);
    return o;
  }
  std::string why;

private:
  std::unique_ptr<Playthrough> game_;
};

TEST_P(DailyFlows, TheDaysCourseItsBestAndItsGhostInTheNextDailyRun) {
  Playthrough* game = Launch(OnTheDay());
  if (!game) GTEST_SKIP() << why;
  Playthrough& p = *game;
  ASSERT_TRUE(p.Shown(kButton)) << "no DAILY RUN on the start screen";
  const std::size_t first = p.EventCount();
  ASSERT_TRUE(p.Tap(kButton));
  EXPECT_EQ(p.State(), "Playing");
  EXPECT_FALSE(p.Shown(kButton));
  const auto daily = p.events().Named("daily");
  ASSERT_EQ(daily.size(), 1u);
  char seed[20];
  std::snprintf(seed, sizeof seed, "%016llx", static_cast<unsigned long long>(Marvolt::DailySeed(kDay, "builtin:0")));
  EXPECT_EQ(daily[0]["day"], kDay);
  EXPECT_EQ(daily[0]["song"], "builtin:0");
  EXPECT_EQ(daily[0]["seed"], seed);
  const std::vector<std::string> course = SegmentsSince(p, first, 6);
  const double firstLasted = RunToGameOver(p);
  const int score = p.events().Named("score").empty() ? 0 : int(p.events().Named("score").back()["score"]);
  ASSERT_TRUE(p.Shown("Canvas/GameOverPanel/GameOverDailyBest"));
  EXPECT_EQ(p.TextOf("Canvas/GameOverPanel/GameOverDailyBest"), "DAILY BEST " + std::to_string(score));
  EXPECT_EQ(p.prefs().GetInt("DAILY_BEST_" + kDay + "_builtin:0", -1), score);

  // Back on the start screen an endless run is what the play area starts; DAILY RUN again runs
  // the same course with the first run racing beside it.
  ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
  p.Seconds(0.5);
  ASSERT_TRUE(p.Shown(kButton));
  EXPECT_FALSE(p.Shown("Canvas/GameOverPanel/GameOverDailyBest"));
  const std::size_t second = p.EventCount();
  ASSERT_TRUE(p.Tap(kButton));
  EXPECT_EQ(SegmentsSince(p, second, 6), course) << "the second daily run laid another course";
  p.Seconds(1.5);
  lb::GameObject* ghost = p.Find("DailyGhost");
  ASSERT_NE(ghost, nullptr) << "no ghost of the day's best";
  std::vector<lb::Collider*> colliders;
  ghost->GetComponentsInChildren(colliders);
  EXPECT_TRUE(colliders.empty()) << "the ghost has something to collide with";
  // The player presses nothing in either run: with the ghost beside it the run ends the same.
  EXPECT_NEAR(RunToGameOver(p) + 1.5, firstLasted, 1e-6);
  EXPECT_EQ(int(p.events().Named("score").back()["score"]), score);
  EXPECT_EQ(p.Find("LeaderGhost"), nullptr) << "a leader ghost without a server";

  // A third daily run jumps to the other lane: the ghost runs on in its own.
  ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
  p.Seconds(0.5);
  ASSERT_TRUE(p.Tap(kButton));
  // Once the runner has landed from the jump it starts with.
  p.Seconds(1.5);
  p.Drag({270.0f, 700.0f}, {270.0f, 700.0f}, 2);
  p.Seconds(0.6);
  ghost = p.Find("DailyGhost");
  ASSERT_NE(ghost, nullptr);
  const lb::GameObject* player = p.world().FindWithTag("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_GT(std::abs(player->transform()->position().x - ghost->transform()->position().x), 2.0f)
      << "the ghost followed the player to the other lane";
  if (const char* shot = std::getenv("LB_DAILY_SHOT"); shot && *shot) p.Screenshot(shot);

  // That run scores as the best did: the latest of equal runs is the day's best, as on the
  // server's board, so the next daily run's ghost is this one, jump and all.
  RunToGameOver(p);
  EXPECT_EQ(int(p.events().Named("score").back()["score"]), score);
  ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
  p.Seconds(0.5);
  ASSERT_TRUE(p.Tap(kButton));
  p.Seconds(1.5);
  p.Frames(4);  // as long as the jump's press took
  p.Seconds(0.6);
  ghost = p.Find("DailyGhost");
  player = p.world().FindWithTag("Player");
  ASSERT_TRUE(ghost && player);
  EXPECT_GT(std::abs(player->transform()->position().x - ghost->transform()->position().x), 2.0f)
      << "the ghost is not the run that beat the best";
}

TEST_P(DailyFlows, ADailyRunLeftFromThePauseLeavesAnEndlessRunToThePlayArea) {
  Playthrough* game = Launch(OnTheDay());
  if (!game) GTEST_SKIP() << why;
  Playthrough& p = *game;
  ASSERT_TRUE(p.Tap(kButton));
  p.Frames(3);
  ASSERT_TRUE(p.Tap("Canvas/PauseBtn"));
  p.Seconds(0.7);
  ASSERT_TRUE(p.Tap("Popups/PopupPause/Panel/Home"));
  p.Seconds(0.7);
  ASSERT_EQ(p.State(), "Prepare");
  ASSERT_TRUE(p.Shown(kButton));
  ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
  RunToGameOver(p);
  EXPECT_EQ(p.events().Named("daily").size(), 1u) << "the play area's run counted as a daily run";
  EXPECT_FALSE(p.Shown("Canvas/GameOverPanel/GameOverDailyBest"));
}

TEST_P(DailyFlows, TheDaysLeaderFromTheServerRacesAsASecondGhost) {
  const std::string leaderRun = lb::test::RecordDailyRun(LB_GAME_BINARY);
  ASSERT_FALSE(leaderRun.empty()) << "the game kept no daily replay";
  lb::test::TempDir serverDir;
  lb::test::ServerProcess server(LB_SERVER_BINARY, (serverDir.Path() / "ranks.sqlite3").string());
  ASSERT_GT(server.port(), 0) << "the server did not start";
  ASSERT_EQ(server.Post("/v1/runs?name=Leader&region=", leaderRun), 200);

  PlayOptions o;
  o.ints = {{"AcceptedPrivacy", 1}};
  o.settings = {{"leaderboard", {{"baseUrl", "http://127.0.0.1:" + std::to_string(server.port())}}}};
  Playthrough* game = Launch(o);
  if (!game) GTEST_SKIP() << why;
  Playthrough& p = *game;
  // The leader's replay is fetched and played while the start screen shows.
  const auto ready = [&] {
    for (const auto& g : p.events().Named("ghost"))
      if (g["kind"] == "leader" && g["op"] == "ready") return true;
    return false;
  };
  for (int i = 0; i < 200 && !ready(); ++i) {
    p.Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(ready()) << "the leader's run never became a ghost";
  ASSERT_TRUE(p.Tap(kButton));
  p.Seconds(1.0);
  ASSERT_NE(p.Find("LeaderGhost"), nullptr) << "no ghost of the day's leader";
  EXPECT_EQ(p.Find("DailyGhost"), nullptr) << "a best of the day before any daily run";
  RunToGameOver(p);
  // The next daily run has both: the player's own best of the day and the leader.
  ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
  p.Seconds(0.5);
  ASSERT_TRUE(p.Tap(kButton));
  p.Seconds(0.5);
  EXPECT_NE(p.Find("DailyGhost"), nullptr);
  // The leader jumps where the player, pressing nothing, stays in its lane.
  const auto apart = [&] {
    const lb::GameObject* leader = p.Find("LeaderGhost");
    const lb::GameObject* player = p.world().FindWithTag("Player");
    return leader && player && std::abs(leader->transform()->position().x - player->transform()->position().x) > 8.0f;
  };
  ASSERT_TRUE(p.WaitUntil(apart, 5.0)) << "the leader's ghost never left the player's lane";
  EXPECT_NE(p.Find("DailyGhost"), nullptr);
  if (const char* shot = std::getenv("LB_LEADER_SHOT"); shot && *shot) p.Screenshot(shot);
}

TEST_P(DailyFlows, WithNoServerThereIsNoLeaderGhostAndOneLogLine) {
  lb::test::TempDir serverDir;
  const int port = lb::test::PortNothingListensOn(LB_SERVER_BINARY, (serverDir.Path() / "ranks.sqlite3").string());
  ASSERT_GT(port, 0);
  PlayOptions o;
  o.ints = {{"AcceptedPrivacy", 1}};
  o.settings = {{"leaderboard", {{"baseUrl", "http://127.0.0.1:" + std::to_string(port)}}}};
  lb::test::LogCapture log;
  Playthrough* game = Launch(o);
  if (!game) GTEST_SKIP() << why;
  Playthrough& p = *game;
  for (int i = 0; i < 100 && !log.Contains("no leader ghost"); ++i) {
    p.Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(p.Tap(kButton));
  p.Seconds(1.0);
  EXPECT_EQ(p.State(), "Playing");
  EXPECT_EQ(log.Count("daily: no leader ghost"), 1);
  EXPECT_EQ(p.Find("LeaderGhost"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, DailyFlows, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Window" : "Headless"; });

}  // namespace
}  // namespace lbtest
