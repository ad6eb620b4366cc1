// The screen manager: arrangement tables, the game-over cadence, the daily-reward caption and
// rounding, the premium switch and the switch looks, on a small scene of plain elements.
#include "support/GameFixture.h"

#include "audio/SoundManager.h"
#include "economy/DailyRewardController.h"
#include "economy/ScoreManager.h"
#include "ui/UIManager.h"

#include <map>

namespace lbtest {
namespace {

using Marvolt::UIManager;

// The order matters twice: Shown lists names in this order, so the expected strings depend on it,
// and Build adds the score's Text by its index, 2. Inserting a name before "Score" would give the
// Text to the wrong element.
constexpr const char* kElements[] = {"Header",    "Title",   "Score",       "NewBest", "Play",     "Restart",
                                     "Menu",      "Daily",   "Leaderboard", "Share",   "Settings", "GameOver",
                                     "Selection", "SoundOn", "SoundOff",    "MusicOn", "MusicOff"};

// Loads a small scene in which nearly every element the screen manager switches is a plain named
// child of "UI". Tests call Build themselves, because the premium switch has to be chosen before
// the scene loads. Visibility is then compared as one string, so an element that is wrongly left
// on shows up as well as one that is missing.
class UIManagerTest : public GameFixture {
protected:
  void Build(bool premium = true) {
    nlohmann::json children = nlohmann::json::array();
    for (const char* e : kElements) children.push_back({{"name", e}});
    children[2]["components"] = {{{"type", "Text"}}};  // Score
    // These text-only children are not in kElements, so they never appear in the strings that
    // Shown returns.
    children.push_back({{"name", "BestText"}, {"components", {{{"type", "Text"}}}}});
    children.push_back({{"name", "CoinText"}, {"components", {{{"type", "Text"}}}}});
    children.push_back({{"name", "OverScore"}, {"components", {{{"type", "Text"}}}}});
    children.push_back({{"name", "OverBest"}, {"components", {{{"type", "Text"}}}}});
    children.push_back({{"name", "DailyText"}, {"components", {{{"type", "Text"}}}}});
    // Turns an element's name into a reference by its path under "UI". The root object that is
    // also called "Daily" therefore cannot be confused with the reward button.
    auto ref = [](const std::string& name) { return nlohmann::json{{"ref", "UI/" + name}}; };
    nlohmann::json ui = {{"type", "UIManager"},
                         {"mainCanvas", {{"ref", "UI"}}},
                         {"header", ref("Header")},
                         {"title", ref("Title")},
                         {"score", ref("Score")},
                         {"bestScore", ref("BestText")},
                         {"coinText", ref("CoinText")},
                         {"gameover_score", ref("OverScore")},
                         {"gameover_bestScore", ref("OverBest")},
                         {"newBestScore", ref("NewBest")},
                         {"playBtn", ref("Play")},
                         {"restartBtn", ref("Restart")},
                         {"menuButtons", ref("Menu")},
                         {"dailyRewardBtn", ref("Daily")},
                         {"dailyRewardBtnText", ref("DailyText")},
                         {"leaderboardBtn", ref("Leaderboard")},
                         {"shareBtn", ref("Share")},
                         {"settingsUI", ref("Settings")},
                         {"GameoverUI", ref("GameOver")},
                         {"characterSelectionUI", ref("Selection")},
                         {"soundOnBtn", ref("SoundOn")},
                         {"soundOffBtn", ref("SoundOff")},
                         {"musicOnBtn", ref("MusicOn")},
                         {"musicOffBtn", ref("MusicOff")}};
    nlohmann::json scene = {
        {"objects",
         {{{"name", "ScoreManager"}, {"components", {{{"type", "ScoreManager"}}}}},
          {{"name", "Daily"}, {"components", {{{"type", "DailyRewardController"}}}}},
          {{"name", "Premium"},
           {"components", {{{"type", "PremiumFeaturesManager"}, {"enablePremiumFeatures", premium}}}}},
          {{"name", "UI"}, {"components", {ui}}, {"children", children}}}}};
    ASSERT_TRUE(world->LoadSceneData("Screens", scene));
    // The first frame applies the opening arrangement, so tests begin with the start screen
    // already set.
    Frame();
  }
  /// An element by name, hidden or not.
  lb::GameObject* Element(const std::string& name) {
    // Searches below "UI" rather than the whole world, and returns null for an unknown name.
    lb::Transform* t = world->Find("UI")->transform()->Find(name);
    return t ? t->gameObject() : nullptr;
  }
  // Reads the element's own switch, not its parents'. An unknown name also counts as hidden, so a
  // misspelled one would satisfy a check that something is not visible.
  bool Visible(const std::string& name) {
    lb::GameObject* o = Element(name);
    return o && o->activeSelf();
  }
  // Needs an existing element with a Text component; neither is checked.
  const std::string& TextOf(const std::string& name) { return Element(name)->GetComponent<lb::Text>()->text; }
  /// The elements shown, in kElements order, as one string ("Header Title ...").
  std::string Shown() {
    std::string s;
    for (const char* e : kElements)
      if (Visible(e)) s += std::string(s.empty() ? "" : " ") + e;
    return s;
  }
  UIManager& ui() { return *UIManager::Instance(); }
};

TEST_F(UIManagerTest, ArrangementsSetExactlyTheirElements) {
  Build();
  // First frame: base arrangement, then the start arrangement with the reward button (no game yet).
  EXPECT_EQ(Shown(), "Header Title Play Menu Daily Leaderboard GameOver Selection SoundOn SoundOff MusicOn MusicOff");
  struct Case {
    void (UIManager::*op)();
    const char* shown;
  };
  // The cases run one after another in the same world, so each arrangement must also undo what the
  // previous one left. "Share", for example, is shown by Reset and must be hidden again by
  // ShowStartUI. The game-over panel and the four switch buttons stay on throughout, as none of
  // these arrangements hides them.
  const Case cases[] = {
      {&UIManager::ShowGameUI, "Header Score Leaderboard GameOver SoundOn SoundOff MusicOn MusicOff"},
      {&UIManager::ShowGameOverUI,
       "Header Score Restart Menu Daily Leaderboard GameOver SoundOn SoundOff MusicOn MusicOff"},
      {&UIManager::Reset, "Restart Leaderboard Share GameOver SoundOn SoundOff MusicOn MusicOff"},
      {&UIManager::ShowStartUI, "Header Title Play Menu Daily Leaderboard GameOver SoundOn SoundOff MusicOn MusicOff"},
  };
  for (const Case& c : cases) {
    (ui().*c.op)();
    EXPECT_EQ(Shown(), c.shown);
  }
  // After a run has ended, the start arrangement leaves the reward button as it was.
  ui().Reset();
  // Reset has just hidden the reward button. With a game count above zero ShowStartUI does not
  // switch it on, so it stays hidden, whereas in the last case above the same call showed it.
  Marvolt::GameManager::SetGameCount(1);
  ui().ShowStartUI();
  EXPECT_FALSE(Visible("Daily"));
}

TEST_F(UIManagerTest, PremiumOffHidesLeaderboardAndShareAndSkipsTheShareHandOver) {
  // ShowGameOverUI shows the leaderboard button when premium is on, so its absence here comes from
  // the switch.
  Build(false);
  ui().ShowGameOverUI();
  EXPECT_FALSE(Visible("Leaderboard"));
  EXPECT_FALSE(Visible("Share"));
  for (const auto& line : events.Named("ui")) EXPECT_NE(line["op"], "ShowShareUI");
}

TEST_F(UIManagerTest, GameOverShowsThePanelAtOnceAndTheArrangementASecondLater) {
  Build();
  ui().ShowGameUI();
  Marvolt::ScoreManager::Instance()->AddScore(7);
  // The handler is called directly, with the new state first and the old one second. The panel and
  // its score must be ready when it returns, before a frame runs; only the button arrangement
  // waits.
  ui().GameManager_GameStateChanged(Marvolt::GameState::GameOver, Marvolt::GameState::Playing);
  EXPECT_TRUE(Visible("GameOver"));
  EXPECT_EQ(TextOf("OverScore"), "7");
  EXPECT_FALSE(Visible("Restart"));
  Frame(29);  // 0.97 s
  EXPECT_FALSE(Visible("Restart"));
  // 31 frames in total are about 1.03 s, just past the one-second delay. Checking at 29 and 31
  // avoids depending on the exact frame in which the delay ends.
  Frame(2);
  EXPECT_TRUE(Visible("Restart"));
  EXPECT_TRUE(Visible("NewBest"));  // 7 beat the empty store's best
}

TEST_F(UIManagerTest, HeaderNumbersFollowTheManagersEveryFrame) {
  Build();
  Marvolt::ScoreManager::Instance()->AddScore(3);
  // The labels are refreshed by the frame, not by AddScore. The best score also reads 3 because
  // the store held no earlier best.
  Frame();
  EXPECT_EQ(TextOf("Score"), "3");
  EXPECT_EQ(TextOf("BestText"), "3");
}

TEST(UIManagerRules, DailyRewardRoundsDownToFives) {
  // The reward is the largest multiple of five not above the roll: 14 gives 10, 49 gives 45 and 50
  // stays 50. A roll below five pays nothing.
  const std::pair<int, int> cases[] = {{12, 10}, {13, 10}, {14, 10}, {4, 0}, {20, 20}, {49, 45}, {50, 50}};
  for (auto [roll, paid] : cases) EXPECT_EQ(UIManager::RoundReward(roll), paid) << roll;
}

TEST(UIManagerRules, CountdownShowsHoursWithoutDays) {
  // Ticks in one second, each tick being 100 nanoseconds.
  constexpr int64_t s = 10'000'000;
  // 25 hours are one day and one hour. The day is dropped from the caption, leaving 01:03:04.
  EXPECT_EQ(UIManager::CountdownCaption((25 * 3600 + 3 * 60 + 4) * s), "REWARD IN 01:03:04");
  // The extra half second is cut off rather than rounded up, which would have shown 06:00:00.
  EXPECT_EQ(UIManager::CountdownCaption((5 * 3600 + 59 * 60 + 59) * s + s / 2), "REWARD IN 05:59:59");
  EXPECT_EQ(UIManager::CountdownCaption(0), "REWARD IN 00:00:00");
}

TEST_F(UIManagerTest, DailyCaptionCallsToActionThenCountsDown) {
  Build();
  Frame();
  lb::Text* caption = Element("DailyText")->GetComponent<lb::Text>();
  EXPECT_EQ(caption->text, "GRAB YOUR REWARD!");
  // Starts a new wait of six hours, so the caption has to change from the call to action to a
  // countdown on the next frame.
  Marvolt::DailyRewardController::Instance()->ResetNextRewardTime();
  Frame();
  // Only the start of the text is compared, so any remaining time from 05:59:50 to 05:59:59 passes
  // and a slow test run does not fail.
  EXPECT_EQ(caption->text.rfind("REWARD IN 05:59:5", 0), 0u) << caption->text;
}

}  // namespace
}  // namespace lbtest
