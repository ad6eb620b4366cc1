// The menus driven by keys alone, the way a desktop player without a mouse drives them: arrows
// move the focus between the buttons on screen, Enter presses the focused one, Escape backs out.
#include "Playthrough.h"

#include "platform/Interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace lbtest {
namespace {

using lb::Key;

// Gives an empty string when nothing has the focus, so flows compare with "" to mean no focus.
// Only the element's own name comes back, not its path, so buttons of the same name in different
// panels look alike here.
std::string Focused(Playthrough& p) {
  const lb::GameObject* f = p.world().interface().FocusedElement();
  return f ? f->name() : "";
}

/// Presses `key` until the button named `name` has the focus, at most `presses` times.
bool FocusBy(Playthrough& p, Key key, const std::string& name, int presses = 6) {
  // The focus is read before each press, so a button that already has it costs no key. With the
  // default of 6, the loop ends at the first match or after the sixth press.
  for (int i = 0; i < presses && Focused(p) != name; ++i) p.Press(key);
  // Compared once more because the last allowed press may be the one that landed on the button.
  return Focused(p) == name;
}

// Lets 0.7 s of game time pass after the key, so that what it opened or closed can be checked
// next. Flows that look at the result at once, such as the state turning to "Playing", call Press
// directly.
void PressAndSettle(Playthrough& p, Key key) {
  p.Press(key);
  p.Seconds(0.7);
}

// `name` becomes the last part of the test's name, so it has to be unique and made of letters,
// digits and underscores. `play` starts from a game that is already launched and has run for a
// second.
struct KeyFlow {
  const char* name;
  std::function<void(Playthrough&)> play;
};

// The table is built on the first call and then shared. The lambdas return nothing, which ASSERT_*
// needs: a failed one leaves its lambda, and as the test body does nothing after `play`, that ends
// the flow.
const std::vector<KeyFlow>& KeyFlows() {
  static const std::vector<KeyFlow> flows = {
      {"ArrowsWalkTheMenuRowAndStopAtItsEnds",
       [](Playthrough& p) {
         // Nothing is focused yet, so this press has to pick a first button. Which one is left
         // open; the walk to LeaderboardBtn starts from there.
         p.Press(Key::Down);
         EXPECT_NE(Focused(p), "") << "the first arrow focused nothing";
         ASSERT_TRUE(FocusBy(p, Key::Down, "LeaderboardBtn"));
         ASSERT_TRUE(FocusBy(p, Key::Left, "SettingsBtn"));
         p.Press(Key::Left);
         // SettingsBtn is the left end of the row, so another Left must neither wrap round to
         // MoreBtn nor clear the focus.
         EXPECT_EQ(Focused(p), "SettingsBtn") << "an arrow with nothing in its direction moved the focus";
         ASSERT_TRUE(FocusBy(p, Key::Right, "MoreBtn"));
         EXPECT_EQ(p.State(), "Prepare") << "moving the focus pressed something";
       }},
      {"AHeldArrowWalksOnAfterAPauseAndStopsWhenLetGo",
       [](Playthrough& p) {
         ASSERT_TRUE(FocusBy(p, Key::Down, "LeaderboardBtn"));
         ASSERT_TRUE(FocusBy(p, Key::Left, "SettingsBtn"));
         // Held for 0.3 s: one step, no repeat yet.
         p.Hold(Key::Right, 9);
         const std::string one = Focused(p);
         EXPECT_NE(one, "SettingsBtn");
         // Back to the left end, so that the longer hold below counts its steps from a known
         // place.
         ASSERT_TRUE(FocusBy(p, Key::Left, "SettingsBtn"));
         // Held for 0.8 s at 30 frames a second: the press, then repeats from 0.4 s every
         // 0.12 s, which walks the whole row to its far end.
         p.Hold(Key::Right, 24);
         // The press and the repeats at 0.4, 0.52, 0.64 and 0.76 s make five steps, which is what
         // it takes from the first to the last of the row's six buttons.
         EXPECT_EQ(Focused(p), "MoreBtn") << "a held arrow did not repeat";
         EXPECT_EQ(p.State(), "Prepare") << "moving the focus pressed something";
         // Let go, time passes: the focus stays where it is.
         p.Seconds(1.0);
         EXPECT_EQ(Focused(p), "MoreBtn");
       }},
      {"EnterOpensSettingsFlipsASwitchAndClosesThePanel",
       [](Playthrough& p) {
         ASSERT_TRUE(FocusBy(p, Key::Down, "LeaderboardBtn"));
         ASSERT_TRUE(FocusBy(p, Key::Left, "SettingsBtn"));
         PressAndSettle(p, Key::Enter);
         ASSERT_TRUE(p.Shown("Canvas/SettingsUI"));
         EXPECT_EQ(Focused(p), "") << "the focus stayed on a button the panel now covers";
         // The panel opened with no focus, so the first arrow has to choose among the panel's
         // buttons, not those of the menu beneath.
         ASSERT_TRUE(FocusBy(p, Key::Up, "SoundOnBtn"));
         PressAndSettle(p, Key::Enter);
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/SoundOffBtn")) << "Enter did not flip the sound switch";
         // With no focus, Enter on this screen starts a run, as a later flow shows, so the state
         // tells whether the button kept the key to itself.
         EXPECT_EQ(p.State(), "Prepare") << "Enter on a focused button also started a run";
         ASSERT_TRUE(FocusBy(p, Key::Right, "CloseBtn"));
         PressAndSettle(p, Key::Space);  // Space presses a focused button as Enter does
         EXPECT_FALSE(p.Shown("Canvas/SettingsUI"));
         EXPECT_EQ(p.State(), "Prepare");
       }},
      {"EnterOnAFocusedButtonPressesOnlyThatButton",
       [](Playthrough& p) {
         ASSERT_TRUE(FocusBy(p, Key::Down, "DailyRewardBtn"));
         PressAndSettle(p, Key::Enter);
         EXPECT_TRUE(p.Shown("Canvas/RewardUI")) << "Enter did not press the daily reward button";
         EXPECT_EQ(p.State(), "Prepare") << "the play area under the menu took the Enter as well";
       }},
      {"EnterStartsARunAndInTheRunArrowsTakeNoFocus",
       [](Playthrough& p) {
         // No arrow came first, so no button is focused and Enter goes to the play area.
         p.Press(Key::Enter);
         ASSERT_EQ(p.State(), "Playing");
         p.Frames(2);
         p.Press(Key::Down);
         EXPECT_EQ(Focused(p), "") << "an arrow in the run focused a button, so Space would no longer jump";
       }},
      {"EscapePausesAndTheKeysResume",
       [](Playthrough& p) {
         p.Press(Key::Enter);
         ASSERT_EQ(p.State(), "Playing");
         p.Seconds(1);
         PressAndSettle(p, Key::Escape);
         ASSERT_EQ(p.OpenPopups(), "PopupPause");
         ASSERT_TRUE(FocusBy(p, Key::Up, "Resume"));
         // Taken before the key, so that UiOps(before) returns just what this press logged and not
         // the taps and keys that led here.
         const std::size_t before = p.EventCount();
         PressAndSettle(p, Key::Enter);
         const auto ops = p.UiOps(before);
         EXPECT_TRUE(std::find(ops.begin(), ops.end(), "Resume") != ops.end());
       }},
      {"AfterTheGameOverArrowsAndEnterRestart",
       [](Playthrough& p) {
         p.Press(Key::Enter);
         // Nothing steers the run after its start; it is left to end by itself, within 240 s of
         // game time.
         ASSERT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240)) << "the run never ended";
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RestartBtn"); }, 3));
         p.Seconds(1);
         // Up is tried only if eight presses of Down did not reach the button, and it goes on from
         // wherever those left the focus.
         ASSERT_TRUE(FocusBy(p, Key::Down, "RestartBtn", 8) || FocusBy(p, Key::Up, "RestartBtn", 8))
             << "the restart button could not be reached, focus on '" << Focused(p) << "'";
         PressAndSettle(p, Key::Enter);
         EXPECT_NE(p.State(), "GameOver");
       }},
      {"ThePadsAStartsARunItsStartPausesAndBInTheRunPausesNothing",
       [](Playthrough& p) {
         p.Press(Key::PadA);
         ASSERT_EQ(p.State(), "Playing") << "A on the start screen started no run";
         p.Seconds(1);
         p.Press(Key::PadB);
         p.Seconds(0.7);
         // Looked at after 0.7 s, the same time the pause popup gets below, so a popup that B
         // opened would be up by now.
         EXPECT_EQ(p.OpenPopups(), "") << "B in a run is a jump, not back";
         PressAndSettle(p, Key::PadStart);
         EXPECT_EQ(p.OpenPopups(), "PopupPause");
         ASSERT_TRUE(FocusBy(p, Key::Down, "Restart"));
         const std::size_t before = p.EventCount();
         PressAndSettle(p, Key::PadA);
         const auto ops = p.UiOps(before);
         // The logged op is "PauseRestart" although the button is named "Restart"; Resume logs its
         // own name.
         EXPECT_TRUE(std::find(ops.begin(), ops.end(), "PauseRestart") != ops.end())
             << "A on the pause popup pressed nothing";
       }},
      {"APointerPressDropsTheFocus",
       [](Playthrough& p) {
         ASSERT_TRUE(FocusBy(p, Key::Down, "LeaderboardBtn"));
         ASSERT_TRUE(p.Tap("Canvas/MenuButtons/SettingsBtn"));
         // Read straight after the tap, before the 0.7 s the settings panel is given to open.
         EXPECT_EQ(Focused(p), "");
         p.Seconds(0.7);
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI"));
       }},
  };
  return flows;
}

class KeyMenus : public ::testing::TestWithParam<KeyFlow> {};

// Builds a Playthrough with default options for each flow, so no flow starts on a screen another
// one left. The second after the launch lets the start screen come up before the first key.
TEST_P(KeyMenus, Flow) {
  Playthrough p;
  p.Launch();
  p.Seconds(1);
  GetParam().play(p);
}

// The flow's name is used as the suffix, which gives tests such as
// Flows/KeyMenus.Flow/EscapePausesAndTheKeysResume.
INSTANTIATE_TEST_SUITE_P(Flows, KeyMenus, ::testing::ValuesIn(KeyFlows()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace lbtest
