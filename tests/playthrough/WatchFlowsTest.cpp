// Watching runs as a player does: WATCH on the game-over panel plays the run just ended back
// (to the same score, back on the panel), the speed toggle, Escape and X; and a ranking row's
// watch control, against a lanebeat-server this test starts on loopback, downloads a checked
// run and plays it. Each flow runs headless and in a window.
#include "Playthrough.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

#include "app/Autoplay.h"
#include "app/ReplayFile.h"
#include "app/WatchTheater.h"
#include "leaderboard/LeaderboardManagerCS.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace lbtest {
namespace {

const std::string kPanel = "Canvas/GameOverPanel/";

class WatchFlows : public ::testing::TestWithParam<bool> {
protected:
  PlayOptions Options() const {
    PlayOptions o;
    o.window = GetParam();
    o.watch = true;
    return o;
  }
};

/// Plays one run to its game over, the built-in casual player jumping for ten seconds at most;
/// the score it ended with.
int PlayOneRun(Playthrough& p) {
  EXPECT_TRUE(p.Tap("Canvas/PlayBtn"));
  lb::app::Autoplay player(p.world(), nullptr, *lb::app::FindAutoplaySkill("casual"), 5);
  for (int i = 0; i < 300 && p.State() == "Playing"; ++i) p.Drive(player, 1);
  p.Frames(1);
  EXPECT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240)) << "the run never ended";
  EXPECT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RestartBtn"); }, 2));
  return std::stoi(p.TextOf(kPanel + "GameOverScore"));
}

/// Launches the game and plays one run to its game over, its score in `score`; skips the test
/// where the window cannot be had (the caller checks IsSkipped).
void LaunchAndPlay(Playthrough& p, int* score = nullptr) {
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  const int s = PlayOneRun(p);
  if (score) *score = s;
}

/// The `watch` events of one phase.
std::vector<nlohmann::ordered_json> WatchEvents(const Playthrough& p, const std::string& phase) {
  std::vector<nlohmann::ordered_json> out;
  for (const auto& e : p.events().Named("watch"))
    if (e.value("phase", "") == phase) out.push_back(e);
  return out;
}

/// Runs viewer frames until the watched run shows; false when it never did.
bool UntilShowing(Playthrough& p) {
  return p.WaitUntil([&] { return p.theater()->showing(); }, 30);
}

void TapButton(Playthrough& p, const std::string& name) {
  const auto rect = p.theater()->ButtonRect(name);
  ASSERT_TRUE(rect) << "no " << name << " on the watched run";
  p.TapAt(rect->Center());
}

TEST_P(WatchFlows, WatchPlaysTheRunJustEndedToItsScoreAndComesBackToThePanel) {
  Playthrough p(Options());
  int score = 0;
  LaunchAndPlay(p, &score);
  if (IsSkipped()) return;
  // What the player's game keeps of its runs: none of it may move while a run is watched.
  const std::vector<std::string> kept = {"HIGHSCORE",       "KORVA_COINS",    "GAMEOVER_COUNT",
                                         "GameOverCounter", "SubmittedScore", "BestScore"};
  std::vector<int> before;
  for (const std::string& k : kept) before.push_back(p.prefs().GetInt(k, -1));
  const std::string replay = p.lastRunReplay();
  ASSERT_FALSE(replay.empty()) << "the run's replay was not kept";
  const std::size_t since = p.EventCount();

  ASSERT_TRUE(p.Tap(kPanel + "WatchBtn"));
  ASSERT_TRUE(p.theater()->Watching());
  ASSERT_TRUE(UntilShowing(p));
  // The player's taps do not steer the watched runner: a tap in the middle is the viewer's own.
  p.TapAt({270.0f, 600.0f});
  p.Frames(20);
  if (const char* shot = std::getenv("LB_WATCH_SHOT"); shot && *shot) p.Screenshot(shot);
  ASSERT_TRUE(p.WaitUntil([&] { return !p.theater()->Watching(); }, 120)) << "the watched run never ended";

  const auto starts = WatchEvents(p, "start");
  const auto ends = WatchEvents(p, "end");
  ASSERT_EQ(starts.size(), 1u);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(starts[0].value("score", -1), score);
  EXPECT_EQ(starts[0].value("from", ""), "gameover");
  EXPECT_EQ(ends[0].value("score", -1), score) << "the watched run did not reach the run's score";
  EXPECT_TRUE(ends[0].value("complete", false));
  // Back where the player was, with nothing of the watched run in the player's game.
  EXPECT_EQ(p.State(), "GameOver");
  EXPECT_TRUE(p.Shown(kPanel + "WatchBtn"));
  EXPECT_EQ(p.TextOf(kPanel + "GameOverScore"), std::to_string(score));
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(p.prefs().GetInt(kept[i], -1), before[i]) << kept[i];
  EXPECT_EQ(p.lastRunReplay(), replay);
  for (std::size_t i = since; i < p.events().lines.size(); ++i) {
    const std::string name = p.events().lines[i].value("event", "");
    EXPECT_TRUE(name != "state" && name != "score" && name != "coin" && name != "died" && name != "http")
        << "the watched run reached the player's game: " << p.events().lines[i].dump();
  }

  // The player's game goes on as before: restart and a new run start.
  ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
  ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
  EXPECT_TRUE(p.WaitUntil([&] { return p.State() == "Playing"; }, 5));
}

/// How many viewer frames a watch of the run just ended takes, switched to 2x first when `fast`.
int FramesToWatch(Playthrough& p, bool fast) {
  EXPECT_TRUE(p.Tap(kPanel + "WatchBtn"));
  EXPECT_TRUE(UntilShowing(p));
  if (fast) {
    TapButton(p, "SpeedBtn");
    EXPECT_EQ(p.theater()->speed(), 2);
  }
  int frames = 0;
  while (p.theater()->Watching() && frames < 30 * 240) {
    p.Frames(1);
    ++frames;
  }
  return frames;
}

TEST_P(WatchFlows, TheSpeedButtonPlaysTheRunAtTwiceTheSpeed) {
  Playthrough p(Options());
  // The second run of the session: the recorded part before it is passed over unseen.
  LaunchAndPlay(p);
  if (IsSkipped()) return;
  ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
  const int score = PlayOneRun(p);
  const int normal = FramesToWatch(p, false);
  const int fast = FramesToWatch(p, true);
  const auto ends = WatchEvents(p, "end");
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[1].value("score", -1), score) << "at 2x the run reached another score";
  // The end holds a second at either speed; the run itself takes half the frames.
  const int hold = 30;
  EXPECT_NEAR(double(fast - hold), double(normal - hold) / 2.0, 3.0) << normal << " frames at 1x, " << fast << " at 2x";
  ASSERT_EQ(WatchEvents(p, "speed").size(), 1u);
  EXPECT_EQ(WatchEvents(p, "speed")[0].value("speed", 0), 2);
}

struct LeaveCase {
  const char* name;
  bool escape;  ///< Escape; otherwise the X button
};

TEST_P(WatchFlows, EscapeAndTheCloseButtonLeaveTheRunForThePanel) {
  for (const LeaveCase c : {LeaveCase{"Escape", true}, LeaveCase{"X", false}}) {
    SCOPED_TRACE(c.name);
    Playthrough p(Options());
    LaunchAndPlay(p);
    if (IsSkipped()) return;
    ASSERT_TRUE(p.Tap(kPanel + "WatchBtn"));
    ASSERT_TRUE(UntilShowing(p));
    p.Frames(5);
    if (c.escape) p.Press(lb::Key::Escape);
    else TapButton(p, "CloseBtn");
    EXPECT_FALSE(p.theater()->Watching());
    const auto ends = WatchEvents(p, "end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].value("complete", true));
    p.Frames(2);
    EXPECT_EQ(p.State(), "GameOver");
    EXPECT_TRUE(p.Shown(kPanel + "WatchBtn"));
    EXPECT_TRUE(p.Shown("Canvas/RestartBtn")) << "the leaving press or key reached the player's game";
  }
}

struct RefusedCase {
  const char* name;
  std::function<std::string(const std::string&)> forge;  ///< from the run's own replay file
  const char* says;                                      ///< what the one line on screen begins with
};

TEST_P(WatchFlows, ARunThisGameCannotPlaySaysSoInOneLineAndNothingPlays) {
  const auto reencoded = [](const std::string& bytes, const std::function<void(lb::app::Replay&)>& change) {
    lb::app::Replay r;
    std::string error;
    EXPECT_TRUE(lb::app::DecodeReplay(bytes, r, error)) << error;
    change(r);
    return lb::app::EncodeReplay(r);
  };
  const RefusedCase cases[] = {
      {"OtherVersion",
       [&](const std::string& b) { return reencoded(b, [](lb::app::Replay& r) { r.gameVersion = "0.0.9"; }); },
       "This run was recorded by game version 0.0.9"},
      {"UnknownSong",
       [&](const std::string& b) { return reencoded(b, [](lb::app::Replay& r) { r.song = "builtin:99"; }); },
       "This run is on a song this game does not have"},
      {"Damaged", [](const std::string& b) { return b.substr(0, b.size() / 2); }, "This run cannot be played"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Playthrough p(Options());
    LaunchAndPlay(p);
    if (IsSkipped()) return;
    const std::string forged = c.forge(p.lastRunReplay());
    Marvolt::LeaderboardManagerCS::latestRunReplay = [forged] { return forged; };
    ASSERT_TRUE(p.Tap(kPanel + "WatchBtn"));
    EXPECT_FALSE(p.theater()->Watching());
    const auto refused = WatchEvents(p, "refused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].value("reason", "").rfind(c.says, 0), 0u) << refused[0].dump();
    EXPECT_TRUE(p.Shown("NativeDialogs/Toast"));
    EXPECT_EQ(p.TextOf("NativeDialogs/Toast/Text"), refused[0].value("reason", ""));
    EXPECT_TRUE(WatchEvents(p, "start").empty());
    EXPECT_EQ(p.State(), "GameOver");
  }
}

/// Runs frames (with real time between them, for the network) until `done`; false after `seconds`.
bool UntilReal(Playthrough& p, const std::function<bool()>& done, double seconds) {
  for (int i = 0; i < int(seconds * 50); ++i) {
    if (done()) return true;
    p.Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

TEST_P(WatchFlows, ARankingRowsWatchDownloadsTheCheckedRunAndPlaysIt) {
  lb::test::TempDir serverDir;
  lb::test::ServerProcess server(LB_SERVER_BINARY, (serverDir.Path() / "ranks.sqlite3").string());
  ASSERT_GT(server.port(), 0) << "the server did not start";
  PlayOptions o = Options();
  o.ints = {{"AcceptedPrivacy", 1}};
  o.strings = {{"PlayerName", "Player42"}};
  o.settings = {{"leaderboard", {{"baseUrl", "http://127.0.0.1:" + std::to_string(server.port())}}}};
  Playthrough p(o);
  int score = 0;
  LaunchAndPlay(p, &score);
  if (IsSkipped()) return;
  // The game uploads the run's replay beside its score; the server checks it and ranks it.
  const auto uploaded = [&] {
    for (const auto& e : p.events().Named("http"))
      if (e.value("method", "") == "POST" && e.value("status", 0) == 200) return true;
    return false;
  };
  ASSERT_TRUE(UntilReal(p, uploaded, 30)) << "the run was never uploaded and checked";

  ASSERT_TRUE(p.Tap("Canvas/MenuButtons/LeaderboardBtn"));
  const std::string panel = "PopupRanking/Screen/Panel/";
  ASSERT_TRUE(UntilReal(
      p, [&] { return p.Shown(panel + "List"); }, 20))
      << "the rows never came";
  std::string row;
  for (int i = 0; i < 10 && row.empty(); ++i) {
    const std::string r = panel + "List/Content/Row" + std::to_string(i);
    if (p.Shown(r + "/WatchBtn")) row = r;
  }
  ASSERT_FALSE(row.empty()) << "no row offers its run";
  EXPECT_EQ(p.TextOf(row + "/Score"), std::to_string(score));

  ASSERT_TRUE(p.Tap(row + "/WatchBtn"));
  ASSERT_TRUE(UntilReal(
      p, [&] { return p.theater()->Watching(); }, 20))
      << "the run never downloaded";
  ASSERT_EQ(WatchEvents(p, "download").size(), 1u);
  ASSERT_TRUE(p.WaitUntil([&] { return !p.theater()->Watching(); }, 120)) << "the watched run never ended";
  const auto ends = WatchEvents(p, "end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].value("from", ""), "ranking");
  EXPECT_EQ(ends[0].value("score", -1), score);
  EXPECT_TRUE(ends[0].value("complete", false));
  // Back on the ranking screen, which still answers its close button.
  EXPECT_TRUE(p.Shown(panel + "List"));
  ASSERT_TRUE(p.Tap(panel + "CloseBtn"));
  p.Frames(2);
  EXPECT_EQ(p.Find("PopupRanking"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, WatchFlows, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Window" : "Headless"; });

}  // namespace
}  // namespace lbtest
