// What lies over the game-over screen, as a player meets it: the back key closes the share
// panel, the privacy page and the ranking screen one at a time and leaves the run's screen
// under them; the shared picture is the game-over screen (not the ad that came with it, nor the
// death flash); a quick click after a swipe of the carousel is a tap. Headless and in a window.
#include "Playthrough.h"

#include "platform/Interface.h"
#include "services/ScreenshotSharer.h"
#include "ui/Character.h"
#include "ui/CharacterScroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace lbtest {
namespace {

// Nothing listens on the discard port: the ranking screen stays up, loading or saying so.
const nlohmann::json kNoServer = {{"leaderboard", {{"baseUrl", "http://127.0.0.1:9"}}}};

class OverlayFlows : public ::testing::TestWithParam<bool> {
protected:
  void Launch(std::map<std::string, int> stored = {}, bool houseAds = false) {
    PlayOptions o;
    o.window = GetParam();
    o.ints = std::move(stored);
    o.settings = kNoServer;
    o.houseAds = houseAds;
    p = std::make_unique<Playthrough>(o);
    std::string why;
    if (!p->Ready(why)) GTEST_SKIP() << why;
    p->Launch();
  }
  /// A run played with no input to its end, then the game-over arrangement.
  void Die() {
    ASSERT_TRUE(p->Tap("Canvas/PlayBtn"));
    ASSERT_TRUE(p->WaitUntil([&] { return p->State() == "GameOver"; }, 240)) << "the run never ended";
    ASSERT_TRUE(p->WaitUntil([&] { return p->Shown("Canvas/RestartBtn"); }, 2));
  }
  /// The game-over screen is still there, untouched by the key.
  void ExpectGameOverScreen() {
    EXPECT_EQ(p->State(), "GameOver") << "the back key restarted the game under the overlay";
    EXPECT_TRUE(p->Shown("Canvas/GameOverPanel"));
    EXPECT_TRUE(p->Shown("Canvas/RestartBtn"));
  }
  /// Plays a run to its end and opens the share panel (closing a plain ad first, as the player
  /// would): the picture the panel shows.
  lb::Picture SharedPicture(std::map<std::string, int> stored, bool houseAds, const char* shotVariable = "") {
    Launch(std::move(stored), houseAds);
    if (!p) return {};
    Die();
    if (p->Shown("HouseAd/CloseBtn")) {
      EXPECT_TRUE(p->Tap("HouseAd/CloseBtn"));
    }
    p->Frames(2);
    EXPECT_TRUE(p->Tap("Canvas/GameOverPanel/ShareScoreBtn"));
    p->Frames(2);
    EXPECT_TRUE(p->Shown("Canvas/ShareUI/Panel/Container/StaticImage")) << "the panel shows no picture";
    if (*shotVariable) Shot(shotVariable);
    lb::Picture picture = Marvolt::ScreenshotSharer::Instance()->CapturedScreenshot;
    p.reset();
    return picture;
  }
  void Shot(const char* variable) {
    if (const char* shot = std::getenv(variable); shot && *shot) p->Screenshot(shot);
  }
  std::unique_ptr<Playthrough> p;
};

TEST_P(OverlayFlows, EscapeClosesTheRankingScreenAndLeavesTheGameOverScreen) {
  Launch({{"AcceptedPrivacy", 1}});
  Die();
  ASSERT_TRUE(p->Tap("Canvas/MenuButtons/LeaderboardBtn"));
  p->Frames(2);
  ASSERT_NE(p->Find("PopupRanking"), nullptr) << "the leaderboard button opened no ranking";
  Shot("LB_ESCAPE_RANKING_SHOT");
  p->Press(lb::Key::Escape);
  p->Frames(1);
  EXPECT_EQ(p->Find("PopupRanking"), nullptr) << "the ranking screen stayed";
  ExpectGameOverScreen();
  // Only the next press goes where restart goes.
  p->Press(lb::Key::Escape);
  EXPECT_EQ(p->State(), "Prepare");
}

TEST_P(OverlayFlows, EscapeClosesThePrivacyPageWithoutConsentAndLeavesTheGameOverScreen) {
  Launch();
  Die();
  ASSERT_TRUE(p->Tap("Canvas/MenuButtons/LeaderboardBtn"));
  p->Frames(3);
  ASSERT_NE(p->Find("PopupPrivacy"), nullptr);
  ASSERT_NE(p->webViews().Open(), nullptr);
  p->Press(lb::Key::Escape);
  p->Frames(1);
  EXPECT_EQ(p->Find("PopupPrivacy"), nullptr) << "the privacy page stayed";
  EXPECT_EQ(p->webViews().Open(), nullptr) << "the web view stayed open";
  EXPECT_EQ(p->prefs().GetInt("AcceptedPrivacy", 0), 0);
  ExpectGameOverScreen();
}

TEST_P(OverlayFlows, EscapeClosesTheSharePanelAndLeavesTheGameOverScreen) {
  Launch();
  Die();
  ASSERT_TRUE(p->Tap("Canvas/GameOverPanel/ShareScoreBtn"));
  p->Frames(2);
  ASSERT_TRUE(p->Shown("Canvas/ShareUI"));
  p->Press(lb::Key::Escape);
  p->Frames(1);
  EXPECT_FALSE(p->Shown("Canvas/ShareUI")) << "the share panel stayed";
  ExpectGameOverScreen();
}

TEST_P(OverlayFlows, ThePrivacyPagesViewFollowsTheWindowsSizeAndLeavesTheButtonsFree) {
  Launch();
  ASSERT_TRUE(p->Tap("Canvas/MenuButtons/LeaderboardBtn"));
  p->Frames(3);
  const lb::ScriptedWebViewService::Record* view = p->webViews().Open();
  ASSERT_NE(view, nullptr);
  for (const glm::ivec2 size :
       {glm::ivec2(360, 800), glm::ivec2(720, 1000), glm::ivec2(960, 540), glm::ivec2(540, 960)}) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    p->Resize(size);
    p->Frames(1);
    const int h = p->world().ScreenSize().y;
    EXPECT_EQ(view->top, h / 12);
    EXPECT_EQ(view->bottom, h / 14);
    for (const char* b : {"AcceptBtn", "DeclineBtn", "CloseBtn"}) {
      const auto r = p->world().interface().ScreenRect(*p->Find(std::string("PopupPrivacy/Screen/") + b));
      ASSERT_TRUE(r) << b;
      EXPECT_TRUE(r->topLeft.y + r->size.y <= float(view->top) || r->topLeft.y >= float(h - view->bottom))
          << b << " is under the web view";
    }
  }
  if (GetParam()) Shot("LB_WEBVIEW_SHOT");
}

/// The share of pixels that differ by more than a little in some channel (all when the sizes do).
double DifferingShare(const lb::Picture& a, const lb::Picture& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 1.0;
  std::size_t differing = 0;
  for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3)
    for (std::size_t k = 0; k < 3; ++k)
      if (std::abs(int(a.rgb[i + k]) - int(b.rgb[i + k])) > 40) {
        ++differing;
        break;
      }
  return a.rgb.empty() ? 0.0 : double(differing) / double(a.rgb.size() / 3);
}

TEST_P(OverlayFlows, TheSharedPictureAfterTheFourthGameOversAdIsTheGameOverScreen) {
  // The same run twice (the same seed, the same frames): the first game over, without an ad,
  // and the fourth, whose house ad comes up as the run ends.
  const lb::Picture plain = SharedPicture({{"ReducedFlashing", 1}}, true);
  if (IsSkipped() || HasFatalFailure()) return;
  const lb::Picture afterAd = SharedPicture({{"ReducedFlashing", 1}, {"GAMEOVER_COUNT", 3}}, true, "LB_SHARE_AD_SHOT");
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(afterAd.empty());
  EXPECT_LT(DifferingShare(plain, afterAd), 0.01) << "the shared picture is not the run's game-over screen";
}

TEST_P(OverlayFlows, TheSharedPictureHasNoDeathFlash) {
  const lb::Picture calm = SharedPicture({{"ReducedFlashing", 1}}, false);
  if (IsSkipped() || HasFatalFailure()) return;
  const lb::Picture flashed = SharedPicture({{"ReducedFlashing", 0}}, false, "LB_SHARE_FLASH_SHOT");
  ASSERT_FALSE(calm.empty());
  ASSERT_FALSE(flashed.empty());
  // The switch also decides whether the hazards and lane edges brighten on the beat, so a few
  // percent of the pixels may differ; the death flash washes out nearly all of them.
  EXPECT_LT(DifferingShare(calm, flashed), 0.05) << "the death flash is in the shared picture";
}

TEST_P(OverlayFlows, AQuickClickRightAfterACarouselSwipeIsATap) {
  Launch({{"KORVA_COINS", 100000}});
  // At the screen's middle height, over the play area and the carousel.
  p->Drag({200.0f, 480.0f}, {400.0f, 480.0f});
  p->Seconds(1.0);
  ASSERT_EQ(p->State(), "Prepare") << "the swipe started a run";
  ASSERT_TRUE(Marvolt::CharacterScroller::Instance()->hasMoved);
  const auto* current = Marvolt::CharacterScroller::Instance()->CurrentCharacter()->GetComponent<Marvolt::Character>();
  ASSERT_NE(current, nullptr);
  const bool locked = !current->IsUnlocked();
  // Down and up reach the game in one frame, as a mouse click does.
  p->ClickAt({270.0f, 450.0f});
  p->Frames(1);
  if (locked) EXPECT_TRUE(current->IsUnlocked()) << "the click after the swipe did not buy the character";
  else EXPECT_EQ(p->State(), "Playing") << "the click after the swipe started no run";
  if (p->State() == "Playing") return;
  // A short quick swipe (40 px in 0.1 s) is no tap: it neither starts a run nor buys.
  p->Seconds(1.0);
  p->Drag({250.0f, 480.0f}, {290.0f, 480.0f}, 3);
  EXPECT_EQ(p->State(), "Prepare") << "a swipe was taken for a tap";
  Shot("LB_CAROUSEL_TAP_SHOT");
}

INSTANTIATE_TEST_SUITE_P(Screens, OverlayFlows, ::testing::Bool(),
                         [](const auto& test) { return std::string(test.param ? "Window" : "Headless"); });

}  // namespace
}  // namespace lbtest
