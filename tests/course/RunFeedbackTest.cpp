// The run's feedback through the real game scene: the death moment plays with the game-over
// panel and leaves the game-over cadence as it was, the "+N" and the coin counter's pop follow
// points and coins, and the first-run hint stays until the player's own first jump.
#include "CourseFixture.h"
#include "support/ScreenPress.h"

#include "course/CameraController.h"
#include "economy/CoinManager.h"
#include "economy/ScoreManager.h"
#include "ui/RunFeedback.h"
#include "ui/UIManager.h"

using namespace Marvolt;
using namespace lbtest;

namespace {

class Feedback : public CourseFixture {
protected:
  RunFeedback& fb() { return *UIManager::Instance()->GetComponent<RunFeedback>(); }
  static std::string State(lb::GameObject* o) { return o->GetComponent<lb::Animator>()->CurrentState(); }
  RigidPlayerController& StartByTap() {
    Tap();
    Frame(2);
    EXPECT_EQ(gm().gameState(), GameState::Playing);
    return *gm().playerController->GetComponent<RigidPlayerController>();
  }
  double EventTime(const std::string& name, const std::string& key, const std::string& value) {
    for (const auto& e : events.Named(name))
      if (e[key] == value) return e["time"].get<double>();
    return -1.0;
  }
};

TEST_F(Feedback, TheDeathMomentPlaysWithThePanelAndTheCadenceStaysASecond) {
  for (int reduced : {0, 1}) {
    SCOPED_TRACE(reduced);
    if (reduced) {
      TearDown();
      SetUp();
    }
    prefs.SetInt(RunFeedback::REDUCED_FLASHING_KEY, reduced);
    auto& rpc = StartByTap();
    Frame(20);
    const glm::vec3 camBefore = gm().cameraController->transform()->position();
    rpc.Die();
    // In the very call that ends the run: the panel, the shake and (unless reduced) the flash.
    EXPECT_TRUE(UIManager::Instance()->GameoverUI->activeSelf());
    EXPECT_NE(gm().cameraController->transform()->position(), camBefore);
    Frame();
    EXPECT_EQ(State(fb().deathFlash.Get()), reduced ? "Off" : "Flash");
    Frame(45);
    EXPECT_EQ(State(fb().deathFlash.Get()), "Off");
    EXPECT_EQ(gm().cameraController->transform()->position(), camBefore);
    const double over = EventTime("state", "new", "GameOver");
    const double shown = EventTime("ui", "op", "ShowGameOverUI");
    ASSERT_GE(over, 0.0);
    EXPECT_NEAR(shown - over, 1.0, 1.0 / 30.0 + 1e-6);
  }
}

TEST_F(Feedback, TheDeathSlowsTheGameAndGivesTheTimeBackBeforeThePanel) {
  // The same death with and without the slow-down: game time crawls at first, then catches
  // up, and the panel comes at the same frame and the same game time either way.
  long panelFrame[2] = {-1, -1};
  double panelDelay[2] = {-1.0, -1.0};
  for (int slowed : {0, 1}) {
    SCOPED_TRACE(slowed);
    if (slowed) {
      TearDown();
      SetUp();
    } else {
      fb().deathSlowSeconds = 0.0f;
    }
    auto& rpc = StartByTap();
    Frame(20);
    const double died = world->time().time;
    rpc.Die();
    Frame(9);  // 0.3 s of real time at 30 frames a second
    const double early = world->time().time - died;
    if (slowed) {
      EXPECT_TRUE(fb().Slowing());
      EXPECT_NEAR(early, 0.3 * fb().deathSlowScale, 0.02);
    } else {
      EXPECT_NEAR(early, 0.3, 1e-4);
    }
    Frame(40);
    EXPECT_FALSE(fb().Slowing());
    EXPECT_EQ(world->time().timeScale, 1.0f);
    long overFrame = -1;
    double overTime = -1.0;
    for (const auto& e : events.Named("state"))
      if (e["new"] == "GameOver") overFrame = e["frame"].get<long>(), overTime = e["time"].get<double>();
    for (const auto& e : events.Named("ui"))
      if (e["op"] == "ShowGameOverUI") {
        panelFrame[slowed] = e["frame"].get<long>() - overFrame;
        panelDelay[slowed] = e["time"].get<double>() - overTime;
      }
  }
  EXPECT_EQ(panelFrame[1], panelFrame[0]);
  EXPECT_NEAR(double(panelFrame[0]), 30.0, 1.0);
  EXPECT_NEAR(panelDelay[1], panelDelay[0], 1e-4);
}

TEST_F(Feedback, APausedClockWinsOverTheDeathSlowDown) {
  auto& rpc = StartByTap();
  Frame(20);
  rpc.Die();
  Frame(3);
  world->SetTimeScale(0.0f);
  Frame(2);
  EXPECT_FALSE(fb().Slowing());
  EXPECT_EQ(world->time().timeScale, 0.0f);
}

TEST_F(Feedback, APointLiftsItsAmountOnlyDuringARun) {
  ScoreManager::Instance()->AddScore(2);  // before any run: nothing to show
  Frame();
  lb::GameObject* pop = fb().scorePop->gameObject();
  EXPECT_EQ(State(pop), "Hidden");
  StartByTap();
  const int before = ScoreManager::Instance()->Score();
  ScoreManager::Instance()->AddScore(3);
  Frame();
  EXPECT_EQ(fb().scorePop->text, "+3");
  EXPECT_EQ(State(pop), "Pop");
  EXPECT_EQ(ScoreManager::Instance()->Score(), before + 3);
  Frame(30);
  EXPECT_EQ(State(pop), "Hidden");
}

TEST_F(Feedback, ACoinTouchedOnTheCoursePopsTheCounterThatShowsTheNewBalance) {
  auto& rpc = StartByTap();
  Frame(40);  // landed in the left lane
  const glm::vec3 p = rpc.transform()->position();
  lb::GameObject* coin = world->Instantiate(gm().coinTemplate.Get(), p + glm::vec3(0, 0, 20),
                                            gm().coinTemplate->transform()->rotation());
  ASSERT_NE(coin, nullptr);
  const int balance = CoinManager::Instance()->Coins();
  bool popped = false;
  for (int i = 0; i < 30 && !popped; ++i) {
    Frame();
    popped = State(fb().coinCounter.Get()) == "Pop";
  }
  EXPECT_TRUE(popped);
  EXPECT_EQ(State(fb().coinIcon.Get()), "Pop");
  EXPECT_EQ(CoinManager::Instance()->Coins(), balance + 1);
  EXPECT_EQ(UIManager::Instance()->coinText->text, std::to_string(balance + 1));
  Frame(15);
  EXPECT_EQ(State(fb().coinCounter.Get()), "Idle");
}

TEST_F(Feedback, TheHintStaysUntilTheFirstJumpOfThePlayersOwnAndNotAfter) {
  auto& rpc = StartByTap();
  lb::GameObject* hint = fb().jumpHint.Get();
  // The run's opening hop has happened by itself: the hint is still there.
  ASSERT_GE(events.Named("jump").size(), 1u);
  EXPECT_TRUE(hint->activeInHierarchy());
  Frame(40);
  EXPECT_TRUE(hint->activeInHierarchy());
  const auto jumps = events.Named("jump").size();
  input.pointerHeld = input.pointerDown = true;
  input.pointerPosition = {270, 700};
  world->RunFrame(input, 1.0 / 30.0);
  input.pointerDown = false;
  EXPECT_EQ(events.Named("jump").size(), jumps + 1);
  EXPECT_FALSE(hint->activeInHierarchy());
  EXPECT_EQ(prefs.GetInt(RunFeedback::JUMP_HINT_KEY, 0), 1);
  input.BeginFrame();
  rpc.Die();
  Frame(40);
  // The next run, by the restart button and a tap on the play area, as a player goes.
  lb::test::Press(*world, input, UIManager::Instance()->restartBtn.Get(), [&] { Frame(); });
  Frame(5);
  StartByTap();
  EXPECT_FALSE(hint->activeInHierarchy());
}

}  // namespace
