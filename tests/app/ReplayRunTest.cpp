// Whole runs recorded by the game program and played again with --replay: at 30, 60 and 144
// frames a second and with a 0.2 s hitch (the headless stand-in for a window's uneven clock),
// the replay reaches the recording's score, deaths and coins, and its events match.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ReplayFile.h"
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

// A page's device takes no sound until the player's first tap (the browser holds it back), then
// pulls of 1024 frames on its own clock: the course follows the music where the device has
// played it to, so a replay must play the sound as its device took it, the same each time.
TEST(ReplayRunSound, APageLikeSoundTimelineIsPlayedAsRecorded) {
  lb::test::TempDir dir;
  ASSERT_EQ(
      Game("--headless --autoplay-skill novice --seed 6 --seconds 30 --fps 60 --data-dir " + (dir / "data").string())
          .code,
      0);
  std::filesystem::path newest;
  for (const auto& e : std::filesystem::directory_iterator(dir / "data" / "replays"))
    if (e.path().filename().string().rfind("last-", 0) == 0 && e.path() > newest) newest = e.path();
  ASSERT_FALSE(newest.empty());
  std::ifstream in(newest, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  lb::app::Replay replay;
  std::string error;
  ASSERT_TRUE(lb::app::DecodeReplay(bytes, replay, error)) << error;
  bool tapped = false;
  double sound = 0.0;
  for (lb::app::ReplayFrame& f : replay.frames) {
    tapped = tapped || (f.pointerBits & 1) || f.keysDown;
    f.audio = 0;
    if (!tapped) continue;
    for (sound += f.dt * 48000.0; sound >= 1024.0; sound -= 1024.0) f.audio += 1024;
  }
  const auto digest = [&](const lb::app::Replay& r, const char* name) {
    const std::filesystem::path file = dir / name;
    std::ofstream(file, std::ios::binary) << lb::app::EncodeReplay(r);
    const GameResult play = Game("--headless --replay " + file.string());
    std::smatch m;
    EXPECT_TRUE(std::regex_search(play.out, m, std::regex("digest ([0-9a-f]{16})"))) << play.out;
    return m.size() > 1 ? m[1].str() : std::string();
  };
  const std::string asRecorded = digest(replay, "page.lbr");
  ASSERT_FALSE(asRecorded.empty());
  EXPECT_EQ(digest(replay, "page-again.lbr"), asRecorded);
  // The music held back until the tap lays another course than the music in step with the frames.
  lb::app::Replay original;
  ASSERT_TRUE(lb::app::DecodeReplay(bytes, original, error)) << error;
  EXPECT_NE(digest(original, "clock.lbr"), asRecorded);
}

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
