// The advertising manager on the game scene with the scripted ad service: the game-over ad and
// the stored switch that turns it off, the plain video and its rewarded fallback, the audio
// muted during a rewarded video, and the reward paid once.
#include "support/GameFixture.h"

#include "audio/Brisko_SoundManager.h"
#include "backends/headless/ScriptedAdService.h"
#include "platform/AudioSource.h"
#include "services/Brisko_Ads_Manager.h"
#include "support/LogCapture.h"

using namespace Marvolt;
using namespace lbtest;

namespace {

// Drives the manager on a loaded scene against a scripted service: `ready` names the placements
// that can be shown, shown() lists the ones that were, and End() delivers the result of the open
// show. A test sets `ready`, calls the manager, reads the mute flags while the show is open, then
// calls End() and checks what came of it: the flags, the reward, the log or the `ad` events. The
// service is installed before the scene loads and stays the same object for the whole test.
class AdsTest : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    lb::SetAds(&service);
    Load();
    Frame();
  }
  // The global pointer is cleared before this object, and `service` with it, is destroyed; left
  // behind, it would dangle.
  void TearDown() override {
    GameFixture::TearDown();
    lb::SetAds(nullptr);
  }
  // Dereferences the singleton, so it is good only while the manager exists; the test that
  // destroys the manager does not call it afterwards.
  Brisko_Ads_Manager& ads() { return *Brisko_Ads_Manager::Instance(); }
  bool musicMuted() { return Brisko_SoundManager::Instance()->audioSourceMusic->mute; }
  bool sfxMuted() { return Brisko_SoundManager::Instance()->audioSourceSfx->mute; }

  lb::ScriptedAdService service;
};

TEST_F(AdsTest, RemovedAdsSwitchesOffOnlyTheGameOverAd) {
  struct Row {
    int removed;
    std::vector<std::string> shownAfterGameOver;
  };
  for (const Row& row : {Row{0, {"video"}}, Row{1, {}}}) {
    SCOPED_TRACE(row.removed);
    // Drops the shows of the row before, since the whole shown() list is compared below. Assigning
    // keeps the object's address, so the pointer given to SetAds still holds.
    service = {};
    service.ready = {"video", "rewardedVideo"};
    prefs.SetInt("RemovedAds", row.removed);
    lb::test::LogCapture log;
    ads().ShowGameOverAds();
    EXPECT_EQ(service.shown(), row.shownAfterGameOver);
    EXPECT_EQ(log.Contains("Removed Ads"), row.removed == 1);
    // The panel's video button still shows an ad.
    ads().ShowVideoAd();
    EXPECT_EQ(service.shown().back(), "video");
  }
}

TEST_F(AdsTest, PlainVideoLeavesTheAudioAloneAndLogsNothing) {
  service.ready = {"video", "rewardedVideo"};
  lb::test::LogCapture log;
  ads().ShowVideoAd();
  EXPECT_EQ(service.shown(), (std::vector<std::string>{"video"}));
  EXPECT_FALSE(musicMuted());
  EXPECT_FALSE(sfxMuted());
  service.End(lb::AdShowResult::Finished);  // no callback was given: nothing happens
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(AdsTest, FallbackRewardedVideoMutesDuringTheShowAndRestoresAfter) {
  service.ready = {"rewardedVideo"};
  Brisko_SoundManager::Instance()->MuteSfx(true);  // the player's own setting survives the ad
  // Only the rewarded placement is ready, so the call for a plain video ends up showing that one.
  ads().ShowVideoAd();
  ASSERT_EQ(service.shown(), (std::vector<std::string>{"rewardedVideo"}));
  EXPECT_TRUE(musicMuted());
  EXPECT_TRUE(sfxMuted());
  service.End(lb::AdShowResult::Finished);
  // The music was on and the effects were muted before the ad, so the flags must come back as
  // false and true; unmuting both would lose the player's setting.
  EXPECT_FALSE(musicMuted());
  EXPECT_TRUE(sfxMuted());
}

TEST_F(AdsTest, RewardIsPaidOnlyWhenFinishedAndOnlyOnce) {
  struct Row {
    lb::AdShowResult result;
    int paid;
    const char* line;
  };
  const Row rows[] = {{lb::AdShowResult::Failed, 0, "The ad failed to be shown."},
                      {lb::AdShowResult::Skipped, 0, "The ad was skipped before reaching the end."},
                      {lb::AdShowResult::Finished, 1, "The ad was successfully shown."}};
  service.ready = {"rewardedVideo"};
  for (const Row& row : rows) {
    SCOPED_TRACE(lb::AdShowResultName(row.result));
    int paid = 0;
    bool mutedWhenPaid = false;
    // A new capture for each row keeps the error count below to this row's show: 1 for Failed, 0
    // for the other two.
    lb::test::LogCapture log;
    ads().ShowRewardedAd([&] {
      ++paid;
      mutedWhenPaid = musicMuted();
    });
    EXPECT_TRUE(musicMuted());
    ASSERT_TRUE(service.End(row.result));
    EXPECT_EQ(paid, row.paid);
    EXPECT_TRUE(log.Contains(row.line));
    EXPECT_EQ(log.Count(lb::LogLevel::Error), row.result == lb::AdShowResult::Failed ? 1 : 0);
    EXPECT_FALSE(musicMuted());
    if (row.paid) {
      EXPECT_TRUE(mutedWhenPaid);  // the audio comes back after the reward ran
    }
    // A second result for the same show cannot arrive; the next game-over ad clears the reward.
    EXPECT_FALSE(service.End(lb::AdShowResult::Finished));
    EXPECT_EQ(paid, row.paid);
    // The events pile up over the rows, so only the last one belongs to this show.
    const auto results = events.Named("ad");
    EXPECT_EQ(results.back()["result"], lb::AdShowResultName(row.result));
  }
}

TEST_F(AdsTest, NothingReadyLogsAndLeavesTheAudioAsItWas) {
  lb::test::LogCapture log;
  int paid = 0;
  ads().ShowRewardedAd([&] { ++paid; });
  EXPECT_TRUE(service.shown().empty());
  EXPECT_FALSE(musicMuted());
  EXPECT_TRUE(log.Contains("not ready"));
  EXPECT_TRUE(ads().rewardAction);  // stored even though nothing was shown
  // Nothing is ready here either, so the stored reward is cleared even when no game-over ad can be
  // shown.
  ads().ShowGameOverAds();
  EXPECT_FALSE(ads().rewardAction);
}

TEST_F(AdsTest, PlacementsComeFromTheSettings) {
  // The settings change after the scene has loaded, and the shows below must still follow them.
  // "plain-1" is not made ready, so the plain video falls back to "reward-1".
  world->SetSettings({{"ads", {{"placements", {{"default", "plain-1"}, {"rewarded", "reward-1"}}}}}});
  service.ready = {"reward-1"};
  int paid = 0;
  ads().ShowVideoAd();
  service.End(lb::AdShowResult::Finished);  // the fallback carries no reward
  ads().ShowRewardedAd([&] { ++paid; });
  service.End(lb::AdShowResult::Finished);
  EXPECT_EQ(service.shown(), (std::vector<std::string>{"reward-1", "reward-1"}));
  EXPECT_EQ(paid, 1);
}

TEST_F(AdsTest, AnUnusablePlacementIsOneWarningHoweverOftenAdsAreShown) {
  lb::test::LogCapture log;
  // Neither value serves as a placement, so the shows go out under "video" and "rewardedVideo",
  // the names made ready below.
  world->SetSettings({{"ads", {{"placements", {{"default", ""}, {"rewarded", 7}}}}}});
  service.ready = {"video", "rewardedVideo"};
  for (int i = 0; i < 3; ++i) {
    ads().ShowVideoAd();
    service.End(lb::AdShowResult::Finished);
    ads().ShowRewardedAd(nullptr);
    service.End(lb::AdShowResult::Finished);
  }
  // Three rounds of one plain and one rewarded show make six, while each setting is warned about
  // once.
  EXPECT_EQ(service.shown().size(), 6u);
  EXPECT_EQ(service.shown().front(), "video");
  EXPECT_EQ(service.shown().back(), "rewardedVideo");
  EXPECT_EQ(log.Count("ads.placements.default"), 1);
  EXPECT_EQ(log.Count("ads.placements.rewarded"), 1);
}

TEST_F(AdsTest, AResultAfterTheManagerIsGoneIsDropped) {
  service.ready = {"rewardedVideo"};
  int paid = 0;
  ads().ShowRewardedAd([&] { ++paid; });
  // The show is still open when its manager goes, so the result finds nobody to pay the reward.
  // End() returns true all the same, because the service did have a show to end.
  world->DestroyImmediate(ads().gameObject());
  EXPECT_TRUE(service.End(lb::AdShowResult::Finished));
  EXPECT_EQ(paid, 0);
}

}  // namespace
