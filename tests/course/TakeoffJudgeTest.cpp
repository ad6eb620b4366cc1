// The take-off judgement: its windows at their edges, the streak's multiplier steps, and in the
// game scene the streak that judged take-offs build and a needless jump or a miss ends, the
// player's audio offset moving the judgement, and the `judge` and `died` events.
#include "CourseFixture.h"

#include "course/DeathHazard.h"
#include "course/TakeoffJudge.h"
#include "course/TakeoffMark.h"

using namespace Marvolt;
using namespace lbtest;

namespace {

TEST(TakeoffWindows, PerfectWithin50MsGoodWithin100MsBothSides) {
  struct WindowCase {
    double offsetMs;
    Judgement expected;
  };
  const WindowCase cases[] = {{0.0, Judgement::Perfect}, {50.0, Judgement::Perfect}, {-50.0, Judgement::Perfect},
                              {50.01, Judgement::Good},  {-50.01, Judgement::Good},  {100.0, Judgement::Good},
                              {-100.0, Judgement::Good}, {100.01, Judgement::None},  {-100.01, Judgement::None},
                              {-400.0, Judgement::None}};
  for (const WindowCase& c : cases) EXPECT_EQ(JudgeOffset(c.offsetMs), c.expected) << c.offsetMs;
}

TEST(TakeoffWindows, TheStreakMultipliesFromFourEightAndSixteen) {
  const std::pair<int, int> steps[] = {{0, 1}, {3, 1}, {4, 2}, {7, 2}, {8, 3}, {15, 3}, {16, 4}, {40, 4}};
  for (auto [streak, multiplier] : steps) EXPECT_EQ(StreakMultiplier(streak), multiplier) << streak;
}

TEST(DeathWords, EachCauseAndHazardHasThePanelsWord) {
  EXPECT_STREQ(DeathWord("deathplane", "spikes"), "SPIKED");
  EXPECT_STREQ(DeathWord("deathplane", "gap"), "FELL");
  EXPECT_STREQ(DeathWord("deathplane", "slab"), "FELL");
  EXPECT_STREQ(DeathWord("deathplane", "platform"), "FELL");
  EXPECT_STREQ(DeathWord("deathplane", "enemy"), "HIT");
  EXPECT_STREQ(DeathWord("stuck", "block"), "HELD BACK");
  EXPECT_STREQ(DeathWord("stuck", "platform"), "HELD BACK");
}

class TakeoffJudging : public CourseFixture {
protected:
  void SetUp() override {
    CourseFixture::SetUp();
    // The scene's course goes: the test's own marks stand alone.
    for (const auto& m : TakeoffMark::Live()) m->gameObject()->SetActive(false);
    StartRun();
    judge = TakeoffJudge::Instance();
    ASSERT_NE(judge, nullptr);
    base = PlayerPos().z + 1000.0f;
  }
  /// A mark in `lane` at z.
  TakeoffMark* Mark(int lane, float z) {
    lb::GameObject* o = world->CreateGameObject("Mark");
    o->transform()->SetPosition({15.0f * float(lane), 0.0f, z});
    auto* m = o->AddComponent<TakeoffMark>();
    m->lane = lane;
    return m;
  }
  /// A take-off `ms` after the mark at z, from `lane`, at the run's speed.
  Judgement TakeOff(float z, int lane, double ms) {
    return judge->JudgeTakeoff(z + float(ms / 1000.0) * kSpeed, lane, kSpeed);
  }

  static constexpr float kSpeed = 33.0f;
  TakeoffJudge* judge = nullptr;
  float base = 0.0f;
};

TEST_F(TakeoffJudging, JudgedTakeOffsBuildTheStreakAndANeedlessJumpEndsIt) {
  for (int i = 0; i < 5; ++i) Mark(i % 2 ? 1 : -1, base + 40.0f * float(i));
  EXPECT_EQ(TakeOff(base, -1, 20.0), Judgement::Perfect);
  EXPECT_EQ(TakeOff(base + 40.0f, 1, -80.0), Judgement::Good);
  EXPECT_EQ(TakeOff(base + 80.0f, -1, 0.0), Judgement::Perfect);
  EXPECT_EQ(TakeOff(base + 120.0f, 1, 49.0), Judgement::Perfect);
  EXPECT_EQ(judge->streak(), 4);
  EXPECT_EQ(judge->multiplier(), 2);
  // The mark nearest in the lane left, 150 ms off: needless, and the mark stays open.
  EXPECT_EQ(TakeOff(base + 160.0f, -1, 150.0), Judgement::None);
  EXPECT_EQ(judge->streak(), 0);
  EXPECT_EQ(judge->bestStreak(), 4);
  // A take-off from the other lane is not judged against this lane's mark.
  EXPECT_EQ(TakeOff(base + 160.0f, 1, 0.0), Judgement::None);

  const auto judged = events.Named("judge");
  ASSERT_EQ(judged.size(), 6u);
  EXPECT_EQ(judged[1]["kind"], "good");
  EXPECT_EQ(judged[1]["offsetMs"], -80);
  EXPECT_EQ(judged[1]["streak"], 2);
  EXPECT_EQ(judged[4]["kind"], "none");
  EXPECT_EQ(judged[4]["offsetMs"], 150);
  EXPECT_EQ(judged[4]["streak"], 0);
}

TEST_F(TakeoffJudging, AMarkPassedInItsLaneWithoutATakeOffIsAMissThatEndsTheStreak) {
  Mark(-1, base);
  Mark(1, base + 40.0f);
  Mark(-1, base + 80.0f);
  ASSERT_EQ(TakeOff(base, -1, 0.0), Judgement::Perfect);
  ASSERT_EQ(judge->streak(), 1);
  // Within 100 ms past the right lane's mark nothing is settled yet.
  judge->SettlePassed(base + 40.0f + 0.099f * kSpeed, 1, kSpeed);
  EXPECT_EQ(judge->streak(), 1);
  // Past its window, still in its lane: a miss.
  judge->SettlePassed(base + 40.0f + 0.101f * kSpeed, 1, kSpeed);
  EXPECT_EQ(judge->streak(), 0);
  EXPECT_EQ(events.Named("judge").back()["kind"], "miss");
  EXPECT_TRUE(events.Named("judge").back()["offsetMs"].is_null());
  // A mark passed while running in the other lane is no miss, and a judged one neither.
  ASSERT_EQ(TakeOff(base + 80.0f, -1, 0.0), Judgement::Perfect);
  const auto count = events.Named("judge").size();
  judge->SettlePassed(base + 200.0f, 1, kSpeed);
  EXPECT_EQ(events.Named("judge").size(), count);
  EXPECT_EQ(judge->streak(), 1);
}

TEST_F(TakeoffJudging, ThePlayersAudioOffsetIsTakenOffFirst) {
  prefs.SetInt(TakeoffJudge::AUDIO_OFFSET_KEY, 80);
  Mark(-1, base);
  Mark(1, base + 40.0f);
  // Heard 80 ms late, a take-off 110 ms after the mark is 30 ms after what the player heard.
  EXPECT_EQ(TakeOff(base, -1, 110.0), Judgement::Perfect);
  EXPECT_EQ(events.Named("judge").back()["offsetMs"], 30);
  EXPECT_EQ(TakeOff(base + 40.0f, 1, 0.0), Judgement::Good);
}

TEST_F(TakeoffJudging, ANewRunStartsTheStreakAfresh) {
  Mark(-1, base);
  ASSERT_EQ(TakeOff(base, -1, 0.0), Judgement::Perfect);
  gm().GameOver();
  EXPECT_EQ(judge->bestStreak(), 1) << "the game-over panel shows the dead run's best";
  gm().CleanScene();
  StartRun();
  EXPECT_EQ(judge->streak(), 0);
  EXPECT_EQ(judge->bestStreak(), 0);
}

}  // namespace
