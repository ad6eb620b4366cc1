// The facade's own decisions: which platform gets which address (the desktop on the Android
// path), what each share carries, the sign-in taking over the leaderboard name, and entered
// texts staying out of the event stream.
#include "ServicesFixture.h"

#include "backends/headless/ScriptedHttpClient.h"
#include "leaderboard/LeaderboardManagerCS.h"

#include <gmock/gmock.h>

namespace lbtest {
namespace {

using Marvolt::BriskoMaster;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

nlohmann::json Links(const char* platform) {
  nlohmann::json s = {{"links",
                       {{"store", {{"ios", "https://s.test/ios"}, {"android", "https://s.test/android"}}},
                        {"moreGames", {{"ios", "https://m.test/ios"}, {"android", "https://m.test/android"}}},
                        {"share", "https://share.test/"}}}};
  // A null platform leaves the key out altogether, which is a different case from a value the
  // facade does not know. Both are expected to take the Android path.
  if (platform) s["platform"] = platform;
  return s;
}

struct RouteCase {
  const char* platform;  // nullptr: the setting is absent
  const char* store;
  const char* moreGames;
};

class PlatformRouting : public ServicesFixture, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(PlatformRouting, RateMoreGamesAndTheCatalogueShareFollowThePlatform) {
  const RouteCase c = GetParam();
  BriskoMaster& b = MakeServices(Links(c.platform));
  b.RateUs();
  b.MoreGames();
  b.ShareURLOnSocialNetwork();
  // Exactly two addresses are opened; the share goes out as a call of its own kind and is checked
  // below.
  EXPECT_THAT(native.Opened(), ElementsAre(c.store, c.moreGames));
  const auto shares = native.Calls("share");
  ASSERT_EQ(shares.size(), 1u);
  // The catalogue page, never m_shareURL, and from the social sheet at the touch.
  EXPECT_EQ(shares[0].share.link, c.moreGames);
  EXPECT_EQ(shares[0].share.text, "Enjoy Brisko Games");
  EXPECT_EQ(shares[0].share.composer, "social");
  EXPECT_TRUE(shares[0].share.anchorAtTouch);
  // Each opened address is in the event stream (on iOS the sign-in at start is there too).
  std::vector<nlohmann::ordered_json> opened;
  for (const auto& e : events.Named("native"))
    if (e.contains("url")) opened.push_back(e);
  // Stops the test here if the count is off, because the next lines index into the list.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0]["op"], "RateUs");
  EXPECT_EQ(opened[0]["url"], c.store);
  EXPECT_EQ(events.Named("share").at(0)["url"], c.moreGames);
}

INSTANTIATE_TEST_SUITE_P(Platforms, PlatformRouting,
                         ::testing::Values(RouteCase{"ios", "https://s.test/ios", "https://m.test/ios"},
                                           RouteCase{"android", "https://s.test/android", "https://m.test/android"},
                                           // The desktop takes the Android path rather than doing nothing.
                                           RouteCase{"other", "https://s.test/android", "https://m.test/android"},
                                           RouteCase{nullptr, "https://s.test/android", "https://m.test/android"},
                                           RouteCase{"windows phone", "https://s.test/android",
                                                     "https://m.test/android"}));

TEST_F(ServicesFixture, EachShareCarriesWhatItsComposerTakes) {
  BriskoMaster& b = MakeServices(Links("android"));
  // The path is relative and is joined to dataFolder: "/data" and "shots/score.png" give
  // "/data/shots/score.png".
  b.m_shareImageRelativePath = "shots/score.png";
  BriskoMaster::dataFolder = "/data";
  b.m_excludedOptions = {"print"};
  b.ShareScreenshotOnWhatsApp();
  b.ShareImageOnWhatsApp();
  b.ShareURLOnTwitter();
  b.ShareImageAtPathUsingShareSheet();
  b.ShareURLOnFB();
  // The entries follow the order of the calls above: WhatsApp screenshot, WhatsApp image, Twitter,
  // share sheet, Facebook.
  const auto s = native.Calls("share");
  ASSERT_EQ(s.size(), 5u);
  // WhatsApp's picture shares send no text.
  EXPECT_EQ(s[0].share.text, "");
  EXPECT_EQ(s[1].share.text, "");
  EXPECT_EQ(s[1].share.imagePath, "/data/shots/score.png");
  EXPECT_EQ(s[2].share.link, "https://share.test/");
  EXPECT_EQ(s[2].share.text, "Enjoy Brisko Games");
  EXPECT_FALSE(s[2].share.anchorAtTouch);
  EXPECT_THAT(s[3].share.excluded, ElementsAre("print"));
  // The share sheet opens at the touch, while the Twitter composer before it does not.
  EXPECT_TRUE(s[3].share.anchorAtTouch);
  // Facebook gets the store link held by the facade, not the share address from the settings that
  // Twitter got.
  EXPECT_EQ(s[4].share.link, b.fbStoreLinkOther);
  EXPECT_EQ(b.GetImageFullPath(), "/data/shots/score.png");
  // dataFolder is static and outlives the world, so it is emptied for the tests that follow.
  BriskoMaster::dataFolder.clear();
}

TEST_F(ServicesFixture, TheStoreLinkEscapesTheApplicationId) {
  nlohmann::json s = Links("android");
  // Unescaped, the "&" would end the id and start a second parameter named ref. As %26, %3D and
  // %2F the whole text stays one id, and the dots need no escape.
  s["links"]["storeId"] = "com.x&ref=evil/../y";
  BriskoMaster& b = MakeServices(s);
  b.OpenStoreURL();
  EXPECT_THAT(native.Opened(),
              ElementsAre("https://play.google.com/store/apps/details?id=com.x%26ref%3Devil%2F..%2Fy"));
}

// The count must rise on each call, so an earlier request does not hold back the next.
TEST_F(ServicesFixture, OpenRateUsShowsThePopupEachTimeOnEveryPlatform) {
  BriskoMaster& b = MakeServices(Links("other"));
  b.OpenRateUs();
  b.OpenRateUs();
  EXPECT_EQ(b.rateUsRequests, 2);
}

// A player who has accepted the privacy terms, is called Guest1234 and has 30 as the submitted
// score. These are stored before Start, so the components find them in their first frames.
class SignIn : public ServicesFixture {
protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    world->SetHttp(&http);
    prefs.SetInt("AcceptedPrivacy", 1);
    prefs.SetInt("SubmittedScore", 30);
    prefs.SetString("PlayerName", "Guest1234");
  }
  /// The leaderboard and the facade in one scene, after their first frames.
  void Start(const char* platform) {
    // The platform is set before the facade exists, because it decides during the first frames
    // whether to sign in.
    world->SetSettings({{"platform", platform}});
    world->CreateGameObject("Leaderboard")->AddComponent<Marvolt::LeaderboardManagerCS>();
    world->CreateGameObject("Services")->AddComponent<BriskoMaster>();
    Frame(3);
  }
  lb::ScriptedHttpClient http;
};

TEST_F(SignIn, ASuccessfulSignInOnIPhoneTakesTheAliasAndUploadsTheBest) {
  // The alias has to be there before Start, which runs the frames in which the sign-in is
  // answered.
  native.alias = "Ann";
  Start("ios");
  // The alias must reach both the running leaderboard and the stored preferences, or the guest
  // name would return at the next start.
  EXPECT_EQ(Marvolt::LeaderboardManagerCS::Instance()->lName, "Ann");
  EXPECT_EQ(prefs.GetString("PlayerName"), "Ann");
  ASSERT_EQ(http.requested().size(), 1u);
  // The stored 30 is sent again under the new name, without a new run being played.
  EXPECT_THAT(http.requested()[0], HasSubstr("name=Ann&region=&score=30"));
}

TEST_F(SignIn, AFailedSignInOrAnotherPlatformKeepsTheName) {
  native.signInSucceeds = false;
  Start("ios");
  // Shows that the sign-in was tried and failed; without this, the kept name could also mean it
  // was never asked for.
  EXPECT_EQ(native.Calls("signin").size(), 1u);
  EXPECT_EQ(prefs.GetString("PlayerName"), "Guest1234");
  EXPECT_TRUE(http.requested().empty());

  // The second half needs components that start afresh, and the recorded calls are cleared so the
  // iPhone sign-in is not counted again.
  MakeWorld();
  native.calls.clear();
  // The sign-in would now succeed, so the name is kept only because Android does not ask.
  native.signInSucceeds = true;
  Start("android");
  EXPECT_TRUE(native.Calls("signin").empty());
  EXPECT_EQ(prefs.GetString("PlayerName"), "Guest1234");
}

TEST_F(ServicesFixture, DialogsAskWithTheFieldsAndEnteredTextsGoNowhere) {
  BriskoMaster& b = MakeServices();
  // The answers typed into the two prompts, in order. Each holds a piece of text that is searched
  // for in the events below.
  native.enterTexts = {"ann@example.test", "hunter2-secret"};
  b.ShowLoginPromptDialog();
  b.ShowSecuredTextPromptDialog();
  b.ShowAlertDialogWithSingleButton();
  b.ShowLongDurationToast();
  const auto prompts = native.Calls("prompt");
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].kind, lb::PromptKind::Login);
  // The test sets none of these texts, so they are the facade's own defaults.
  EXPECT_THAT(prompts[0].placeholders, ElementsAre("username", "password"));
  EXPECT_THAT(prompts[0].buttons, ElementsAre("Cancel", "Ok"));
  EXPECT_EQ(prompts[1].kind, lb::PromptKind::SecuredText);
  EXPECT_THAT(prompts[1].placeholders, ElementsAre("password"));
  EXPECT_THAT(native.Calls("alert").at(0).buttons, ElementsAre("Ok"));
  EXPECT_EQ(native.Calls("toast").at(0).title, "Alert message");
  EXPECT_TRUE(native.Calls("toast").at(0).longToast);
  // Every event is searched, not just those of the prompts, and as its whole text, so a value
  // nested in a field is found too. Searching for a part also catches an answer that was logged
  // cut short.
  for (const auto& e : events.lines) {
    EXPECT_THAT(e.dump(), ::testing::Not(HasSubstr("secret")));
    EXPECT_THAT(e.dump(), ::testing::Not(HasSubstr("ann@example")));
  }
}

}  // namespace
}  // namespace lbtest
