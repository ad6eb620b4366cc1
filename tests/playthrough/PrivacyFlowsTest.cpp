// The privacy page as a player reaches it: the menu's leaderboard button without consent opens
// it over the game, its page copied into the data folder and shown in the (scripted) web view.
// Accepting, with the page's own button or the game's, stores the consent, uploads the best
// score to a lanebeat-server this test starts and opens the ranking with the player's row;
// closing, either way, leaves no consent and the next press shows the page again.
#include "Playthrough.h"
#include "support/ServerProcess.h"

#include "platform/Interface.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lbtest {
namespace {

using lb::test::ServerProcess;
namespace fs = std::filesystem;

const std::string kPage = "PopupPrivacy/Screen/";
const std::string kRanking = "PopupRanking/Screen/Panel/";

class PrivacyFlows : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    server = std::make_unique<ServerProcess>(LB_SERVER_BINARY, (serverDir.Path() / "ranks.sqlite3").string());
    ASSERT_GT(server->port(), 0) << "the server did not start";
    ASSERT_EQ(server->Get("/crossleaderboard/uploadscore.php?name=Runner&region=&score=900"), 200);
    PlayOptions o;
    o.window = GetParam();
    o.ints = {{"SubmittedScore", 77}};
    o.strings = {{"PlayerName", "Player42"}};
    o.settings = {{"leaderboard", {{"baseUrl", "http://127.0.0.1:" + std::to_string(server->port())}}}};
    p = std::make_unique<Playthrough>(o);
    std::string why;
    if (!p->Ready(why)) GTEST_SKIP() << why;
    p->Launch();
  }
  /// The leaderboard button, then the page open with its copy loaded in the view.
  void OpenPage() {
    ASSERT_TRUE(p->Tap("Canvas/MenuButtons/LeaderboardBtn"));
    p->Frames(3);
    ASSERT_TRUE(p->Shown(kPage + "AcceptBtn"));
    ASSERT_TRUE(p->Shown(kPage + "CloseBtn"));
    lb::ScriptedWebViewService::Record* view = p->webViews().Open();
    ASSERT_NE(view, nullptr) << "no web view opened";
    const fs::path copy = fs::absolute(p->dir().Path()) / "pages/privacy.html";
    ASSERT_EQ(view->loads, std::vector<std::string>{"file://" + copy.generic_string()});
    EXPECT_EQ(view->currentUrl, view->loads[0]) << "the page did not load";
    for (const char* f : {"privacy.jpg", "privacy.js", "privacy.html"})
      EXPECT_TRUE(fs::is_regular_file(copy.parent_path() / f)) << f << " was not copied";
    const int h = p->world().ScreenSize().y;
    EXPECT_EQ(view->top, h / 12);
    EXPECT_EQ(view->bottom, h / 14);
    EXPECT_TRUE(view->visible);
    // The game's buttons lie in the bands the view leaves free, or the view would hide them.
    for (const char* b : {"AcceptBtn", "DeclineBtn", "CloseBtn"}) {
      const auto r = p->world().interface().ScreenRect(*p->Find(kPage + b));
      ASSERT_TRUE(r) << b;
      EXPECT_TRUE(r->topLeft.y + r->size.y <= float(view->top) || r->topLeft.y >= float(h - view->bottom))
          << b << " is under the web view: " << r->topLeft.y << "+" << r->size.y;
    }
  }
  /// After an accept: the ranking screen with the player's uploaded best.
  void ExpectRankingWithTheUploadedBest() {
    p->Frames(2);
    EXPECT_EQ(p->Find("PopupPrivacy"), nullptr);
    EXPECT_EQ(p->webViews().Open(), nullptr) << "the web view stayed open";
    EXPECT_EQ(p->prefs().GetInt("AcceptedPrivacy", 0), 1);
    ASSERT_TRUE(p->WaitUntil([&] { return p->Shown(kRanking + "List"); }, 10)) << "the ranking never came";
    EXPECT_EQ(p->TextOf(kRanking + "List/Content/Row0/Name"), "Runner");
    EXPECT_EQ(p->TextOf(kRanking + "List/Content/Row1/Name"), "Player42");
    EXPECT_EQ(p->TextOf(kRanking + "List/Content/Row1/Score"), "77") << "the stored best was not uploaded";
    ASSERT_TRUE(p->Shown(kRanking + "Me"));
    EXPECT_EQ(p->TextOf(kRanking + "Me/Name"), "YOU");
    EXPECT_EQ(p->TextOf(kRanking + "Me/Score"), "77");
  }

  lb::test::TempDir serverDir;
  std::unique_ptr<ServerProcess> server;
  std::unique_ptr<Playthrough> p;
};

TEST_P(PrivacyFlows, ThePagesOwnAcceptUploadsTheBestAndOpensTheRanking) {
  OpenPage();
  ASSERT_TRUE(p->webViews().SendFromPage("lanebeat:accept"));
  ExpectRankingWithTheUploadedBest();
}

TEST_P(PrivacyFlows, TheGamesAcceptButtonDoesTheSame) {
  OpenPage();
  ASSERT_TRUE(p->Tap(kPage + "AcceptBtn"));
  ExpectRankingWithTheUploadedBest();
  EXPECT_EQ(p->State(), "Prepare") << "the press reached the play area";
}

TEST_P(PrivacyFlows, CloseLeavesNoConsentAndTheNextPressShowsThePageAgain) {
  OpenPage();
  ASSERT_TRUE(p->Tap(kPage + "CloseBtn"));
  p->Frames(2);
  EXPECT_EQ(p->Find("PopupPrivacy"), nullptr);
  EXPECT_EQ(p->webViews().Open(), nullptr);
  EXPECT_EQ(p->prefs().GetInt("AcceptedPrivacy", 0), 0);
  EXPECT_EQ(p->State(), "Prepare") << "the close press reached the play area";
  // Again, closed this time by the page's own button and then by the game's second close.
  OpenPage();
  ASSERT_TRUE(p->webViews().SendFromPage("lanebeat:close"));
  p->Frames(2);
  EXPECT_EQ(p->Find("PopupPrivacy"), nullptr);
  OpenPage();
  ASSERT_TRUE(p->Tap(kPage + "DeclineBtn"));
  p->Frames(2);
  EXPECT_EQ(p->Find("PopupPrivacy"), nullptr);
  EXPECT_EQ(p->prefs().GetInt("AcceptedPrivacy", 0), 0);
  EXPECT_EQ(p->events().Named("http").size(), 0u) << "something was sent without consent";
}

INSTANTIATE_TEST_SUITE_P(Screens, PrivacyFlows, ::testing::Bool(),
                         [](const auto& test) { return std::string(test.param ? "Window" : "Headless"); });

}  // namespace
}  // namespace lbtest
