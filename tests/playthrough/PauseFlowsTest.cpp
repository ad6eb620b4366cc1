// The pause in a player's hands, at its edges: the resume countdown second by second, a pause
// asked for while it counts, the pause taken the moment the window loses its focus, the back key
// in the second between a death and the game-over screen, and a long pause that the run's clock
// (and so its difficulty) does not count. Each flow runs headless and in a window.
#include "Playthrough.h"

#include "course/DifficultyCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// A namespace of its own: the play-through files share unity batches.
namespace lbtest::pause {
namespace {

using lb::Key;

void StartRun(Playthrough& p) {
  ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
  ASSERT_EQ(p.State(), "Playing") << "a tap on the play area started no run";
  p.Frames(3);
}

/// Escape in a run, and the pause popup's opening played out.
void PauseWithEscape(Playthrough& p) {
  p.Press(Key::Escape);
  p.Seconds(0.7);
  ASSERT_EQ(p.OpenPopups(), "PopupPause");
}

long Count(const std::vector<std::string>& ops, const std::string& op) {
  return std::count(ops.begin(), ops.end(), op);
}

/// The index of the first event named `name` at or after `since` that `match` takes; the count when none.
std::size_t FirstEvent(const Playthrough& p, std::size_t since, const std::string& name,
                       const std::function<bool(const nlohmann::json&)>& match) {
  const auto& lines = p.events().lines;
  for (std::size_t i = since; i < lines.size(); ++i)
    if (lines[i]["event"] == name && match(lines[i])) return i;
  return lines.size();
}

float RunClock(Playthrough& p) {
  const auto* curve = p.world().FindObjectOfType<Marvolt::DifficultyCurve>();
  return curve ? curve->RunTime() : -1.0f;
}

struct PauseFlow {
  const char* name;
  std::function<void(Playthrough&)> play;
};

const std::vector<PauseFlow>& PauseFlows() {
  static const std::vector<PauseFlow> flows = {
      {"TheCountdownShowsThreeTwoOneAndTimeRunsOnlyAfterTheOne",
       [](Playthrough& p) {
         StartRun(p);
         PauseWithEscape(p);
         ASSERT_TRUE(p.Tap("Popups/PopupPause/Panel/Resume"));
         // Seconds of real time since the resume, each well inside its second of the count.
         struct Moment {
           double at;
           const char* caption;  // nullptr: the countdown is gone
           float timeScale;
         };
         const Moment moments[] = {{0.0, "3", 0.0f}, {1.3, "2", 0.0f}, {2.3, "1", 0.0f}, {3.3, nullptr, 1.0f}};
         double now = 0.0;
         for (const Moment& m : moments) {
           SCOPED_TRACE(m.at);
           p.Seconds(m.at - now);
           now = m.at;
           EXPECT_EQ(p.Shown("Canvas/Countdown"), m.caption != nullptr);
           if (m.caption) {
             EXPECT_EQ(p.TextOf("Canvas/Countdown"), m.caption);
           }
           EXPECT_EQ(p.world().time().timeScale, m.timeScale);
         }
         EXPECT_TRUE(p.Shown("Canvas/PauseBtn"));
       }},
      {"APauseAskedForDuringTheCountdownPausesAgain",
       [](Playthrough& p) {
         StartRun(p);
         for (const char* way : {"escape", "focus"}) {
           SCOPED_TRACE(way);
           PauseWithEscape(p);
           ASSERT_TRUE(p.Tap("Popups/PopupPause/Panel/Resume"));
           p.Seconds(1.3);
           ASSERT_TRUE(p.Shown("Canvas/Countdown"));
           const std::size_t mark = p.EventCount();
           if (std::string(way) == "escape") {
             p.Press(Key::Escape);
           } else {
             p.LoseFocus();
             p.RegainFocus();
           }
           p.Seconds(0.7);
           EXPECT_EQ(Count(p.UiOps(mark), "Pause"), 1);
           EXPECT_EQ(p.OpenPopups(), "PopupPause") << "the pause was not taken during the countdown";
           EXPECT_FALSE(p.Shown("Canvas/Countdown"));
           // The stopped count does not run on under the popup and start the game behind it.
           p.Seconds(3.0);
           EXPECT_EQ(p.world().time().timeScale, 0.0f);
           EXPECT_EQ(p.OpenPopups(), "PopupPause");
           EXPECT_EQ(p.State(), "Playing");
           // Out again for the next way, through a whole count.
           ASSERT_TRUE(p.Tap("Popups/PopupPause/Panel/Resume"));
           p.Seconds(3.5);
           ASSERT_EQ(p.world().time().timeScale, 1.0f);
         }
       }},
      {"LosingTheFocusPausesTheMomentItGoes",
       [](Playthrough& p) {
         StartRun(p);
         const std::size_t mark = p.EventCount();
         p.LoseFocus();
         p.Frames(3);
         // In the event file: the game's pause before the window comes back, and only one.
         const std::size_t back = FirstEvent(p, mark, "pause",
                                             [](const nlohmann::json& e) { return e.value("paused", true) == false; });
         ASSERT_EQ(back, p.EventCount()) << "the window came back on its own";
         EXPECT_EQ(Count(p.UiOps(mark), "Pause"), 1) << "no pause while the window was away";
         EXPECT_EQ(p.world().time().timeScale, 0.0f);
         p.RegainFocus();
         p.Seconds(0.7);
         EXPECT_EQ(Count(p.UiOps(mark), "Pause"), 1) << "coming back paused a second time";
         EXPECT_EQ(p.OpenPopups(), "PopupPause");
         // Away and back while already paused: the popup stays, nothing more is logged.
         const std::size_t again = p.EventCount();
         p.LoseFocus();
         p.RegainFocus();
         p.Frames(2);
         EXPECT_EQ(Count(p.UiOps(again), "Pause"), 0);
         EXPECT_EQ(p.OpenPopups(), "PopupPause");
       }},
      {"EscapeBetweenTheDeathAndTheGameOverScreenDoesNotRestart",
       [](Playthrough& p) {
         StartRun(p);
         ASSERT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240)) << "the run never ended";
         // Every few frames of that second, the back key: the player stays on the game over.
         int presses = 0;
         for (int i = 0; i < 60 && !p.Shown("Canvas/RestartBtn"); ++i, ++presses) {
           p.Press(Key::Escape);
           ASSERT_EQ(p.State(), "GameOver") << "Escape " << i << " presses into the game over restarted";
           p.Frames(2);
         }
         EXPECT_GT(presses, 3) << "the game-over screen came with the death";
         ASSERT_TRUE(p.Shown("Canvas/RestartBtn")) << "no game-over screen";
         EXPECT_TRUE(p.Shown("Canvas/GameOverPanel"));
         // Once it is up, the back key is its restart button.
         p.Press(Key::Escape);
         EXPECT_EQ(p.State(), "Prepare");
       }},
      {"ALongPauseIsNotCountedByTheRunsClock",
       [](Playthrough& p) {
         StartRun(p);
         p.Seconds(1.0);
         const float played = RunClock(p);
         EXPECT_GT(played, 0.9f) << "the run's clock does not run while the run plays";
         const std::size_t mark = p.EventCount();
         // Longer than the first tier lasts.
         PauseWithEscape(p);
         p.Seconds(30.0);
         ASSERT_TRUE(p.Tap("Popups/PopupPause/Panel/Resume"));
         p.Seconds(2.8);
         ASSERT_EQ(p.world().time().timeScale, 0.0f) << "the countdown ended early";
         EXPECT_NEAR(RunClock(p), played, 0.1f) << "the pause and its countdown were counted as play";
         p.Seconds(0.7);
         ASSERT_EQ(p.world().time().timeScale, 1.0f);
         EXPECT_LT(RunClock(p), played + 0.6f);
         EXPECT_EQ(FirstEvent(p, mark, "tier", [](const nlohmann::json&) { return true; }), p.EventCount())
             << "back from the pause the run moved to a harder tier";
       }},
  };
  return flows;
}

struct Case {
  std::size_t flow;
  bool window;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << PauseFlows()[c.flow].name << (c.window ? " in the window" : "");
}

class PauseEdges : public ::testing::TestWithParam<Case> {};

TEST_P(PauseEdges, Play) {
  PlayOptions o;
  o.window = GetParam().window;
  Playthrough p(o);
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  PauseFlows()[GetParam().flow].play(p);
}

std::vector<Case> AllCases() {
  std::vector<Case> out;
  for (bool window : {false, true})
    for (std::size_t i = 0; i < PauseFlows().size(); ++i) out.push_back({i, window});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Screens, PauseEdges, ::testing::ValuesIn(AllCases()), [](const auto& test) {
  return std::string(test.param.window ? "Window_" : "Headless_") + PauseFlows()[test.param.flow].name;
});

}  // namespace
}  // namespace lbtest::pause
