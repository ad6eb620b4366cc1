// Hazard scoring through the real scene: a straight test course of our own with spikes in
// chosen lanes, a player that runs it, and the points each hazard pays, times the multiplier of
// the take-off judge's streak.
#include "CourseFixture.h"

#include "course/TakeoffJudge.h"
#include "course/TakeoffMark.h"
#include "course/PlaneManager.h"
#include "economy/HazardScore.h"
#include "economy/ScoreManager.h"

using namespace Marvolt;
using namespace lbtest;

namespace {

class HazardScoring : public CourseFixture {
protected:
  void SetUp() override {
    CourseFixture::SetUp();
    // Only the test's own points count: the distance points never come.
    gm().pointCountingMode = GameManager::PointCountingMode::ByDistance;
    gm().distancePerPoint = 1e9f;
    // The scene's course goes; one long floor over both lanes takes its place.
    gm().originalPlane->SetActive(false);
    for (lb::Transform* t : PlaneManager::Instance()->transform()->children()) t->gameObject()->SetActive(false);
    lb::GameObject* floor = world->CreateGameObject("TestFloor");
    floor->SetLayer(world->LayerByName("Ground"));
    floor->transform()->SetPosition({0, -2, 1000});
    floor->AddComponent<lb::BoxCollider>()->size = {60, 4, 2000};
  }
  /// A spike in a lane (-1 left, +1 right) at z, as the course's spikes are built.
  void Spike(int lane, float z) {
    lb::GameObject* s = world->CreateGameObject("Spike");
    s->SetLayer(world->LayerByName("Hazard"));
    s->SetTag("DeathPlane");
    s->transform()->SetPosition({15.0f * float(lane), 2.0f, z});
    auto* box = s->AddComponent<lb::BoxCollider>();
    box->size = {10, 4, 6};
    box->isTrigger = true;
  }
  void RunTo(float z) {
    for (int i = 0; i < 2000 && PlayerPos().z < z; ++i) Frame();
  }
  int Score() { return ScoreManager::Instance()->Score(); }
};

TEST_F(HazardScoring, EachHazardPassedPaysItsPointsTimesTheStreaksMultiplier) {
  // The run's first jump takes the player to the left lane; the right lane's spikes pass by.
  for (float z : {100.0f, 150.0f, 200.0f, 250.0f, 300.0f}) Spike(1, z);
  StartRun();
  std::vector<int> scores;
  for (float z : {100.0f, 150.0f, 200.0f}) {
    RunTo(z + 10.0f);
    scores.push_back(Score());
  }
  // Four take-offs on marks (far ahead, judged as they came): the streak doubles what follows.
  TakeoffJudge& judge = *TakeoffJudge::Instance();
  for (int i = 0; i < 4; ++i) {
    lb::GameObject* o = world->CreateGameObject("Mark");
    o->transform()->SetPosition({0.0f, 0.0f, 5000.0f + 100.0f * float(i)});
    o->AddComponent<TakeoffMark>()->lane = 1;
    ASSERT_EQ(judge.JudgeTakeoff(5000.0f + 100.0f * float(i), 1, 33.0f), Judgement::Perfect);
  }
  ASSERT_EQ(judge.multiplier(), 2);
  for (float z : {250.0f, 300.0f}) {
    RunTo(z + 10.0f);
    scores.push_back(Score());
  }
  EXPECT_EQ(scores, (std::vector<int>{1, 2, 3, 5, 7}));
  EXPECT_EQ(HazardScore::Instance()->cleared(), 5);
  EXPECT_EQ(HazardScore::Instance()->pendingHazards(), 0u);
}

TEST_F(HazardScoring, AHazardThatKillsPaysNothingAndTheNextRunStartsAfresh) {
  Spike(-1, 120.0f);  // in the lane the first jump lands in
  StartRun();
  RunTo(110.0f);
  for (int i = 0; i < 30 && gm().gameState() == GameState::Playing; ++i) Frame();
  ASSERT_EQ(gm().gameState(), GameState::GameOver);
  EXPECT_EQ(Score(), 0);
  gm().CleanScene();
  EXPECT_EQ(HazardScore::Instance()->cleared(), 0);
  EXPECT_EQ(HazardScore::Instance()->pendingHazards(), 0u);
}

TEST_F(HazardScoring, TheStreakOfARunThatDiedDoesNotPayInTheNext) {
  // Run one: two spikes passed in the right lane, then death in the left.
  Spike(1, 100.0f);
  Spike(1, 150.0f);
  Spike(-1, 220.0f);
  const float start = StartRun().transform()->position().z;
  RunTo(170.0f);
  ASSERT_EQ(Score(), 1 + 1);
  ASSERT_EQ(HazardScore::Instance()->cleared(), 2);
  for (int i = 0; i < 90 && gm().gameState() == GameState::Playing; ++i) Frame();
  ASSERT_EQ(gm().gameState(), GameState::GameOver);
  gm().CleanScene();
  Frame();
  EXPECT_EQ(HazardScore::Instance()->cleared(), 0) << "the dead run's count outlived the clean-up";
  // Run two starts with a jump that is needed (a spike close ahead in the lane it leaves), so
  // nothing but the new run itself can start its streak afresh.
  Spike(1, start + 30.0f);
  StartRun();
  RunTo(start + 45.0f);
  EXPECT_EQ(gm().gameState(), GameState::Playing);
  EXPECT_EQ(Score(), 1) << "the first hazard of a run pays its points alone";
}

}  // namespace
