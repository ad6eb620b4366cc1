// The reward screen: the whole sequence with its timings, one credit per accepted reward, the
// lock on Reward and Close while it runs, a reward of 0, and a screen hidden mid-sequence.
#include "support/GameFixture.h"

#include "economy/CoinManager.h"
#include "platform/Presentation.h"
#include "ui/RewardUIController.h"

using namespace lb;
using Marvolt::CoinManager;
using Marvolt::RewardUIController;

namespace {

// Holds a coin manager, a sound manager and the reward screen with its parts. The `ui` pointer is
// fetched once per test and is valid only until Close destroys the screen, so it must not be used
// after that.
class RewardScreenTest : public lbtest::GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Two starting values matter to the tests. The gift box begins hidden, so seeing it proves
    // that Reward switched it on, and the amount text begins as "keep", which shows whether the
    // count-up ever wrote to it.
    nlohmann::json screen = {
        {"name", "RewardUI"},
        {"components",
         {{{"type", "RewardUIController"},
           {"animatedGiftBox", {{"ref", "RewardUI/GiftBox"}}},
           {"congratsText", {{"ref", "RewardUI/Congrats"}}},
           {"sunburst", {{"ref", "RewardUI/Sunburst"}}},
           {"reward", {{"ref", "RewardUI/Reward"}}},
           {"rewardText", {{"ref", "RewardUI/Reward/Amount"}}}}}},
        {"children",
         {{{"name", "GiftBox"}, {"active", false}},
          {{"name", "Congrats"}},
          {{"name", "Sunburst"}},
          {{"name", "Reward"},
           {"components",
            {{{"type", "Animator"},
              {"states", {"Idle", "Shown"}},
              {"transitions", {{{"from", "Any"}, {"trigger", "Reward"}, {"to", "Shown"}}}}}}},
           {"children", {{{"name", "Amount"}, {"components", {{{"type", "Text"}, {"text", "keep"}}}}}}}}}}};
    // Both clips are set so that each playback can be counted by name from the "sound" events.
    nlohmann::json sound = {{"type", "SoundManager"},
                            {"tick", {{"clip", {{"asset", "audio/sfx/tick.ogg"}}}}},
                            {"rewarded", {{"clip", {{"asset", "audio/sfx/rewarded.ogg"}}}}}};
    nlohmann::json scene = {{"objects",
                             {{{"name", "Coins"}, {"components", {{{"type", "CoinManager"}}}}},
                              {{"name", "Sound"}, {"components", {sound}}},
                              screen}}};
    ASSERT_TRUE(world->LoadSceneData("Reward", scene));
    Frame();
    ui = world->Find("RewardUI")->GetComponent<RewardUIController>();
  }
  // Searches below the screen's own transform, which also finds parts that are switched off, such
  // as the gift box after the burst. A wrong path is not handled, as the result is dereferenced
  // directly.
  GameObject* Part(const char* path) { return world->Find("RewardUI")->transform()->Find(path)->gameObject(); }
  int Sounds(const std::string& name) const {
    int n = 0;
    // The comparison adds 1 for a matching name and 0 otherwise.
    for (const auto& s : events.Named("sound")) n += s["name"] == name;
    return n;
  }
  /// Frames until the sequence ends; returns the game time it took.
  double RunToEnd(double since) {
    // The cap of 600 frames is 20 s of game time. A sequence that never ends leaves the loop there
    // and then fails the upper time limit of the timing test.
    for (int i = 0; i < 600 && ui->IsRewarding(); ++i) Frame();
    return world->time().time - since;
  }
  RewardUIController* ui = nullptr;
};

TEST_F(RewardScreenTest, FullSequenceCreditsOnceWithItsTimings) {
  const int before = CoinManager::Instance()->Coins();
  const double start = world->time().time;
  // The checks that follow run before a frame does, so Reward itself must show the box and hide
  // the congratulations and the reward part.
  ui->Reward(100);
  EXPECT_TRUE(Part("GiftBox")->activeSelf());
  EXPECT_FALSE(Part("Congrats")->activeSelf());
  EXPECT_FALSE(Part("Reward")->activeSelf());
  Frame(30);  // shaking
  // 30 frames are 1 s, halfway through the 2 s shake, so the scale on each axis must lie within
  // the shake's range.
  const glm::vec3 s = Part("GiftBox")->transform()->localScale();
  for (float c : {s.x, s.y, s.z}) {
    EXPECT_GE(c, 0.9f);
    EXPECT_LE(c, 1.3f);
  }
  // Locked while it runs: a second reward and a close are ignored.
  ui->Reward(100);
  // The screen must survive this Close. That the second Reward was dropped shows later: the coins
  // rise by 100 rather than 200, and there is a single "reward" event.
  ui->Close();
  EXPECT_TRUE(world->Find("RewardUI"));
  const double took = RunToEnd(start);
  // 2.0 + 0.15 + 100 * 0.03 + 0.2 + 3.0 at least; whole frames of 1/30 s make it longer.
  EXPECT_GE(took, 8.35);
  // The 100 waits of 0.03 s, each rounded up to a frame of 1/30 s, take about 3.33 s instead of
  // 3.0. That brings the total to roughly 8.7 s, just under this limit.
  EXPECT_LE(took, 8.8);
  EXPECT_EQ(CoinManager::Instance()->Coins(), before + 100);
  ASSERT_EQ(events.Named("reward").size(), 1u);
  EXPECT_EQ(events.Named("reward")[0]["value"], 100);
  // Credited after the shake, the burst and the count-up.
  EXPECT_GE(events.Named("reward")[0]["time"].get<double>() - start, 2.15 + 100 * 0.03);
  // The count-up ticks once per coin, while the closing sound plays once for the whole reward.
  EXPECT_EQ(Sounds("tick"), 100);
  EXPECT_EQ(Sounds("rewarded"), 1);
  EXPECT_EQ(Part("Reward/Amount")->GetComponent<Text>()->text, "100");
  EXPECT_FALSE(Part("GiftBox")->activeSelf());
  EXPECT_TRUE(Part("Congrats")->activeSelf());
  EXPECT_TRUE(Part("Sunburst")->activeSelf());
  EXPECT_EQ(Part("Reward")->GetComponent<Animator>()->CurrentState(), "Shown");
  // With the sequence over the lock is gone, and the same call that was ignored earlier now
  // removes the screen at once, without a further frame.
  ui->Close();
  EXPECT_FALSE(world->Find("RewardUI"));
}

TEST_F(RewardScreenTest, BurstGrowsTowardTwentyBeforeTheBoxGoes) {
  ui->Reward(5);
  float largest = 0.0f;
  // 75 frames are 2.5 s, enough to cover the 2.0 s shake and the 0.15 s burst. The box is tested
  // again after each frame because that frame may have hidden it.
  for (int i = 0; i < 75 && Part("GiftBox")->activeSelf(); ++i) {
    Frame();
    if (Part("GiftBox")->activeSelf()) largest = std::max(largest, Part("GiftBox")->transform()->localScale().x);
  }
  // The lerp runs over 0.2 s but stops after 0.15 s: short of 20, well past the shake's 1.3.
  EXPECT_GT(largest, 10.0f);
  EXPECT_LT(largest, 20.0f);
}

TEST_F(RewardScreenTest, RewardOfZeroStillCongratulates) {
  const int before = CoinManager::Instance()->Coins();
  ui->Reward(0);
  // The returned duration is not used here, so the starting time passed in does not matter.
  RunToEnd(0.0);
  EXPECT_EQ(Part("Reward/Amount")->GetComponent<Text>()->text, "keep");
  EXPECT_TRUE(Part("Reward")->activeSelf());
  EXPECT_EQ(Sounds("tick"), 0);
  EXPECT_EQ(Sounds("rewarded"), 1);
  EXPECT_TRUE(Part("Congrats")->activeSelf());
  EXPECT_EQ(CoinManager::Instance()->Coins(), before);
  // A zero reward still writes its event, with value 0, although the coins do not change.
  ASSERT_EQ(events.Named("reward").size(), 1u);
  EXPECT_EQ(events.Named("reward")[0]["value"], 0);
}

TEST_F(RewardScreenTest, ScreenHiddenMidSequenceStillPaysAndUnlocks) {
  const int before = CoinManager::Instance()->Coins();
  ui->Reward(40);
  // 20 frames are about 0.67 s, still inside the shake, so no coin has been counted when the
  // screen is hidden. The full 40 must then be paid by SetActive itself, as no frame runs before
  // the check.
  Frame(20);
  world->Find("RewardUI")->SetActive(false);
  EXPECT_EQ(CoinManager::Instance()->Coins(), before + 40);
  EXPECT_FALSE(ui->IsRewarding());
  ui->gameObject()->SetActive(true);
  // That this reward is accepted proves the lock was released. The total is 40 + 10 = 50, with one
  // event for each reward.
  ui->Reward(10);
  RunToEnd(0.0);
  EXPECT_EQ(CoinManager::Instance()->Coins(), before + 50);
  EXPECT_EQ(events.Named("reward").size(), 2u);
}

TEST_F(RewardScreenTest, OperationsAreReported) {
  ui->Reward(0);
  // Close is called while the sequence is running, so it has no effect on the screen, but the
  // operation is still reported.
  ui->Close();
  const auto ops = events.Named("ui");
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0]["op"], "Reward");
  EXPECT_EQ(ops[1]["op"], "Close");
}

}  // namespace
