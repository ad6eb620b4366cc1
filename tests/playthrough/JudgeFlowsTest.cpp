// Take-offs on the beat in a player's hands: presses on the road's take-off marks show PERFECT
// and the streak in the "+N", a press with no mark near shows OFF BEAT, the game-over panel names
// what ended the run and its best streak, and the settings' sync pad stores the median offset of
// taps along its clicks. The rows run in the screens' table (FlowsTest.cpp), headless and in a
// window.
#include "TakeoffFlows.h"

#include "course/DeathHazard.h"
#include "course/PlayerController.h"
#include "course/RigidPlayerController.h"
#include "course/TakeoffJudge.h"
#include "course/TakeoffMark.h"
#include "game/GameManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

// The helpers' namespace of their own: the play-through files share unity batches.
namespace lbtest::judge {
namespace {

using Marvolt::GameManager;
using Marvolt::RigidPlayerController;
using Marvolt::TakeoffMark;

RigidPlayerController& Runner() {
  return *GameManager::Instance()->playerController->GetComponent<RigidPlayerController>();
}

float Speed() { return GameManager::Instance()->playerSpeed * 1.1f; }

/// The next mark ahead of the player in the lane it runs in, or nullptr.
const TakeoffMark* NextMark() {
  const float z = Runner().transform()->position().z;
  const TakeoffMark* next = nullptr;
  for (const auto& m : TakeoffMark::Live())
    if (m && m->Shown() && m->lane == Runner().lastdir && m->Z() > z && (!next || m->Z() < next->Z())) next = m.Get();
  return next;
}

void StartRun(Playthrough& p) {
  ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
  ASSERT_EQ(p.State(), "Playing") << "a tap on the play area started no run";
}

glm::vec2 Middle(Playthrough& p) { return glm::vec2(p.world().ScreenSize()) * 0.5f; }

/// Waits for the player to reach the next mark of its lane and taps the road there: the press
/// lands on the frame nearest the line, as a player who taps on the beat does.
void TakeOffOnTheNextMark(Playthrough& p) {
  const float step = Speed() / 30.0f;
  const TakeoffMark* mark = nullptr;
  ASSERT_TRUE(p.WaitUntil([&] { return (mark = NextMark()) != nullptr; }, 10)) << "no mark ahead";
  const float at = mark->Z();
  ASSERT_TRUE(p.WaitUntil([&] { return at - Runner().transform()->position().z <= 1.5f * step; }, 10));
  p.TapAt(Middle(p));
}

std::vector<nlohmann::ordered_json> Judged(const Playthrough& p) { return p.events().Named("judge"); }

}  // namespace
}  // namespace lbtest::judge

namespace lbtest {

const std::vector<NamedFlow>& TakeoffFlows() {
  using namespace judge;
  static const std::vector<NamedFlow> flows = {
      {"TakeOffsOnTheMarksShowPerfectAndTheStreakAndANeedlessOneOffBeat",
       [](Playthrough& p) {
         judge::StartRun(p);
         int n = 0;
         auto onTheMark = [&] {
           TakeOffOnTheNextMark(p);
           ++n;
           ASSERT_EQ(Judged(p).size(), std::size_t(n));
           EXPECT_EQ(Judged(p).back()["kind"], "perfect");
           EXPECT_EQ(Judged(p).back()["streak"], n);
           EXPECT_EQ(p.TextOf("Canvas/ScorePop"), "PERFECT\nSTREAK " + std::to_string(n));
           EXPECT_TRUE(p.Shown("Canvas/ScorePop"));
         };
         for (int i = 0; i < 3; ++i) onTheMark();
         // Standing again (a jump lasts a second), with the next mark more than 0.3 s away: a
         // jump for nothing. A mark coming sooner is taken first.
         const TakeoffMark* next = nullptr;
         for (int tries = 0; tries < 4; ++tries) {
           p.Seconds(1.05);
           next = NextMark();
           ASSERT_TRUE(next);
           if (next->Z() - Runner().transform()->position().z > Speed() * 0.3f) break;
           onTheMark();
         }
         ASSERT_GT(next->Z() - Runner().transform()->position().z, Speed() * 0.3f);
         p.TapAt(Middle(p));
         ASSERT_EQ(Judged(p).size(), std::size_t(n + 1));
         EXPECT_EQ(Judged(p).back()["kind"], "none");
         EXPECT_EQ(Judged(p).back()["streak"], 0);
         EXPECT_EQ(p.TextOf("Canvas/ScorePop"), "OFF BEAT");
       }},
      {"TheGameOverPanelNamesWhatEndedTheRunAndItsBestStreak",
       [](Playthrough& p) {
         judge::StartRun(p);
         TakeOffOnTheNextMark(p);
         TakeOffOnTheNextMark(p);
         // Then no more presses: the next hazard ends the run.
         ASSERT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 60));
         ASSERT_TRUE(p.Shown("Canvas/GameOverPanel"));
         const auto died = p.events().Named("died");
         ASSERT_EQ(died.size(), 1u);
         const std::string word = Marvolt::DeathWord(died[0]["cause"], died[0]["hazard"]);
         EXPECT_TRUE(word == "SPIKED" || word == "FELL" || word == "HELD BACK") << word;
         EXPECT_EQ(p.TextOf("Canvas/GameOverPanel/Cause"), word);
         EXPECT_EQ(p.TextOf("Canvas/GameOverPanel/BestStreak"), "BEST STREAK 2");
         EXPECT_EQ(died[0]["streak"], 0) << "the hazard passed untouched is a miss before it kills";
       }},
      {"TheSyncPadStoresTheMedianOffsetOfTapsAlongItsClicks",
       [](Playthrough& p) {
         ASSERT_TRUE(p.Tap("Canvas/MenuButtons/SettingsBtn"));
         p.Seconds(0.6);
         ASSERT_TRUE(p.Shown("Canvas/SettingsUI/Panel/SyncBtn"));
         EXPECT_EQ(p.TextOf("Canvas/SettingsUI/Panel/SyncBtn/Label"), "0 MS");
         const std::size_t mark = p.EventCount();
         // The press that starts it comes a beat (15 frames) before the first click; each tap
         // two frames (67 ms) after its click.
         ASSERT_TRUE(p.Tap("Canvas/SettingsUI/Panel/SyncBtn"));
         EXPECT_EQ(p.TextOf("Canvas/SettingsUI/Panel/SyncBtn/Label"), "TAP 0/8");
         for (int k = 0; k < 8; ++k) {
           p.Frames(k == 0 ? 15 : 13);
           ASSERT_TRUE(p.Tap("Canvas/SettingsUI/Panel/SyncBtn"));
         }
         EXPECT_EQ(p.TextOf("Canvas/SettingsUI/Panel/SyncBtn/Label"), "TAP 8/8");
         p.Seconds(0.5);
         EXPECT_EQ(p.prefs().GetInt("AudioOffsetMs", 0), 67);
         EXPECT_EQ(p.TextOf("Canvas/SettingsUI/Panel/SyncBtn/Label"), "+67 MS");
         const auto ops = p.UiOps(mark);
         EXPECT_NE(std::find(ops.begin(), ops.end(), "AudioCalibrated"), ops.end());
         ASSERT_TRUE(p.Tap("Canvas/SettingsUI/Panel/CloseBtn"));
       }},
  };
  return flows;
}

}  // namespace lbtest
