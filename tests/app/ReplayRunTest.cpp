// Whole runs recorded by the game program and played again with --replay: at 30, 60 and 144
// frames a second and with a 0.2 s hitch (the headless stand-in for a window's uneven clock),
// the replay reaches the recording's score, deaths and coins, and its events match.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ReplayFolder.h"
#include "app/ReplayPlay.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include <sys/wait.h>

namespace replay_run_test {

using GameResult = lb::test::ProgramResult;

/// `stderrTo` "&1" mixes the log into the output.
GameResult Game(const std::string& args, const std::string& stderrTo = "/dev/null") {
  return lb::test::RunProgram(LB_GAME_BINARY, args, stderrTo);
}

/// What an event file says of its session: the last run's score, the deaths and the coins.
struct Tally {
  int score = 0, deaths = 0, coins = 0;
  bool operator==(const Tally&) const = default;
};
Tally TallyOf(const std::filesystem::path& events) {
  Tally t;
  std::ifstream in(events);
  std::string line;
  while (std::getline(in, line)) {
    const auto j = nlohmann::json::parse(line);
    const std::string e = j["event"];
    if (e == "state" && j["new"] == "Playing" && j["old"] == "Prepare") t.score = 0;
    if (e == "score") t.score = j["score"];
    t.deaths += e == "died";
    t.coins += e == "coin";
  }
  return t;
}

struct Case {
  const char* name;
  int fps;
  const char* frameTimes;  ///< --frame-times lines, empty for none
};

class ReplayRun : public ::testing::TestWithParam<Case> {};

TEST_P(ReplayRun, PlaysAgainToTheSameScoreDeathsAndCoins) {
  const Case c = GetParam();
  lb::test::TempDir dir;
  std::string extra;
  if (*c.frameTimes) {
    std::ofstream(dir / "times.txt") << c.frameTimes;
    extra = " --frame-times " + (dir / "times.txt").string();
  }
  const GameResult rec = Game("--headless --autoplay-skill novice --seed 6 --seconds 60 --fps " +
                              std::to_string(c.fps) + " --data-dir " + (dir / "data").string() + " --events " +
                              (dir / "rec.jsonl").string() + extra);
  ASSERT_EQ(rec.code, 0) << rec.out;
  const Tally recorded = TallyOf(dir / "rec.jsonl");
  ASSERT_GT(recorded.deaths, 0) << "the run should end at least once";
  // The newest replay is the whole session (a run still going at the end is kept as well).
  std::filesystem::path newest;
  for (const auto& e : std::filesystem::directory_iterator(dir / "data" / "replays"))
    if (e.path().filename().string().rfind("last-", 0) == 0 && e.path() > newest) newest = e.path();
  ASSERT_FALSE(newest.empty());
  const GameResult play = Game("--headless --replay " + newest.string() + " --events " + (dir / "play.jsonl").string());
  ASSERT_EQ(play.code, 0) << play.out;
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(play.out, m, std::regex("replay: score (\\d+), length ([0-9.]+) s, digest ([0-9a-f]{16})")))
      << play.out;
  const Tally replayed = TallyOf(dir / "play.jsonl");
  EXPECT_EQ(replayed, recorded);
  EXPECT_EQ(std::stoi(m[1]), recorded.score);
  // Played again, it is the same: the digest does not depend on the run that made the file.
  EXPECT_EQ(Game("--headless --replay " + newest.string()).out, play.out);
}

INSTANTIATE_TEST_SUITE_P(Rates, ReplayRun,
                         ::testing::Values(Case{"fps30", 30, ""}, Case{"fps60", 60, ""}, Case{"fps144", 144, ""},
                                           Case{"hitch", 60, "300 0.2\n"}),
                         [](const auto& p) { return std::string(p.param.name); });

// One process plays replays one after another (a watched run in the game, tests): each starts
// from the class-wide state a new process has, so the courses it lays are its own again.
TEST(ReplayRunInProcess, TwoPlaysOfOneReplayReachTheSameInTheSameProcess) {
  lb::test::TempDir dir;
  const GameResult rec = Game("--headless --autoplay-skill novice --seed 4 --seconds 30 --data-dir " +
                              (dir / "data").string());
  ASSERT_EQ(rec.code, 0) << rec.out;
  lb::app::Replay replay;
  std::string error;
  ASSERT_TRUE(lb::app::ReadReplayFile(dir / "data" / "replays" / "last-000001.lbr", replay, error)) << error;
  const lb::app::ReplayResult first = lb::app::PlayReplay(replay);
  const lb::app::ReplayResult second = lb::app::PlayReplay(replay);
  EXPECT_EQ(first.reached, replay.claim);
  EXPECT_EQ(second.reached, replay.claim) << "the second play laid other courses";
}

TEST(ReplayRunRefusal, AFileThatIsNoReplayIsOneLineAndExitOne) {
  lb::test::TempDir dir;
  std::ofstream(dir / "x.lbr") << "not a replay";
  const GameResult r = Game("--headless --replay " + (dir / "x.lbr").string(), "&1");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("not a replay"), std::string::npos) << r.out;
  EXPECT_EQ(Game("--replay " + (dir / "x.lbr").string()).code, 2) << "--replay without --headless";
}

}  // namespace replay_run_test
