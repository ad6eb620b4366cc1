// Popups and panels: spawning a popup at scale zero under the manager, the close rules (what
// plays, and destruction after destroyTime in every state), the game-over panel's counters and
// its 7th-call ad across restarts, its buttons, the rate-now button and the pulsing play button;
// a popup made from an inactive template shows and closes.
#include "support/GameFixture.h"

#include "leaderboard/LeaderboardManagerCS.h"
#include "platform/Presentation.h"
#include "services/BriskoMaster.h"
#include "services/Brisko_Ads_Manager.h"
#include "ui/Brisko_FirstMenu.h"
#include "ui/Brisko_GameOverPanel.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/RateUsManager.h"

using namespace lb;
using namespace Marvolt;

namespace {

// Each test starts from a "Menu" scene with three root objects: the popup manager, the three
// services and the game-over panel. One frame has already run by then. Building the scene is
// separate from SetUp so that a test can call MakeWorld and then set up the same scene again in
// the new world.
class PopupsTest : public lbtest::GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    BuildScene();
  }
  // Registers both popup templates before loading the scene, whose PopupManager refers to them by
  // the names "rateus" and "gameover". Everything here goes into the current world, so it has to
  // be called again after each MakeWorld.
  void BuildScene() {
    world->AddTemplate("rateus", {{"name", "RateUsPopup"},
                                  {"components",
                                   {{{"type", "Popup"}, {"rootOfPopup", {{"ref", "RateUsPopup"}}}},
                                    {{"type", "Animator"}, {"states", {"Idle", "Open", "Close"}}},
                                    {{"type", "RateUsManager"}}}},
                                  {"children", {{{"name", "Window"}}}}});
    // Kept inactive, as a template in a scene usually is.
    world->AddTemplate("gameover", {{"name", "GameOverPopup"},
                                    {"active", false},
                                    {"components",
                                     {{{"type", "Popup"}, {"rootOfPopup", {{"ref", "GameOverPopup"}}}},
                                      {{"type", "Animator"}, {"states", {"Idle", "Open", "Close"}}}}}});
    // Only the rate-us and game-over templates are wired to the manager. The pause popup is left
    // without one on purpose, as the first test opens it to check that nothing is spawned.
    nlohmann::json scene = {
        {"objects",
         {{{"name", "Popups"},
           {"components",
            {{{"type", "PopupManager"},
              {"RateUsTemplate", {{"template", "rateus"}}},
              {"GameOverTemplate", {{"template", "gameover"}}}}}}},
          {{"name", "Services"},
           {"components",
            {{{"type", "BriskoMaster"}}, {{"type", "Brisko_Ads_Manager"}}, {{"type", "LeaderboardManagerCS"}}}}},
          {{"name", "Panel"},
           {"components",
            {{{"type", "Brisko_GameOverPanel"},
              {"BestScoreLabel", {{"ref", "Panel/Best"}}},
              {"ScoreLabel", {{"ref", "Panel/Score"}}}}}},
           {"children",
            {{{"name", "Best"}, {"components", {{{"type", "Text"}}}}},
             {{"name", "Score"}, {"components", {{{"type", "Text"}}}}}}}}}}};
    ASSERT_TRUE(world->LoadSceneData("Menu", scene));
    Frame();
  }
  // Looks the panel up on each call instead of keeping a pointer, so it still gives the right
  // object after a test has replaced the world. The result is dereferenced unchecked, so the
  // "Menu" scene must be loaded.
  Brisko_GameOverPanel& panel() { return *world->Find("Panel")->GetComponent<Brisko_GameOverPanel>(); }
  std::string Label(const char* name) { return world->Find(std::string("Panel/") + name)->GetComponent<Text>()->text; }
  // Gives the "op" of the recorded "ui" events in the order they were written. Tests compare the
  // whole list, so one extra or repeated operation fails them.
  std::vector<std::string> UiOps() const {
    std::vector<std::string> ops;
    for (const auto& e : events.Named("ui")) ops.push_back(e["op"]);
    return ops;
  }
  // Opens the popup through the manager and returns the manager's last child, which is the newest
  // popup. With no children it returns null instead of asking for index -1, so callers can assert
  // on the result.
  GameObject* OpenRateUs() {
    PopupManager::Instance()->OpenRateUs();
    Transform* manager = PopupManager::Instance()->transform();
    return manager->childCount() ? manager->GetChild(manager->childCount() - 1)->gameObject() : nullptr;
  }
};

TEST_F(PopupsTest, OpenSpawnsUnderTheManagerAtScaleZero) {
  GameObject* popup = OpenRateUs();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->activeInHierarchy());
  // Checked before a frame runs, so the zero scale and the "Open" state must both come from the
  // spawn itself.
  EXPECT_EQ(popup->transform()->localScale(), glm::vec3(0.0f));
  EXPECT_EQ(popup->GetComponent<Animator>()->CurrentState(), "Open");
  Frame();  // its first frame plays "Open" again
  EXPECT_EQ(UiOps(), (std::vector<std::string>{"OpenRateUs", "PopupOpen", "PopupOpen"}));
  // A popup without its template set is a scene error: a log line and nothing spawned.
  PopupManager::Instance()->OpenGamePause();
  // The count is still 1, for the rate-us popup opened above: the failed open neither added a
  // child nor removed the existing one.
  EXPECT_EQ(PopupManager::Instance()->transform()->childCount(), 1);
}

TEST_F(PopupsTest, APopupFromAnInactiveTemplateIsShownAndCloses) {
  // The template is inactive, so the spawned copy has to be switched on explicitly. An inactive
  // copy would not run its first frame, and the second "PopupOpen" expected below would be absent.
  PopupManager::Instance()->OpenGameOver();
  Transform* manager = PopupManager::Instance()->transform();
  ASSERT_EQ(manager->childCount(), 1);
  GameObject* popup = manager->GetChild(0)->gameObject();
  EXPECT_TRUE(popup->activeInHierarchy());
  EXPECT_FALSE(world->Template("gameover")->activeSelf());  // the template itself is untouched
  Frame();
  EXPECT_EQ(UiOps(), (std::vector<std::string>{"OpenGameOver", "PopupOpen", "PopupOpen"}));
  // Its own routines run: closing destroys it after destroyTime.
  Ref<GameObject> live(popup);
  // The Ref is taken before closing because it turns false once the object is destroyed, while the
  // raw popup pointer would dangle. Twenty frames of 1/30 s are about 0.67 s, enough to pass
  // destroyTime.
  popup->GetComponent<Popup>()->Close();
  Frame(20);
  EXPECT_FALSE(live);
}

// One close scenario: the animator state forced before Close, and the state expected immediately
// after it.
struct PopupCloseCase {
  const char* stateBefore;
  const char* stateAfter;
};

class PopupClose : public PopupsTest, public ::testing::WithParamInterface<PopupCloseCase> {};

// Runs once per starting state. Only "Open" may lead to the "Close" animation, yet the popup must
// disappear after the same number of frames in all three cases.
TEST_P(PopupClose, PlaysCloseOnlyWhenOpenAndAlwaysGoesAfterDestroyTime) {
  GameObject* popup = OpenRateUs();
  Frame();
  auto* animator = popup->GetComponent<Animator>();
  // The state is forced after the popup's first frame, because that frame plays "Open" again and
  // would overwrite it.
  animator->Play(GetParam().stateBefore);
  // Three frames move the state's clock away from zero. In the "Close" to "Close" case the state
  // name cannot reveal a replay, but a clock that jumped back would.
  Frame(3);
  const float stateTime = animator->StateTime();
  Ref<GameObject> handle = popup;
  popup->GetComponent<Popup>()->Close();
  EXPECT_EQ(animator->CurrentState(), GetParam().stateAfter);
  // Nothing new played: the state's clock keeps running.
  if (std::string(GetParam().stateBefore) != "Open") {
    EXPECT_FLOAT_EQ(animator->StateTime(), stateTime);
  }
  int frames = 0;
  // The limit of 100 frames makes a popup that is never destroyed fail the count below instead of
  // hanging the test.
  while (handle && frames < 100) {
    Frame();
    ++frames;
  }
  // 15 frames of 1/30 s are 0.5 s, counted from the Close call.
  EXPECT_EQ(frames, 15);
}

INSTANTIATE_TEST_SUITE_P(States, PopupClose,
                         ::testing::Values(PopupCloseCase{"Open", "Close"}, PopupCloseCase{"Close", "Close"},
                                           PopupCloseCase{"Idle", "Idle"}));

TEST_F(PopupsTest, RateNowOpensTheStorePage) {
  // The component is called directly on the spawned popup, without running a frame first. Opening
  // has already written "ui" events, so only the last one is checked below.
  OpenRateUs()->GetComponent<RateUsManager>()->OnClickRatenow();
  EXPECT_EQ(BriskoMaster::Instance()->rateNowRequests, 1);
  EXPECT_EQ(UiOps().back(), "RateUs");
}

TEST_F(PopupsTest, PanelAsksForAnAdEverySeventhShowingAcrossRestarts) {
  std::vector<int> adAt;
  for (int call = 1; call <= 15; ++call) {
    // Four showings are stored before the restart, so call 7 is the third in the new world. A
    // counter kept only in memory would start again from zero here and ask for its first ad at
    // call 11.
    if (call == 5) {
      // A restart: a new world on the same store; the counter carries on.
      MakeWorld();
      BuildScene();
    }
    // The request count is read afresh before each showing, because the restart replaces the ads
    // manager and an older count would not belong to the new one.
    const int before = Brisko_Ads_Manager::Instance()->gameOverAdRequests;
    panel().Show();
    if (Brisko_Ads_Manager::Instance()->gameOverAdRequests > before) adAt.push_back(call);
  }
  EXPECT_EQ(adAt, (std::vector<int>{7, 14}));
  // Asking for an ad does not reset the stored counter: it reaches 15 after ads at 7 and 14, so
  // the rule follows multiples of 7.
  EXPECT_EQ(prefs.GetInt("GameOverCounter"), 15);
}

TEST_F(PopupsTest, PanelKeepsTheBestOfTheStoredScores) {
  // A stored best of 42 beats the missing score, so it is shown and left alone. The later score of
  // 50 beats 42, so it replaces the best both on the label and in the store.
  prefs.SetInt("BestScore", 42);
  panel().Show();  // "Score" never written: 0
  EXPECT_EQ(Label("Best"), "Best: 42");
  EXPECT_EQ(Label("Score"), "Score: 0");
  EXPECT_EQ(prefs.GetInt("BestScore"), 42);
  prefs.SetInt("Score", 50);
  panel().Show();
  EXPECT_EQ(Label("Best"), "Best: 50");
  EXPECT_EQ(Label("Score"), "Score: 50");
  EXPECT_EQ(prefs.GetInt("BestScore"), 50);
}

TEST_F(PopupsTest, PanelButtonsReachTheServices) {
  panel().OnClickVideoAds();
  panel().OnClickLeaderboard();
  panel().onClickRateUs();
  panel().OnClickSecondaryAd();
  EXPECT_EQ(Brisko_Ads_Manager::Instance()->videoAdRequests, 1);
  EXPECT_EQ(LeaderboardManagerCS::Instance()->rankingRequests, 1);
  EXPECT_EQ(BriskoMaster::Instance()->rateUsRequests, 1);
  EXPECT_EQ(events.Named("leaderboard").at(0)["op"], "ShowRanking");
  // Replay comes last because it leaves the "Menu" scene that holds the panel and the services
  // checked above. The new scene is expected after one more frame.
  panel().OnClickReplay();
  Frame();
  EXPECT_EQ(world->activeSceneName(), "GameScene");
}

TEST(PulsingPlayButton, ScaleAlongTheCycle) {
  const std::pair<double, float> cases[] = {{0.0, 1.1f}, {0.25, 1.15f}, {0.5, 1.2f}, {0.75, 1.15f},
                                            {1.0, 1.1f}, {1.25, 1.15f}, {1.5, 1.2f}};
  for (auto [time, scale] : cases) EXPECT_NEAR(Brisko_FirstMenu::PulseScale(time), scale, 1e-5f) << time;
}

TEST_F(PopupsTest, PulsingPlayButtonScalesItsTarget) {
  ASSERT_TRUE(world->LoadSceneData(
      "First", {{"objects",
                 {{{"name", "Menu"},
                   {"components", {{{"type", "Brisko_FirstMenu"}, {"btnPlay", {{"ref", "Menu/Play"}}}}}},
                   {"children", {{{"name", "Play"}}}}}}}}));
  while (world->time().time < 0.5 - 1e-9) Frame();  // up to the frame that starts at 0.5 s
  EXPECT_NEAR(world->Find("Menu/Play")->transform()->localScale().x, 1.2f, 1e-4f);
}

}  // namespace
