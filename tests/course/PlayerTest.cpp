// The player: the jump's arc, timing, roll and lane snap, refused jumps, both ways of scoring,
// the stuck check, deadly contact only while playing, and what each death names.
#include "CourseFixture.h"

#include "course/DeathHazard.h"
#include "course/PlaneManager.h"
#include "economy/ScoreManager.h"
#include "platform/Presentation.h"
#include "ui/CharacterManager.h"

using namespace Marvolt;
using namespace lbtest;

namespace {

class Player : public CourseFixture {};

TEST_F(Player, FirstJumpArcsToTheLeftLaneInJumpTimeRollingTwiceAndSnaps) {
  // The scene scores by distance; the jumping mode is the one whose points are looked at here.
  gm().pointCountingMode = GameManager::PointCountingMode::ByJumping;
  gm().StartGame();  // spawns the player at (0, 3.2, 20); its first frame makes the first jump
  const float startY = 3.2f;
  float peak = -1e9f, maxRoll = 0.0f;
  int framesInAir = 0;
  RigidPlayerController* rpc = nullptr;
  for (int i = 0; i < 45; ++i) {
    Frame();
    if (!gm().playerController) continue;
    rpc = gm().playerController->GetComponent<RigidPlayerController>();
    peak = std::max(peak, PlayerPos().y);
    maxRoll = std::max(maxRoll, gm().playerController->transform()->localEulerAngles().z);
    if (std::abs(PlayerPos().x + 15.0f) > 1e-3f) ++framesInAir;
  }
  ASSERT_NE(rpc, nullptr);
  EXPECT_NEAR(PlayerPos().x, -15.0f, 1e-3f);  // on the lane (the physics steps since may nudge it)
  EXPECT_NEAR(framesInAir, 30, 2);            // one second at 30 fps, give or take the frames of spawn and snap
  EXPECT_NEAR(peak, startY + 50.0f, 1.0f);
  EXPECT_GT(maxRoll, 300.0f);  // turned through 720 degrees (read back in [0, 360))
  EXPECT_EQ(rpc->lastdir, -1);
  EXPECT_EQ(ScoreManager::Instance()->Score(), 1);  // the first jump scores too
}

// A step sets y from the distance covered before that step's move:
// startY + jumpHeight * (1 - (2t)^2), t = covered / distance - 0.5. A wrong curve with the same
// peak (2t^2, say) leaves the ground 25 units up, so every frame in the air is checked against
// the frame's last step (the spawn frame runs two: one at once, one at its end).
TEST_F(Player, EveryFrameInTheAirFollowsTheArc) {
  gm().StartGame();
  const float startX = 0.0f, startY = 3.2f, distance = 15.0f, targetX = -15.0f;
  int checked = 0;
  for (int i = 0; i < 45; ++i) {
    Frame();
    if (!gm().playerController) continue;
    const float x = PlayerPos().x;
    if (std::abs(x - targetX) < 1e-3f) break;  // landed and snapped to the lane
    // The height goes with the lane change made so far, this frame's step included.
    const float t = std::abs(x - startX) / distance - 0.5f;
    const float expected = startY + gm().jumpHeight * (1.0f - (2.0f * t) * (2.0f * t));
    EXPECT_NEAR(PlayerPos().y, expected, 1.0f) << "frame " << checked << " in the air, t " << t;
    ++checked;
  }
  // Thirty steps of a one-second jump: two in the spawn frame, the last one on the lane.
  EXPECT_NEAR(checked, 28, 1);
}

TEST_F(Player, AJumpTheSameWayIsRefusedAndTheOtherWayAccepted) {
  auto& rpc = StartRun();
  Frame(40);
  const auto jumps = events.Named("jump").size();
  rpc.Jump(-1);
  EXPECT_EQ(events.Named("jump").size(), jumps);
  rpc.Jump(1);
  EXPECT_EQ(events.Named("jump").size(), jumps + 1);
  EXPECT_EQ(rpc.lastdir, 1);
  Frame(10);
  rpc.Jump(-1);  // in the air now
  EXPECT_EQ(events.Named("jump").size(), jumps + 1);
}

TEST_F(Player, HoldingTheSpaceKeyJumpsFromLaneToLane) {
  StartRun();
  Frame(40);
  input.keysHeld[int(lb::Key::Space)] = true;
  std::vector<float> lanes;
  for (int i = 0; i < 140; ++i) {
    world->RunFrame(input, 1.0 / 30.0);
    if (lanes.empty() || (std::abs(PlayerPos().x) == 15.0f && PlayerPos().x != lanes.back()))
      lanes.push_back(PlayerPos().x);
  }
  ASSERT_GE(lanes.size(), 3u);
  EXPECT_EQ(lanes[1], -lanes[2]);
}

// The ground check stands a character on its feet: objectHeigh is the distance from the body's
// centre down to them, so every template must give its own.
TEST_F(Player, EveryCharacterTemplateGivesTheHalfHeightOfItsBody) {
  const auto& roster = CharacterManager::Instance()->characters;
  ASSERT_GE(roster.size(), 5u);
  for (const auto& tpl : roster) {
    SCOPED_TRACE(tpl->name());
    const auto* rpc = tpl->GetComponentInChildren<RigidPlayerController>(true);
    ASSERT_NE(rpc, nullptr);
    const auto* capsule = rpc->GetComponent<lb::CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_FLOAT_EQ(rpc->objectHeigh, capsule->height * 0.5f * rpc->transform()->lossyScale().y);
  }
}

// The player's height at each accepted jump, as the jump sees it.
std::vector<float> takeOffHeights;
void RecordTakeOff() {
  if (const auto* gm = GameManager::Instance(); gm && gm->playerController)
    takeOffHeights.push_back(gm->playerController->transform()->position().y);
}

// Held from standing, each jump lands (its last step, gravity back) and the body is standing
// again before the next one leaves: no take-off from mid-air at any frame rate.
TEST_F(Player, AHeldJumpChainTakesOffOnlyFromStandingAtEveryRate) {
  for (int fps : {30, 60, 144}) {
    SCOPED_TRACE(std::to_string(fps) + " fps");
    MakeWorld();
    world->physics().SetBackend(lb::CreateBulletPhysicsWorld());
    Load();
    Frame();
    gm().StartGame();
    auto run = [&](double seconds) {
      for (int i = 0, n = int(seconds * fps); i < n; ++i) {
        world->RunFrame(input, 1.0 / fps);
        input.BeginFrame();
      }
    };
    run(1.5);
    auto* rpc = gm().playerController->GetComponent<RigidPlayerController>();
    const float standingY = PlayerPos().y;
    EXPECT_EQ(rpc->objectHeigh, 3.0f) << "half the capsule's height";
    input.keysHeld[int(lb::Key::Space)] = true;
    std::vector<double> takeOffs;
    takeOffHeights.clear();
    RigidPlayerController::PlayerHaveJump.Subscribe(&RecordTakeOff);
    for (int i = 0; i < int(2.6 * fps) && gm().gameState() == GameState::Playing; ++i) {
      const std::size_t before = events.Named("jump").size();
      world->RunFrame(input, 1.0 / fps);
      if (events.Named("jump").size() != before) takeOffs.push_back(world->time().time);
    }
    RigidPlayerController::PlayerHaveJump.Unsubscribe(&RecordTakeOff);
    input.keysHeld[int(lb::Key::Space)] = false;
    ASSERT_GE(takeOffs.size(), 2u);
    for (std::size_t i = 0; i < takeOffHeights.size(); ++i)
      EXPECT_LT(takeOffHeights[i], standingY + 0.5f) << "take-off " << i << " from mid-air";
    for (std::size_t i = 1; i < takeOffs.size(); ++i) EXPECT_GE(takeOffs[i] - takeOffs[i - 1], gm().jumpTime - 1e-3);
  }
}

TEST_F(Player, ByDistanceScoresOnePointPerDistanceIgnoringJumps) {
  gm().pointCountingMode = GameManager::PointCountingMode::ByDistance;
  gm().distancePerPoint = 30.0f;
  gm().pointPerjump = 5;
  StartRun();
  Frame(90);  // three seconds at 33 units a second: about 99 units
  EXPECT_EQ(ScoreManager::Instance()->Score(), 3);
}

TEST_F(Player, DeadlyContactCountsOnlyWhilePlaying) {
  auto& rpc = StartRun();
  lb::GameObject* hazard = world->CreateGameObject("Spike");
  hazard->SetTag("DeathPlane");
  auto* box = hazard->AddComponent<lb::BoxCollider>();
  gm().GameOver();
  const auto overs = events.Named("state").size();
  rpc.OnTriggerEnter(*box);
  EXPECT_TRUE(events.Named("died").empty());
  EXPECT_EQ(events.Named("state").size(), overs);
}

TEST_F(Player, HeldBackByASolidBlockItDiesStuck) {
  StartRun();
  Frame(40);
  const glm::vec3 p = PlayerPos();
  lb::GameObject* block = world->CreateGameObject("Block");
  block->transform()->SetPosition({p.x, 5.0f, p.z + 12.0f});
  block->AddComponent<lb::BoxCollider>()->size = {14.0f, 10.0f, 4.0f};
  Frame(30);
  auto died = events.Named("died");
  ASSERT_EQ(died.size(), 1u);
  EXPECT_EQ(died[0]["cause"], "stuck");
  EXPECT_EQ(died[0]["hazard"], "block");
  EXPECT_EQ(died[0]["streak"], 0);
  EXPECT_EQ(gm().gameState(), GameState::GameOver);
  EXPECT_LT(PlayerPos().z, p.z + 12.0f);
  auto* animator = gm().playerController->GetComponentInChildren<lb::Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->CurrentState(), "Dead");
}

TEST_F(Player, GroundGivingWayUnderItIsAFallIntoAGap) {
  StartRun();
  Frame(40);
  // The course's ground goes from under the runner; the catcher below the course ends the run.
  gm().originalPlane->SetActive(false);
  for (lb::Transform* t : PlaneManager::Instance()->transform()->children()) t->gameObject()->SetActive(false);
  for (int i = 0; i < 120 && events.Named("died").empty(); ++i) Frame();
  auto died = events.Named("died");
  ASSERT_EQ(died.size(), 1u);
  EXPECT_EQ(died[0]["cause"], "deathplane");
  EXPECT_EQ(died[0]["hazard"], "gap");
  EXPECT_STREQ(DeathWord(died[0]["cause"], died[0]["hazard"]), "FELL");
}

TEST_F(Player, ARunEndedWhileTheStuckCheckRunsEndsOnce) {
  auto& rpc = StartRun();
  Frame(40);
  const glm::vec3 p = PlayerPos();
  lb::GameObject* block = world->CreateGameObject("Block");
  block->transform()->SetPosition({p.x, 5.0f, p.z + 12.0f});
  block->AddComponent<lb::BoxCollider>()->size = {14.0f, 10.0f, 4.0f};
  while (rpc.playerStuckCountingDownTime == 0.3f && events.Named("died").empty()) Frame();
  ASSERT_TRUE(events.Named("died").empty());
  lb::GameObject* spike = world->CreateGameObject("Spike");
  spike->SetTag("DeathPlane");
  rpc.OnTriggerEnter(*spike->AddComponent<lb::BoxCollider>());
  Frame(30);  // the fallen body is slow, but its run is over
  auto died = events.Named("died");
  ASSERT_EQ(died.size(), 1u);
  EXPECT_EQ(died[0]["cause"], "deathplane");
  EXPECT_EQ(died[0]["hazard"], "spikes");
  EXPECT_EQ(GameManager::GameCount(), 1);
}

TEST_F(Player, RegainingSpeedResetsTheStuckCheck) {
  auto& rpc = StartRun();
  Frame(40);
  rpc.playerStuckCountingDownTime = 0.3f;
  // A stall of a few frames, then free running again.
  for (int i = 0; i < 4; ++i) {
    rpc.centerPosList.fill(PlayerPos());
    Frame();
  }
  Frame(20);
  EXPECT_TRUE(events.Named("died").empty());
  EXPECT_FLOAT_EQ(rpc.playerStuckCountingDownTime, 0.3f);
}

}  // namespace
