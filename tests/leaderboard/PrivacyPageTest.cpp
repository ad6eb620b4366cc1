// The privacy page on the scripted web view: its margins, the local page copied (picture,
// script, page) into the data folder before the copy is opened, paths that would leave the
// assets folder refused, web addresses with spaces, the four callbacks, the page's messages
// (acted on only from the page it opened), and what accept and close leave behind.
#include "LeaderboardFixture.h"

#include "backends/headless/ScriptedWebView.h"
#include "leaderboard/SampleWebView.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <fstream>

using namespace lb;
using namespace Marvolt;
namespace fs = std::filesystem;
using lb::test::LogCapture;

namespace {

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PrivacyPage : public lbtest::LeaderboardFixture {
protected:
  void SetUp() override {
    LeaderboardFixture::SetUp();
    SetWebViews(&views);
    WriteFile(assets.Path() / "pages/privacy.html", "<p>page</p>");
    WriteFile(assets.Path() / "pages/privacy.js", "// script");
    WriteFile(assets.Path() / "pages/privacy.jpg", "JPEG");
    UseRoots({assets.Path()});
  }
  void TearDown() override {
    LeaderboardFixture::TearDown();
    SetWebViews(nullptr);
  }
  /// A new world whose assets folder is `roots`, on the same store, with a data folder.
  void UseRoots(std::vector<fs::path> roots) {
    RemoveGameEventReporter();
    world.reset();
    WorldConfig cfg;
    cfg.assetRoots = std::move(roots);
    world = std::make_unique<World>(cfg);
    world->SetPreferences(&prefs);
    world->SetEventSink(&events);
    world->SetHttp(&http);
    world->SetDataFolder(data.Path());
    InstallGameEventReporter(*world);
  }
  /// The page as the template spawns it: a root with the page component on its child.
  SampleWebView& Spawn(const std::string& url) {
    GameObject* root = world->CreateGameObject("PopupPrivacy");
    auto* page = world->CreateGameObject("Screen", root->transform())->AddComponent<SampleWebView>();
    page->Url = url;
    Frame(3);
    return *page;
  }

  ScriptedWebViewService views;
  lb::test::TempDir assets, data;
};

TEST_F(PrivacyPage, LeavesATwelfthAtTheTopAndAFourteenthAtTheBottom) {
  EXPECT_EQ(SampleWebView::Margins(1920), (std::array<int, 4>{0, 160, 0, 137}));
  EXPECT_EQ(SampleWebView::Margins(961), (std::array<int, 4>{0, 80, 0, 68})) << "fractions are dropped";
  world->SetScreenSize({1080, 1920});
  Spawn("pages/privacy.html");
  ASSERT_EQ(views.views().size(), 1u);
  const auto& v = *views.views()[0];
  const std::array<int, 4> got{v.left, v.top, v.right, v.bottom};
  EXPECT_EQ(got, (std::array<int, 4>{0, 160, 0, 137}));
  EXPECT_TRUE(v.visible);
  EXPECT_FALSE(v.options.transparent);
}

TEST_F(PrivacyPage, CopiesTheLocalPageInOrderAndOpensTheCopy) {
  // An assets folder inside an app package is fetched: the fetches show the order.
  UseRoots({"http://package.invalid/assets"});
  http.responder = [](const std::string& url) -> std::optional<ScriptedHttpClient::Answer> {
    return ScriptedHttpClient::Answer(200, "bytes of " + url.substr(url.rfind('/') + 1));
  };
  Spawn("pages/privacy.html");
  Frame(4);
  EXPECT_EQ(http.requested(), (std::vector<std::string>{"http://package.invalid/assets/pages/privacy.jpg",
                                                        "http://package.invalid/assets/pages/privacy.js",
                                                        "http://package.invalid/assets/pages/privacy.html"}));
  EXPECT_EQ(ReadFile(data.Path() / "pages/privacy.jpg"), "bytes of privacy.jpg");
  EXPECT_EQ(ReadFile(data.Path() / "pages/privacy.html"), "bytes of privacy.html");
  ASSERT_EQ(views.views().size(), 1u);
  EXPECT_EQ(views.views()[0]->loads,
            std::vector<std::string>{"file://" + fs::absolute(data.Path()).generic_string() + "/pages/privacy.html"});
}

TEST_F(PrivacyPage, CopiesFromTheAssetsFolderOverOlderCopiesWithSpacesEscaped) {
  WriteFile(assets.Path() / "my pages/privacy.html", "<p>new</p>");
  WriteFile(assets.Path() / "my pages/privacy.js", "new script");
  WriteFile(data.Path() / "my pages/privacy.js", "old script");
  LogCapture log;
  Spawn("my pages/privacy.html");
  EXPECT_EQ(ReadFile(data.Path() / "my pages/privacy.html"), "<p>new</p>");
  EXPECT_EQ(ReadFile(data.Path() / "my pages/privacy.js"), "new script");
  // The picture is missing: the page opens without it, with a line saying so.
  EXPECT_TRUE(log.Contains("my pages/privacy.jpg"));
  ASSERT_EQ(views.views()[0]->loads.size(), 1u);
  EXPECT_EQ(views.views()[0]->loads[0],
            "file://" + fs::absolute(data.Path()).generic_string() + "/my%20pages/privacy.html");
  EXPECT_EQ(views.views()[0]->currentUrl, views.views()[0]->loads[0]) << "the copied page did not load";
}

TEST_F(PrivacyPage, RefusesPathsThatLeaveTheAssetsFolder) {
  WriteFile(assets.Path().parent_path() / "secret.html", "secret");
  for (const std::string url : {"../secret.html", "pages/../../secret.html", "/etc/secret.html", "pages/privacy.txt",
                                "C:\\pages\\privacy.html", ""}) {
    LogCapture log;
    SampleWebView& page = Spawn(url);
    EXPECT_TRUE(views.Open() && views.Open()->loads.empty()) << url;
    EXPECT_TRUE(log.Contains("is refused")) << url;
    page.OnClickClose();
    Frame();
  }
  EXPECT_FALSE(fs::exists(data.Path() / "secret.html"));
  EXPECT_FALSE(fs::exists(data.Path().parent_path() / "secret.js"));
  EXPECT_EQ(http.requested().size(), 0u);
}

TEST_F(PrivacyPage, OpensAWebAddressWithSpacesEscapedAndCopiesNothing) {
  Spawn("https://example.invalid/privacy policy.html");
  EXPECT_EQ(views.views()[0]->loads, std::vector<std::string>{"https://example.invalid/privacy%20policy.html"});
  EXPECT_TRUE(fs::is_empty(data.Path()));
}

TEST_F(PrivacyPage, ReportsTheFourCallbacksAndAsksForTheUserAgent) {
  LogCapture log;
  Spawn("pages/privacy.html");
  const std::string url = views.views()[0]->loads.at(0);
  EXPECT_TRUE(log.Contains("CallOnStarted[" + url + "]"));
  EXPECT_TRUE(log.Contains("CallOnLoaded[" + url + "]"));
  ASSERT_EQ(views.views()[0]->scripts.size(), 1u);
  EXPECT_NE(views.views()[0]->scripts[0].find("navigator.userAgent"), std::string::npos);
  EXPECT_TRUE(log.Contains("CallFromJS[ua=LanebeatScripted/1]"));
  // A control byte from the page cannot forge a log line.
  ASSERT_TRUE(views.SendFromPage("hi\nERROR fake"));
  Frame();
  EXPECT_TRUE(log.Contains("CallFromJS[hi?ERROR fake]"));

  // A load error is only logged: the page stays and its buttons work.
  views.failLoadsWith = "no route";
  ASSERT_TRUE(views.Navigate("https://example.invalid/"));
  Frame();
  EXPECT_TRUE(log.Contains("CallOnError[no route]"));
  EXPECT_NE(world->Find("PopupPrivacy"), nullptr);
  ASSERT_NE(views.Open(), nullptr);
}

TEST_F(PrivacyPage, ActsOnThePageButtonsOnlyFromThePageItOpened) {
  prefs.SetString("PlayerName", "Ann");
  MakeClient();
  Spawn("pages/privacy.html");
  // A link took the view elsewhere: that page cannot give consent.
  ASSERT_TRUE(views.Navigate("https://elsewhere.invalid/"));
  Frame();
  ASSERT_TRUE(views.SendFromPage(SampleWebView::kAcceptMessage));
  Frame(2);
  EXPECT_EQ(prefs.GetInt("AcceptedPrivacy", 0), 0);
  EXPECT_NE(world->Find("PopupPrivacy"), nullptr);
  // Back on its own page, the page's accept is the accept button.
  ASSERT_TRUE(views.Navigate(views.views()[0]->loads.at(0)));
  Frame();
  ASSERT_TRUE(views.SendFromPage(std::string(SampleWebView::kMaxMessageBytes + 1, 'x')));
  ASSERT_TRUE(views.SendFromPage(SampleWebView::kAcceptMessage));
  Frame(2);
  EXPECT_EQ(prefs.GetInt("AcceptedPrivacy", 0), 1);
  EXPECT_EQ(world->Find("PopupPrivacy"), nullptr);
}

TEST_F(PrivacyPage, AcceptStoresConsentUploadsTheBestAndOpensTheRanking) {
  world->AddTemplate("ranking", {{"name", "RankingScreen"}});
  world->AddTemplate("privacy", {{"name", "PopupPrivacy"}});
  prefs.SetString("PlayerName", "Ann Lee");
  LeaderboardManagerCS& lb = MakeClient();
  lb.rankingTemplate = world->Template("ranking");
  SampleWebView& page = Spawn("pages/privacy.html");
  page.OnClickAccept();
  page.OnClickAccept();  // a second press in the same frame does nothing more
  EXPECT_FALSE(views.Open()->visible) << "the view is hidden at once";
  Frame(2);
  EXPECT_EQ(prefs.GetInt("AcceptedPrivacy", 0), 1);
  EXPECT_EQ(http.requested(), std::vector<std::string>{"http://127.0.0.1:8787/crossleaderboard/uploadscore.php?"
                                                       "name=Ann%20Lee&region=&score=0"});
  EXPECT_NE(world->Find("RankingScreen"), nullptr);
  EXPECT_EQ(world->Find("PopupPrivacy"), nullptr);
  EXPECT_EQ(world->Find("WebView"), nullptr);
  EXPECT_TRUE(views.views()[0]->destroyed);
}

TEST_F(PrivacyPage, CloseLeavesNoConsentAndTheNextRequestShowsThePageAgain) {
  world->AddTemplate(
      "privacy",
      {{"name", "PopupPrivacy"},
       {"children",
        {{{"name", "Screen"}, {"components", {{{"type", "SampleWebView"}, {"Url", "pages/privacy.html"}}}}}}}});
  LeaderboardManagerCS& lb = MakeClient();
  lb.privacyTemplate = world->Template("privacy");
  lb.ShowRanking();
  Frame(3);
  ASSERT_NE(views.Open(), nullptr);
  world->Find("PopupPrivacy/Screen")->GetComponent<SampleWebView>()->OnClickClose();
  Frame(2);
  EXPECT_EQ(prefs.GetInt("AcceptedPrivacy", 0), 0);
  EXPECT_EQ(world->Find("PopupPrivacy"), nullptr);
  EXPECT_EQ(views.Open(), nullptr);
  EXPECT_TRUE(http.requested().empty());
  lb.ShowRanking();
  Frame(3);
  EXPECT_NE(world->Find("PopupPrivacy"), nullptr);
  EXPECT_EQ(views.views().size(), 2u);
}

TEST_F(PrivacyPage, WithoutAWebViewTheButtonsStillWork) {
  SetWebViews(nullptr);
  SampleWebView& page = Spawn("pages/privacy.html");
  page.OnClickClose();
  Frame();
  EXPECT_EQ(world->Find("PopupPrivacy"), nullptr);
}

}  // namespace
