// The spectrum walls: which bands a moving wall follows, the layout of a segment, targets from
// the bands, the rise and fall of a wall, the viewing window, spawning and the segment pool.
#include "AudioFixture.h"

#include "audio/MovingWall.h"
#include "audio/SoundManager.h"
#include "audio/SpectrumPeak.h"
#include "audio/Wall.h"
#include "audio/WallManager.h"
#include "course/CameraController.h"
#include "course/PlaneScript.h"
#include "game/GameManager.h"
#include "platform/PhysicsComponents.h"
#include "platform/Presentation.h"

#include <cmath>
#include <map>
#include <set>

using namespace Marvolt;
using namespace lbtest;

namespace {

// One row of the band table: a height slot and the band index and blend value expected for it.
struct PickCase {
  int slot;
  int sampleIndex;
  float x;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PickCase. It makes a failing row show its slot instead of raw bytes.
void PrintTo(const PickCase& c, std::ostream* os) { *os << "slot " << c.slot; }

class BandPick : public ::testing::TestWithParam<PickCase> {};

TEST_P(BandPick, TellingRowsOfTheDefaultLayout) {
  const PickCase& c = GetParam();
  // The first argument is a wall's indexY, which is twice its slot. With 50 walls the slots run
  // from 0 to 24, so indexY runs from 0 to 48.
  const MovingWall::BandPick pick = MovingWall::PickBands(float(2 * c.slot), 50, 8);
  EXPECT_EQ(pick.sampleIndex, c.sampleIndex);
  EXPECT_NEAR(pick.x, c.x, 1e-5f);
}

// The rows fit the position 7 - indexY / 7: its whole part is the band and x is the square root of
// the rest. Slot 4 has indexY 8, so 7 - 8/7 = 5 + 6/7, giving band 5 and sqrt(6/7). Slot 0 lands
// exactly on 7, where the band is held at 6 and x is 0.
INSTANTIATE_TEST_SUITE_P(Defaults, BandPick,
                         ::testing::Values(PickCase{0, 6, 0.0f}, PickCase{1, 6, std::sqrt(5.0f / 7.0f)},
                                           PickCase{3, 6, std::sqrt(1.0f / 7.0f)},
                                           PickCase{4, 5, std::sqrt(6.0f / 7.0f)}, PickCase{7, 5, 0.0f},
                                           PickCase{21, 1, 0.0f}, PickCase{24, 0, std::sqrt(1.0f / 7.0f)}));

// Tests set the camera and the bands by hand on the shared manager instances, then either run
// frames or call UpdateTargetScale directly. Wall depths count from the camera, which LoadWalls
// leaves at z 0.
class WallTest : public AudioFixture {
protected:
  /// Managers that are awake but never start (so only the test moves bands and camera), the
  /// segment and moving-wall templates, and `objects` added to the scene.
  void LoadWalls(int walls = 50, bool enable = true, nlohmann::json objects = nlohmann::json::array()) {
    world->AddTemplate("mw", {{"name", "MW"}, {"scale", {4, 6, 8}}, {"components", {{{"type", "MovingWall"}}}}});
    // The segment names its own template as wallTemplate, so a spawned segment can spawn the next
    // one in the same way.
    world->AddTemplate(
        "seg",
        {{"name", "Seg"},
         {"components",
          {{{"type", "Wall"}, {"wallTemplate", {{"template", "seg"}}}, {"wallChildTemplate", {{"template", "mw"}}}}}},
         {"children", {{{"name", "Side"}, {"position", {50, 0, 0}}}}}});
    nlohmann::json scene = {{{"name", "GM"},
                             {"components",
                              {{{"type", "GameManager"},
                                {"enabled", false},
                                {"numberOfMovingWall", walls},
                                {"enableMovingWall", enable},
                                {"cameraController", {{"ref", "Cam"}}},
                                {"originalWall", {{"ref", "First"}}}}}}},
                            {{"name", "Sound"}, {"components", {{{"type", "SoundManager"}, {"enabled", false}}}}},
                            {{"name", "Cam"}, {"components", {{{"type", "CameraController"}, {"enabled", false}}}}},
                            {{"name", "Pool"}, {"components", {{{"type", "WallManager"}}}}},
                            {{"instance", "seg"}, {"name", "First"}}};
    for (auto& o : objects) scene.push_back(o);
    Load({{"objects", scene}});
    // Has to follow Load, which creates the SoundManager instance. The eight bands match the band
    // count in the table above.
    SoundManager::Instance()->sampleDownData.assign(8, 0.0f);
    SetCamera(0.0f);
  }
  void SetCamera(float z) { GameManager::Instance()->cameraController->camPos = {0.0f, 0.0f, z}; }
  // Targets depend on a band measured against maxVol: 0.5 against 0.5 is full height, and 0
  // against 0.5 is the lowest.
  void SetBands(float value, float maxVol) {
    SoundManager::Instance()->sampleDownData.assign(8, value);
    SoundManager::Instance()->maxVol = maxVol;
  }
  Wall& First() { return *world->Find("First")->GetComponent<Wall>(); }
  GameManager& gm() { return *GameManager::Instance(); }
  // A wall outside any segment gets no targets from a segment's routine, so the target a test
  // writes stays in force.
  static nlohmann::json Standalone(const std::string& name, float z, float xScale) {
    return {
        {"name", name}, {"position", {0, 0, z}}, {"scale", {xScale, 6, 8}}, {"components", {{{"type", "MovingWall"}}}}};
  }
  MovingWall& Moving(const std::string& name) { return *world->Find(name)->GetComponent<MovingWall>(); }
};

TEST_F(WallTest, ASegmentScattersFiftyWallsOverEveryDepthAndDistinctHeightSlots) {
  LoadWalls();
  Frame();
  const auto& walls = First().movingWalls();
  ASSERT_EQ(walls.size(), 50u);
  std::set<int> depths;
  // Counts walls for each side and slot, to show that no two share a height on the same side.
  std::map<std::pair<bool, int>, int> slots;  // (positive side, slot) -> count
  for (const auto& m : walls) {
    const glm::vec3 p = m->transform()->localPosition();
    depths.insert(int(std::lround(p.z)));
    EXPECT_NEAR(std::abs(p.x), 50.0f, 1e-4f);
    EXPECT_GE(p.y, 200.0f);
    EXPECT_LE(p.y, 392.0f + 1e-3f);
    // Heights step by 8 from 200, so slot 24, the highest, lies at 200 + 24 * 8 = 392.
    const int slot = int(std::lround((p.y - 200.0f) / 8.0f));
    EXPECT_FLOAT_EQ(m->indexY, float(2 * slot));
    ++slots[{p.x > 0, slot}];
  }
  EXPECT_EQ(depths.size(), 50u);
  EXPECT_EQ(*depths.begin(), 0);
  EXPECT_EQ(*depths.rbegin(), 490);
  for (const auto& [key, count] : slots) {
    // This place is exempt because it also takes leftover walls, so its count is not held to one.
    if (key.first && key.second == 0) continue;
    EXPECT_EQ(count, 1) << "side " << key.first << " slot " << key.second;
  }
}

TEST_F(WallTest, AnOddWallCountPutsTheLeftoverWallInSlotZeroOnThePositiveSide) {
  LoadWalls(5);
  Frame();
  const auto& walls = First().movingWalls();
  ASSERT_EQ(walls.size(), 5u);
  int positiveZero = 0;
  for (const auto& m : walls)
    positiveZero += m->transform()->localPosition().x > 0 &&
                    std::abs(m->transform()->localPosition().y - 200.0f) < 1e-3f;
  // At least one, not exactly one, because slot zero on this side is not reserved for the leftover
  // wall.
  EXPECT_GE(positiveZero, 1);
}

TEST_F(WallTest, TargetsRunFromFourForSilentBandsTo324ForTheLoudestAndStayPutWhenAllIsSilent) {
  LoadWalls();
  Frame();
  SetCamera(-150.0f);  // the window covers wall depths below 250
  auto inWindow = [](const MovingWall& m) { return m.pos.z - -150.0f > 100.0f && m.pos.z - -150.0f < 400.0f; };
  SetBands(0.5f, 0.5f);
  First().UpdateTargetScale();
  // Walls outside the window are skipped, so their targets still hold the initial 0.
  for (const auto& m : First().movingWalls()) EXPECT_FLOAT_EQ(m->targetScale.x, inWindow(*m) ? 324.0f : 0.0f);
  SetBands(0.0f, 0.5f);
  First().UpdateTargetScale();
  for (const auto& m : First().movingWalls()) {
    if (!inWindow(*m)) continue;
    EXPECT_FLOAT_EQ(m->targetScale.x, 4.0f);
  }
  // No loudest band to measure against: each wall keeps its own scale.
  SetBands(0.0f, 0.0f);
  // Dividing by a maxVol of zero would give NaN scales, so this case has to be handled apart.
  First().UpdateTargetScale();
  for (const auto& m : First().movingWalls()) {
    if (!inWindow(*m)) continue;
    EXPECT_FLOAT_EQ(m->targetScale.x, m->localScale.x);
    EXPECT_FLOAT_EQ(m->targetScale.y, 6.0f);
  }
}

TEST_F(WallTest, TheSegmentRoutineHandsOutTargetsThirtyTimesASecond) {
  LoadWalls();
  Frame();
  SetCamera(-150.0f);
  SetBands(1.0f, 1.0f);
  Frame(2);  // end of the first frame, then 1/30 s
  int targeted = 0;
  // The test never calls UpdateTargetScale here, so a target of 324 can only have come from the
  // segment's own routine.
  for (const auto& m : First().movingWalls()) targeted += m->targetScale.x == 324.0f;
  EXPECT_GT(targeted, 0);
}

TEST_F(WallTest, ARiseIsTakenAtOnceAndAFallLosesAbout63PercentInOneSecond) {
  // "Up" climbs from 10 to 310 and "Down" drops from 304 to 4, so both have 300 units to cover.
  LoadWalls(50, true, {Standalone("Up", 200, 10), Standalone("Down", 200, 304)});
  Frame();
  Moving("Up").targetScale = {310, 6, 8};
  Moving("Down").targetScale = {4, 6, 8};
  Frame();
  EXPECT_FLOAT_EQ(world->Find("Up")->transform()->localScale().x, 310.0f);
  // Together with the frame above this makes 30 frames, or one second. Closing 1/30 of the gap in
  // each frame leaves (29/30)^30, about 0.36 of it, so about 0.64 is lost, inside the bounds
  // below.
  Frame(29);
  const float fallen = (304.0f - world->Find("Down")->transform()->localScale().x) / 300.0f;
  EXPECT_GT(fallen, 0.62f);
  EXPECT_LT(fallen, 0.66f);
  EXPECT_FLOAT_EQ(world->Find("Down")->transform()->localScale().y, 6.0f);
}

TEST_F(WallTest, OnlyWallsStrictlyBetween100And400AheadMove) {
  LoadWalls(50, true,
            {Standalone("At100", 100, 10), Standalone("At400", 400, 10), Standalone("In101", 101, 10),
             Standalone("In399", 399, 10)});
  Frame();
  // The camera is at z 0, so each wall's z is its distance ahead. One frame is enough to judge
  // them, since a rise is taken at once.
  for (const char* n : {"At100", "At400", "In101", "In399"}) Moving(n).targetScale = {200, 6, 8};
  Frame();
  EXPECT_FLOAT_EQ(world->Find("At100")->transform()->localScale().x, 10.0f);
  EXPECT_FLOAT_EQ(world->Find("At400")->transform()->localScale().x, 10.0f);
  EXPECT_FLOAT_EQ(world->Find("In101")->transform()->localScale().x, 200.0f);
  EXPECT_FLOAT_EQ(world->Find("In399")->transform()->localScale().x, 200.0f);
}

TEST_F(WallTest, AKickFlashTintsTheWallsInViewEachOnItsOwnMesh) {
  auto meshed = [](const std::string& name, float z) {
    nlohmann::json wall = Standalone(name, z, 10);
    wall["components"].push_back({{"type", "MeshRenderer"}});
    return wall;
  };
  LoadWalls(
      4, true,
      {meshed("Near", 200), meshed("Far", 600), {{"name", "Peak"}, {"components", {{{"type", "SpectrumPeak"}}}}}});
  Frame();
  auto tint = [&](const std::string& name) { return world->Find(name)->GetComponent<lb::MeshRenderer>()->tint.r; };
  // Ten quiet passes last a third of a second. The ASSERT inside returns from this lambda only, so
  // the test itself would carry on after a failure.
  auto kick = [&] {
    // Quiet passes for longer than the gap between kicks, then a loud one.
    for (int i = 0; i < 10; ++i) SpectrumPeak::Instance()->Feed(0.05f, 0.05f, 1.0f / 30, "song");
    SpectrumPeak::Instance()->Feed(1.0f, 1.0f, 1.0f / 30, "song");
    ASSERT_GT(SpectrumPeak::Instance()->Flash(), 0.0f);
  };
  kick();
  Frame();
  EXPECT_GT(tint("Near"), 1.0f);
  EXPECT_FLOAT_EQ(tint("Far"), 1.0f);

  // A copy of a wall that has flashed brightens its own mesh, never the original's.
  lb::GameObject* copy = world->Instantiate(world->Find("Near"));
  copy->SetName("Copy");
  Frame(30);  // the flash fades and both go back to white
  ASSERT_FLOAT_EQ(tint("Near"), 1.0f);
  // The window test reads pos, so this takes the original out of view while the copy stays at 200.
  // If the two shared their tint, the original would brighten along with the copy.
  Moving("Near").pos.z = 600;  // out of view from now on
  kick();
  Frame();
  EXPECT_GT(tint("Copy"), 1.0f);
  EXPECT_FLOAT_EQ(tint("Near"), 1.0f);
}

TEST_F(WallTest, WithTheWallsSwitchedOffNothingMoves) {
  LoadWalls(50, false, {Standalone("Up", 200, 10)});
  Frame();
  // "Up" is now 200 + 150 = 350 ahead, well inside the window, and the bands are at full. Only the
  // switch can keep the walls still.
  SetCamera(-150.0f);
  SetBands(1.0f, 1.0f);
  Moving("Up").targetScale = {310, 6, 8};
  Frame(3);
  EXPECT_FLOAT_EQ(world->Find("Up")->transform()->localScale().x, 10.0f);
  for (const auto& m : First().movingWalls()) EXPECT_EQ(m->targetScale.x, 0.0f);
}

TEST_F(WallTest, EnteringASegmentSpawnsOneSuccessorOnlyOnceAndOnlyForThePlayer) {
  // "Runner" carries the Player tag and "Rock" has none, so the pair shows that the tag decides.
  LoadWalls(4, true,
            {{{"name", "Runner"}, {"tag", "Player"}, {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}}}}},
             {{"name", "Rock"}, {"components", {{{"type", "BoxCollider"}}}}}});
  Frame();
  lb::Collider& player = *world->Find("Runner")->GetComponent<lb::BoxCollider>();
  lb::Collider& rock = *world->Find("Rock")->GetComponent<lb::BoxCollider>();
  First().OnTriggerEnter(rock);
  EXPECT_TRUE(gm().InstantiatedWall.empty());
  First().OnTriggerEnter(player);
  // The second entry finds spawned already set and adds nothing.
  First().OnTriggerEnter(player);
  ASSERT_EQ(gm().InstantiatedWall.size(), 1u);
  lb::GameObject* next = gm().InstantiatedWall[0].Get();
  EXPECT_EQ(next->transform()->position(), glm::vec3(0, 0, 500));
  // The successor must start with the flag clear, or the course would end with it.
  EXPECT_FALSE(next->GetComponent<Wall>()->spawned);
  EXPECT_TRUE(First().spawned);
}

TEST_F(WallTest, ANewSegmentIsACopyOfTheTemplateNotOfTheSegmentThatSpawnedIt) {
  // Copying the spawning segment would bring its walls along, one more set with every segment.
  LoadWalls(4);
  Frame();
  // The children are "Side" and the four walls, which are generated as children of the segment
  // once a frame has run.
  ASSERT_EQ(world->Find("First")->transform()->childCount(), 1 + 4);
  lb::GameObject* next = First().SpawnNewWall();
  Frame();
  // Goes on to a second generation because the growth would add up: copying whole segments would
  // give 9 children here and then 13, instead of 5 each time.
  lb::GameObject* after = next->GetComponent<Wall>()->SpawnNewWall();
  Frame();
  for (lb::GameObject* segment : {next, after}) {
    EXPECT_EQ(segment->transform()->childCount(), 1 + 4);
    EXPECT_EQ(segment->GetComponent<Wall>()->movingWalls().size(), 4u);
  }
}

TEST_F(WallTest, TheCleanUpTriggerPoolsAPassedSegmentOnceAndNeverTheScenesOwn) {
  LoadWalls(4);
  Frame();
  lb::GameObject* a = First().SpawnNewWall();
  Frame();
  lb::GameObject* sweeper = world->CreateGameObject("Sweeper");
  sweeper->SetTag("CleanUp");
  lb::Collider& broom = *sweeper->AddComponent<lb::BoxCollider>();
  // The trigger sits on a child, but the whole segment above it is what gets pooled.
  auto* passed = a->transform()->Find("Side")->gameObject()->AddComponent<HideObject>();
  auto* own = world->Find("First")->transform()->Find("Side")->gameObject()->AddComponent<HideObject>();
  // Entered twice before it is reused (two colliders of the sweeper, say): pooled once.
  passed->OnTriggerEnter(broom);
  passed->OnTriggerEnter(broom);
  own->OnTriggerEnter(broom);
  EXPECT_EQ(WallManager::Instance()->wallList.size(), 1u);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(world->Find("First")->activeSelf());
  // Without a pool (the scene being torn down) the trigger does nothing, and does not crash.
  world->DestroyImmediate(world->Find("Pool"));
  ASSERT_EQ(WallManager::Instance(), nullptr);
  passed->OnTriggerEnter(broom);
  EXPECT_FALSE(a->activeSelf());
}

TEST_F(WallTest, ThePoolHandsOutTheOldestSegmentWhichFollowsTheSpectrumAgainAndSpawnsAgain) {
  LoadWalls(4);
  Frame();
  WallManager& pool = *WallManager::Instance();
  lb::GameObject* a = First().SpawnNewWall();
  lb::GameObject* b = a->GetComponent<Wall>()->SpawnNewWall();
  ASSERT_NE(a, b);
  Frame();  // both generate their walls
  // Set by hand so that the check after reuse shows the flag being cleared, not merely never set.
  a->GetComponent<Wall>()->spawned = true;
  // The order matters: "a" goes in first and must come out first.
  pool.HideObject(a);
  pool.HideObject(b);
  pool.HideObject(a);                     // already pooled
  pool.HideObject(world->Find("First"));  // the scene's segment is never pooled
  ASSERT_EQ(pool.wallList.size(), 2u);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(world->Find("First"));

  // Reused far ahead: the oldest comes back at its new place, ready to spawn again.
  lb::GameObject* front = world->Find("First");
  // Moves the spawning segment far off, so the reused one must be placed at 3000 + 500 and cannot
  // pass by staying at its old z of 500.
  front->transform()->SetPosition({0, 0, 3000});
  EXPECT_EQ(First().SpawnNewWall(), a);
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_EQ(a->transform()->position(), glm::vec3(0, 0, 3500));
  Wall& reused = *a->GetComponent<Wall>();
  EXPECT_FALSE(reused.spawned);
  ASSERT_EQ(reused.movingWalls().size(), 4u);
  // The cached pos has to move along with the segment. With the old depths the walls would fall
  // outside the viewing window and never move.
  for (const auto& m : reused.movingWalls()) EXPECT_GE(m->pos.z, 3500.0f);
  // Reuse is recorded as well: "a", "b" and "a" again make three. Handing out "b" and then a new
  // copy brings it to five below.
  EXPECT_EQ(gm().InstantiatedWall.size(), 3u);

  // The window now covers z from 3450 to 3750, which takes in the near part of the reused segment.
  SetCamera(3500.0f - 150.0f);
  SetBands(1.0f, 1.0f);
  // Only frames are run, so the targets show that the segment's routine works again after it was
  // switched off in the pool.
  Frame(2);
  int targeted = 0;
  for (const auto& m : reused.movingWalls()) targeted += m->targetScale.x == 324.0f;
  EXPECT_GT(targeted, 0);

  EXPECT_EQ(First().SpawnNewWall(), b);
  EXPECT_TRUE(pool.wallList.empty());
  lb::GameObject* fresh = First().SpawnNewWall();  // empty pool: a new copy
  EXPECT_NE(fresh, a);
  EXPECT_NE(fresh, b);
  EXPECT_EQ(gm().InstantiatedWall.size(), 5u);
}

}  // namespace
