// The house-ad service on its own: when a show fails, which media and buttons an ad gets from
// the placement and the data folder, and that each ad reports exactly one result, whatever the
// scene does meanwhile. The buttons pressed through input are the play-through's part.
#include "support/GameFixture.h"

#include "platform/Video.h"
#include "services/HouseAds.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <fstream>

using namespace Marvolt;
using namespace lbtest;
using lb::AdShowResult;

namespace {

// Runs the house-ad service against a bare test world, with a temporary data folder standing for
// the place of the downloaded video. A test calls Show() with a placement and a callback, steps
// frames to let the ad's clock run, and reads the overlay through Current() while the ad is up.
// Results are collected in a list and not in a single value, so a second report from the same ad
// would be seen. Thirty frames count as one second throughout.
class HouseAdsTest : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    world->SetDataFolder(data.Path());
    service.Attach(world.get());
  }
  // The service lets go of the world before the base fixture takes the world down, so it is not
  // left holding a dead one.
  void TearDown() override {
    service.Attach(nullptr);
    GameFixture::TearDown();
  }
  // The callback writes into this fixture's `results`, so tests that follow two ads give the other
  // one a list of its own.
  std::function<void(AdShowResult)> Record() {
    return [this](AdShowResult r) { results.push_back(r); };
  }
  // A null length stores the video without its `.length` file, which makes its length unknown to
  // the service. Both streams are temporaries, closed at the end of their statement, so the files
  // are complete before a show looks for them.
  void StoreVideo(const char* length) {
    std::ofstream(data / "videoFile.mp4") << "video";
    if (length) std::ofstream(data / "videoFile.mp4.length") << length;
  }
  // False when no ad is up, when the overlay has no such child, or when the child or one of its
  // parents is inactive.
  bool Shown(const char* child) const {
    const HouseAdOverlay* ad = service.Current();
    const lb::Transform* t = ad ? ad->transform()->Find(child) : nullptr;
    return t && t->gameObject()->activeInHierarchy();
  }

  lb::test::TempDir data;
  HouseAdService service;
  std::vector<AdShowResult> results;
};

TEST_F(HouseAdsTest, WithoutAGameToShowInNothingIsReadyAndAShowFailsAtOnce) {
  service.Attach(nullptr);
  EXPECT_FALSE(service.IsReady("rewardedVideo"));
  service.Show("rewardedVideo", Record());
  // No frame is stepped in between: the failure is reported from within Show() itself.
  EXPECT_EQ(results, (std::vector<AdShowResult>{AdShowResult::Failed}));
  EXPECT_FALSE(service.Covering());
}

TEST_F(HouseAdsTest, ASecondShowWhileOneIsUpFailsAndLeavesTheFirstAlone) {
  EXPECT_TRUE(service.IsReady("video")) << "a card can always be drawn";
  std::vector<AdShowResult> first;
  service.Show("video", [&](AdShowResult r) { first.push_back(r); });
  Frame();
  service.Show("rewardedVideo", Record());
  EXPECT_EQ(results, (std::vector<AdShowResult>{AdShowResult::Failed}));
  ASSERT_TRUE(service.Covering());
  // The plain card runs out on its own and reports once; the service is free again after it.
  Frame(8 * 30 + 2);
  // The card lasts 8 s, or 240 frames, and was stepped 242 past the first one. The refused second
  // show neither ended it nor cut it short.
  EXPECT_EQ(first, (std::vector<AdShowResult>{AdShowResult::Finished}));
  EXPECT_FALSE(service.Covering());
  service.Show("rewardedVideo", Record());
  EXPECT_TRUE(service.Covering());
  // The one result is still the refusal from before; the show just accepted has not reported yet.
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(HouseAdsTest, TheMediaAndButtonsFollowThePlacementAndTheDownloadedVideo) {
  struct Row {
    const char* name;
    const char* videoLength;  // nullptr: the video without its length; "": no video at all
    const char* placement;
    const char* rewardedSetting;  // nullptr: the default placements
    bool video, rewarded;
    double length;
  };
  const Row rows[] = {
      {"no video: the rewarded card", "", "rewardedVideo", nullptr, false, true, 15.0},
      {"no video: the plain card", "", "video", nullptr, false, false, 8.0},
      {"a video of unknown length cannot pay a reward: the card", nullptr, "rewardedVideo", nullptr, false, true, 15.0},
      {"the downloaded video, plain", "7", "video", nullptr, true, false, 7.0},
      {"the downloaded video, rewarded", "7", "rewardedVideo", nullptr, true, true, 7.0},
      {"the rewarded placement is the setting's", "", "bonus", "bonus", false, true, 15.0},
      {"and the old name is then a plain one", "", "rewardedVideo", "bonus", false, false, 8.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a new world, and with it no ad left from the row before. The data folder and
    // the service's attachment belong to the old world, so both are set again.
    MakeWorld();
    world->SetDataFolder(data.Path());
    service.Attach(world.get());
    // The data folder is shared by the rows, so a video stored for one would otherwise be found by
    // the next. Removing a file that is not there is no error.
    std::filesystem::remove(data / "videoFile.mp4");
    std::filesystem::remove(data / "videoFile.mp4.length");
    if (!row.videoLength || *row.videoLength) StoreVideo(row.videoLength);
    nlohmann::json settings = nlohmann::json::object();
    // Naming "bonus" as the rewarded placement replaces the default: a show of "bonus" then gets
    // the 15 s rewarded card, and "rewardedVideo" the plain 8 s one.
    if (row.rewardedSetting) settings["ads"]["placements"]["rewarded"] = row.rewardedSetting;
    world->SetSettings(settings);

    service.Show(row.placement, Record());
    Frame();
    const HouseAdOverlay* ad = service.Current();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->showsVideo(), row.video);
    EXPECT_EQ(Shown("Video"), row.video);
    EXPECT_EQ(Shown("Card"), !row.video);
    EXPECT_EQ(ad->rewarded(), row.rewarded);
    // A stored video brings its own length, 7 s here; the cards last 15 s when rewarded and 8 s
    // when plain.
    EXPECT_DOUBLE_EQ(ad->length(), row.length);
    // One frame in, a plain ad can already be closed, while a rewarded one shows only the wait for
    // its skip button.
    EXPECT_EQ(Shown("CloseBtn"), !row.rewarded);
    EXPECT_EQ(Shown("SkipWait"), row.rewarded);
    EXPECT_FALSE(Shown("SkipBtn"));
    if (row.video) {
      const auto* player = ad->video->GetComponent<lb::VideoPlayer>();
      EXPECT_TRUE(player->isPlaying());
      EXPECT_EQ(player->url, (data / "videoFile.mp4").string());
    }
  }
}

TEST_F(HouseAdsTest, EachCardKeepsItsOwnTimesAndEndsOnItsOwn) {
  // The rewarded card: a skip after 5 s, the end at 15 s; the plain one: a close button from the
  // start and the end at 8 s. Each edge is looked at a tenth of a second before and after.
  struct Moment {
    double at;         // seconds since the show
    // The captions round the time left up to whole seconds: at 4.9 s the rewarded card has 10.1 s
    // to go and reads 11, and its skip wait has 0.1 s to go and reads 1.
    const char* time;  // the countdown's caption
    const char* wait;  // the skip wait's caption; nullptr: no skip wait shown
    bool skip, close;  // which button is there
    bool ended;
  };
  struct Row {
    const char* placement;
    std::vector<Moment> moments;
  };
  const Row rows[] = {
      {"rewardedVideo",
       {{0.1, "REWARD IN 15", "SKIP IN 5", false, false, false},
        {4.9, "REWARD IN 11", "SKIP IN 1", false, false, false},
        {5.1, "REWARD IN 10", nullptr, true, false, false},
        {14.9, "REWARD IN 1", nullptr, true, false, false},
        {15.1, nullptr, nullptr, false, false, true}}},
      {"video",
       {{0.1, "AD  8", nullptr, false, true, false},
        {7.9, "AD  1", nullptr, false, true, false},
        {8.1, nullptr, nullptr, false, false, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.placement);
    results.clear();
    service.Show(row.placement, Record());
    double now = 0.0;
    for (const Moment& m : row.moments) {
      SCOPED_TRACE(m.at);
      // Moments are counted from the show, so only the difference is stepped: from 4.9 to 5.1 s is
      // 6 frames. Adding 0.5 rounds to the nearest frame, as the cast alone could turn 5.999 into
      // 5.
      Frame(int((m.at - now) * 30.0 + 0.5));
      now = m.at;
      EXPECT_EQ(results.size(), m.ended ? 1u : 0u);
      if (m.ended) {
        EXPECT_EQ(results, (std::vector<AdShowResult>{AdShowResult::Finished}));
        EXPECT_FALSE(service.Covering());
        // The ad is over, so there are no captions or buttons left to check.
        continue;
      }
      ASSERT_TRUE(service.Covering());
      const HouseAdOverlay* ad = service.Current();
      EXPECT_EQ(ad->timeText->text, m.time);
      EXPECT_EQ(Shown("SkipWait"), m.wait != nullptr);
      if (m.wait) {
        EXPECT_EQ(ad->skipWaitText->text, m.wait);
      }
      EXPECT_EQ(Shown("SkipBtn"), m.skip);
      EXPECT_EQ(Shown("CloseBtn"), m.close);
    }
    Frame(2);
  }
}

TEST_F(HouseAdsTest, AVideoThatStopsBeforeItsEndIsAFailedShow) {
  StoreVideo("7");
  lb::test::LogCapture log;
  service.Show("rewardedVideo", Record());
  Frame(30);
  ASSERT_TRUE(service.Current() && service.Current()->showsVideo());
  // Stops the player one second into a video of seven. The ad must not take that for the end,
  // because Finished is the result that pays a reward.
  service.Current()->video->GetComponent<lb::VideoPlayer>()->Stop();
  Frame(2);
  EXPECT_EQ(results, (std::vector<AdShowResult>{AdShowResult::Failed}));
  EXPECT_TRUE(log.Contains("stopped before its end"));
  EXPECT_FALSE(service.Covering());
}

TEST_F(HouseAdsTest, AnAdOutlivesASceneLoadAndReportsOnce) {
  Load();
  service.Show("rewardedVideo", Record());
  Frame(30);
  world->LoadScene("GameScene");
  Frame(2);
  ASSERT_TRUE(service.Covering()) << "the scene load took the ad down";
  // Only 32 frames, a little over a second, have passed since the show, so this skip must do
  // nothing.
  service.Current()->Skip();
  EXPECT_TRUE(results.empty()) << "skipped before its first five seconds were up";
  Frame(5 * 30);
  ASSERT_TRUE(Shown("SkipBtn"));
  service.Current()->Skip();
  // The overlay is fetched again right after the first skip, so it must still be there until a
  // later frame; the second skip must not report again.
  service.Current()->Skip();
  // Runs well past the card's 15 s, so a Finished that still followed the Skipped would show up in
  // the list.
  Frame(20 * 30);
  EXPECT_EQ(results, (std::vector<AdShowResult>{AdShowResult::Skipped}));
  EXPECT_FALSE(service.Covering());
}

}  // namespace
