// The course: successors, coin slots, the clean-up trigger, the moving hazards and the camera.
#include "CourseFixture.h"

#include "course/CameraController.h"
#include "course/DifficultyCurve.h"
#include "course/MovingHazards.h"
#include "course/PlaneManager.h"
#include "course/PlaneScript.h"
#include "economy/CoinManager.h"

#include <algorithm>

using namespace Marvolt;
using namespace lbtest;

namespace {

class Course : public CourseFixture {
protected:
  std::vector<lb::GameObject*> Segments() {
    std::vector<lb::GameObject*> out;
    for (lb::Transform* t : PlaneManager::Instance()->transform()->children()) out.push_back(t->gameObject());
    return out;
  }
};

TEST_F(Course, TheDesignTimeSegmentSpawnsExactlyOneSuccessorAtItsSize) {
  auto segs = Segments();
  ASSERT_EQ(segs.size(), 1u);
  const glm::vec3 first = gm().originalPlane->GetComponent<PlaneScript>()->planeHolderSize;
  EXPECT_EQ(segs[0]->transform()->position(), first);
  gm().originalPlane->GetComponent<PlaneScript>()->SpawnNextPlane();
  EXPECT_EQ(Segments().size(), 1u);
  auto* next = segs[0]->GetComponent<PlaneScript>();
  next->SpawnNextPlane();
  next->SpawnNextPlane();
  ASSERT_EQ(Segments().size(), 2u);
  EXPECT_EQ(Segments()[1]->transform()->position(), first + next->planeHolderSize);
  EXPECT_EQ(events.Named("segment").size(), 2u);
}

TEST_F(Course, CoinSlotsFollowTheSizeAndSkipGaps) {
  struct Case {
    float length;
    bool ground;
    std::size_t coins;
  };
  const Case cases[] = {{300, true, 3}, {250, true, 3}, {0, true, 0}, {300, false, 0}};
  // A slot per 100 units, and a coin over a gap is dropped (the scene tunes both).
  gm().coinSlotLength = 100.0f;
  gm().coinTakesOtherLane = false;
  gm().coinFrequency = 1.0f;
  gm().coinTemplate = world->CreateGameObject("CoinTemplate");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    gm().coinList.clear();
    lb::GameObject* seg = world->CreateGameObject("Seg");
    seg->transform()->SetPosition({0, 0, 5000});
    if (c.ground) {
      lb::GameObject* g = world->CreateGameObject("G", seg->transform());
      g->SetLayer(world->LayerByName("Ground"));
      g->transform()->SetLocalPosition({0, -2, 150});
      g->AddComponent<lb::BoxCollider>()->size = {60, 4, 300};
    }
    auto* ps = seg->AddComponent<PlaneScript>();
    ps->planeHolderSize = {0, 0, c.length};
    ps->spawned = true;
    ps->SpawnCoin();
    EXPECT_EQ(gm().coinList.size(), c.coins);
    for (auto& coin : gm().coinList) EXPECT_FLOAT_EQ(coin->transform()->position().y, 10.0f);
    world->DestroyImmediate(seg);
  }
}

TEST_F(Course, ACoinOverAGapMovesToTheOtherLaneWhenTheSceneSaysSo) {
  struct Case {
    bool otherLane;
    float slotLength;
    std::size_t coins;  // of 300 units with ground in the left lane only
  };
  const Case cases[] = {{true, 100, 3}, {true, 50, 6}};
  gm().coinFrequency = 1.0f;
  gm().coinTemplate = world->CreateGameObject("CoinTemplate");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slotLength);
    gm().coinList.clear();
    gm().coinTakesOtherLane = c.otherLane;
    gm().coinSlotLength = c.slotLength;
    lb::GameObject* seg = world->CreateGameObject("Seg");
    seg->transform()->SetPosition({0, 0, 5000});
    lb::GameObject* g = world->CreateGameObject("G", seg->transform());
    g->SetLayer(world->LayerByName("Ground"));
    g->transform()->SetLocalPosition({-15, -2, 150});
    g->AddComponent<lb::BoxCollider>()->size = {14, 4, 300};
    auto* ps = seg->AddComponent<PlaneScript>();
    ps->planeHolderSize = {0, 0, 300};
    ps->spawned = true;
    ps->SpawnCoin();
    EXPECT_EQ(gm().coinList.size(), c.coins);
    for (auto& coin : gm().coinList) EXPECT_FLOAT_EQ(coin->transform()->position().x, -15.0f);
    world->DestroyImmediate(seg);
  }
  // Without the move, the coins of the bare lane are dropped: of many slots, some are lost.
  gm().coinList.clear();
  gm().coinTakesOtherLane = false;
  gm().coinSlotLength = 10.0f;
  lb::GameObject* seg = world->CreateGameObject("Seg");
  seg->transform()->SetPosition({0, 0, 5000});
  lb::GameObject* g = world->CreateGameObject("G", seg->transform());
  g->SetLayer(world->LayerByName("Ground"));
  g->transform()->SetLocalPosition({-15, -2, 150});
  g->AddComponent<lb::BoxCollider>()->size = {14, 4, 300};
  auto* ps = seg->AddComponent<PlaneScript>();
  ps->planeHolderSize = {0, 0, 300};
  ps->spawned = true;
  ps->SpawnCoin();
  EXPECT_GT(gm().coinList.size(), 0u);
  EXPECT_LT(gm().coinList.size(), 30u);
}

// A 300-unit segment: ground on both lanes, spikes on the left over 100-150 and a block on the
// left over 200-250, as the layouts draw them (both stand on the lane's ground).
const char* kHazardSegment = R"({
  "name": "seg_coin_fixture", "layer": "Ignore Raycast",
  "components": [{"type": "PlaneScript", "planeHolderSize": [0, 0, 300]},
                 {"type": "BoxCollider", "isTrigger": true, "center": [0, 10, 150], "size": [60, 40, 300]}],
  "children": [
    {"name": "L", "layer": "Ground", "position": [-15, -2, 150], "components": [{"type": "BoxCollider", "size": [14, 4, 300]}]},
    {"name": "R", "layer": "Ground", "position": [15, -2, 150], "components": [{"type": "BoxCollider", "size": [14, 4, 300]}]},
    {"name": "Spike", "layer": "Hazard", "tag": "DeathPlane", "position": [-15, 2, 125],
     "components": [{"type": "BoxCollider", "size": [10, 4, 50], "isTrigger": true}]},
    {"name": "Block", "layer": "Default", "position": [-15, 5, 225], "components": [{"type": "BoxCollider", "size": [14, 10, 50]}]}
  ]})";

// Our own rule: a coin slot per coinSlotLength along the whole segment, each coin inside its
// own slot, and none over spikes or in a block (drawn in the first length - 100 units, 335 of
// 342 coins a playtest collected lay there, some over hazards).
TEST_F(Course, CoinsLieOnePerSlotAlongTheWholeSegmentAndNeverOverAHazard) {
  world->AddTemplate("seg_coin_fixture", nlohmann::json::parse(kHazardSegment));
  PlaneManager::Instance()->planeHolderTemplateList = {world->Template("seg_coin_fixture")};
  gm().coinSlotLength = 50.0f;
  gm().coinFrequency = 1.0f;
  gm().coinTakesOtherLane = false;
  std::vector<int> perSlot(6, 0);
  std::size_t coins = 0;
  for (int i = 0; i < 40; ++i) {
    gm().coinList.clear();
    auto* last = Segments().back()->GetComponent<PlaneScript>();
    last->SpawnNextPlane();
    Frame();  // the new segment places its coins on its first frame
    lb::GameObject* seg = Segments().back();
    ASSERT_EQ(seg->name().rfind("seg_coin_fixture", 0), 0u);
    const float z0 = seg->transform()->position().z;
    std::vector<int> slots;
    for (const auto& coin : gm().coinList) {
      const glm::vec3 p = coin->transform()->position();
      ASSERT_GE(p.z, z0);
      ASSERT_LT(p.z, z0 + 300.0f);
      const int slot = int((p.z - z0) / 50.0f);
      EXPECT_EQ(std::count(slots.begin(), slots.end(), slot), 0) << "two coins in slot " << slot;
      slots.push_back(slot);
      ++perSlot[std::size_t(slot)];
      if (p.x < 0.0f) {
        EXPECT_FALSE(p.z - z0 >= 100.0f && p.z - z0 < 150.0f) << "a coin over the spikes at " << p.z - z0;
        EXPECT_FALSE(p.z - z0 >= 200.0f && p.z - z0 < 250.0f) << "a coin in the block at " << p.z - z0;
      }
      ++coins;
    }
  }
  // Every slot, the last ones too, gets its coins; the hazards' slots on the right lane only.
  for (std::size_t slot = 0; slot < perSlot.size(); ++slot) EXPECT_GT(perSlot[slot], 5) << "slot " << slot;
  EXPECT_GT(coins, 150u);
}

TEST_F(Course, TheCleanUpTriggerRemovesAPassedSegmentAtTheEndOfTheFrame) {
  lb::Ref<lb::GameObject> first(Segments()[0]);
  first->GetComponent<PlaneScript>()->SpawnNextPlane();
  lb::Ref<lb::GameObject> second(Segments()[1]);
  lb::GameObject* cleanUp = world->Find("Course/CleanUp");
  ASSERT_NE(cleanUp, nullptr);
  cleanUp->transform()->SetPosition({0, 0, 320});
  world->RunFrame(input, 1.0 / 30.0);  // the step sees the overlap; the destruction ends the frame
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_TRUE(gm().originalPlane);  // the design-time segment never goes
}

TEST_F(Course, TheCleanUpTriggerRemovesTheCoinsItPassesAndOnlyThose) {
  // Coins left behind the player would float above the death plane for the rest of the run,
  // their routines still running.
  lb::GameObject* tpl = world->Template("coin");
  ASSERT_NE(tpl, nullptr);
  const float lane = gm().lCenter->position().x;
  lb::Ref<lb::GameObject> passed(world->Instantiate(tpl, {lane, 10, 1000}, tpl->transform()->rotation()));
  lb::Ref<lb::GameObject> ahead(world->Instantiate(tpl, {-lane, 10, 1100}, tpl->transform()->rotation()));
  Frame(40);  // grown in and bouncing, as a coin the player runs past
  world->Find("Course/CleanUp")->transform()->SetPosition({0, 0, 1000});
  Frame();
  EXPECT_FALSE(passed);
  EXPECT_TRUE(ahead);
  EXPECT_EQ(CoinManager::Instance()->Coins(), 0);  // removed, not paid
}

struct CleanCase {
  const char* name;
  bool afterARun;
  friend void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }
};

class CleanScene : public Course, public ::testing::WithParamInterface<CleanCase> {};

TEST_P(CleanScene, LeavesTheDesignTimeSegmentAndOneFreshSuccessor) {
  lb::Ref<lb::GameObject> old(Segments()[0]);
  if (GetParam().afterARun) {
    StartRun();
    Frame(10);
    gm().playerController->Die();
  }
  const auto spawnedBefore = events.Named("segment").size();
  gm().CleanScene();
  Frame();
  EXPECT_FALSE(old);
  auto segs = Segments();
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0]->transform()->position(), gm().originalPlane->GetComponent<PlaneScript>()->planeHolderSize);
  EXPECT_EQ(events.Named("segment").size(), spawnedBefore + 1);
  EXPECT_EQ(gm().gameState(), GameState::Prepare);
}

INSTANTIATE_TEST_SUITE_P(States, CleanScene,
                         ::testing::Values(CleanCase{"WhileStillPreparing", false}, CleanCase{"AfterARun", true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Course, AnEnemyShuttlesBetweenItsEndsWithAPauseAtEach) {
  lb::GameObject* root = world->CreateGameObject("EnemyRig");
  lb::GameObject* a = world->CreateGameObject("A", root->transform());
  lb::GameObject* b = world->CreateGameObject("B", root->transform());
  a->transform()->SetPosition({0, 4, 1000});
  b->transform()->SetPosition({0, 4, 1030});
  lb::GameObject* enemy = world->CreateGameObject("Enemy", root->transform());
  auto* me = enemy->AddComponent<MovingEnemy>();
  me->pos1 = a->transform();
  me->pos2 = b->transform();
  me->movingEnemy = enemy->transform();
  me->delayBetweenTransform = 0.5f;
  std::vector<float> z;
  for (int i = 0; i < 150; ++i) {
    Frame();
    z.push_back(enemy->transform()->position().z);
  }
  // One frame of waiting, then a leg of 1 s at 30 units a second: 30 frames of one unit each,
  // ending on the far end.
  EXPECT_FLOAT_EQ(z[0], 1000.0f);
  EXPECT_NEAR(z[1], 1001.0f, 1e-3f);
  EXPECT_NEAR(z[30], 1030.0f, 1e-3f);
  EXPECT_NEAR(z[40], z[30], 1e-4f);  // pausing at the far end
  const float back = *std::min_element(z.begin() + 45, z.end());
  EXPECT_NEAR(back, 1000.0f, 1e-3f);
}

TEST_F(Course, ASidewaysPlatformCarriesThePlayerUnlessItJumpsOff) {
  auto& rpc = StartRun();
  Frame(40);  // standing on the left lane
  lb::GameObject* rig = world->CreateGameObject("Side");
  auto* mp = rig->AddComponent<MovingPlane>();
  lb::GameObject* lp = world->CreateGameObject("L", rig->transform());
  lb::GameObject* rp = world->CreateGameObject("R", rig->transform());
  lb::GameObject* plat = world->CreateGameObject("P", rig->transform());
  lp->transform()->SetLocalPosition({-15, -2, 0});
  rp->transform()->SetLocalPosition({15, -2, 0});
  mp->lPivot = lp->transform();
  mp->rPivot = rp->transform();
  mp->movingPlane = plat->transform();
  Frame();
  auto* collider = gm().playerController->GetComponent<lb::Collider>();
  mp->OnTriggerEnter(*collider);
  const float x0 = PlayerPos().x;
  Frame(40);
  EXPECT_NEAR(plat->transform()->position().x, 15.0f, 40.0f / 30.0f);
  EXPECT_NEAR(PlayerPos().x - x0, plat->transform()->position().x + 15.0f, 1e-3f);
  EXPECT_TRUE(rpc.overrideTransformX);
  EXPECT_EQ(rpc.lastdir, 0);
  // A second entry does not start it again.
  mp->OnTriggerEnter(*collider);
  EXPECT_FALSE(mp->moving());
}

TEST_F(Course, TheCameraFollowsAlongZOnlyAndResets) {
  CameraController& cam = *gm().cameraController;
  const glm::vec3 start = cam.transform()->position();
  StartRun();
  Frame(60);
  const glm::vec3 now = cam.transform()->position();
  EXPECT_EQ(now.x, start.x);
  EXPECT_EQ(now.y, start.y);
  EXPECT_GT(now.z, start.z + 40.0f);
  EXPECT_EQ(world->GetGlobalVector("_CamPos").z <= now.z, true);
  const glm::vec3 atDeath = cam.transform()->position();
  gm().GameOver();
  // The death moment's shake (half a second with the scene's values) ends where it began; the
  // camera does not follow the falling player meanwhile.
  Frame(30);
  EXPECT_EQ(cam.transform()->position(), atDeath);
  gm().CleanScene();
  EXPECT_EQ(cam.transform()->position(), start);
}

}  // namespace

// The difficulty curve beside the segment manager: its tiers swap the manager's list at their
// run times, counted from the start of play, and every new run starts again at the first tier.
class Difficulty : public Course {
protected:
  std::vector<std::string> ListNames() {
    std::vector<std::string> out;
    for (const auto& t : PlaneManager::Instance()->planeHolderTemplateList) out.push_back(t ? t->name() : "");
    return out;
  }
  DifficultyTier Tier(float at, std::vector<std::string> names) {
    DifficultyTier t;
    t.startTime = at;
    for (const auto& n : names) t.templates.push_back(world->Template(n));
    return t;
  }
  DifficultyCurve* Curve() { return PlaneManager::Instance()->GetComponent<DifficultyCurve>(); }
  /// Frames until the run has gone on for `seconds` of play.
  void PlayUntil(float seconds) {
    while (Curve()->RunTime() < seconds) Frame();
  }
};

TEST_F(Difficulty, TiersSwapTheListAtTheirRunTimesAndANewRunStartsAtTheFirst) {
  ASSERT_NE(Curve(), nullptr);
  // Out of order on purpose: the tier with the latest start not after the run's time holds.
  Curve()->tiers = {Tier(2.0f, {"seg_zigzag", "seg_gap_left"}), Tier(0.0f, {"seg_open"}), Tier(1.0f, {"seg_spikes"})};
  Curve()->Restart();
  EXPECT_EQ(ListNames(), std::vector<std::string>{"seg_open"});
  Frame(60);  // two seconds on the start screen do not count
  EXPECT_EQ(Curve()->RunTime(), 0.0f);
  EXPECT_EQ(ListNames(), std::vector<std::string>{"seg_open"});

  const auto tierChanges = events.Named("tier").size();
  StartRun();
  struct Step {
    float at;
    std::vector<std::string> list;
  };
  for (const Step& s : {Step{0.9f, {"seg_open"}}, Step{1.05f, {"seg_spikes"}}, Step{1.95f, {"seg_spikes"}},
                        Step{2.05f, {"seg_zigzag", "seg_gap_left"}}}) {
    PlayUntil(s.at);
    EXPECT_EQ(ListNames(), s.list) << "at " << Curve()->RunTime() << " s of play";
  }
  EXPECT_EQ(events.Named("tier").size(), tierChanges + 2);

  gm().playerController->Die();
  Frame();
  const float endOfRun = Curve()->RunTime();
  Frame(30);
  EXPECT_EQ(Curve()->RunTime(), endOfRun) << "a run over does not age";
  gm().CleanScene();
  Frame();
  EXPECT_EQ(Curve()->RunTime(), 0.0f);
  EXPECT_EQ(ListNames(), std::vector<std::string>{"seg_open"});
  // The fresh course of the new run is laid from the first tier already.
  EXPECT_EQ(events.Named("segment").back()["template"], "seg_open");
}

TEST_F(Difficulty, ASceneWithoutTheCurveKeepsItsOneList) {
  world->DestroyImmediate(Curve());
  ASSERT_EQ(Curve(), nullptr);
  const auto tierChanges = events.Named("tier").size();
  PlaneManager::Instance()->planeHolderTemplateList = {world->Template("seg_spikes")};
  StartRun();
  Frame(100);
  EXPECT_EQ(ListNames(), std::vector<std::string>{"seg_spikes"});
  gm().CleanScene();
  Frame();
  EXPECT_EQ(ListNames(), std::vector<std::string>{"seg_spikes"});
  EXPECT_EQ(events.Named("segment").back()["template"], "seg_spikes");
  EXPECT_EQ(events.Named("tier").size(), tierChanges);
}
