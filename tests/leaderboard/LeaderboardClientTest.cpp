// The leaderboard client on the scripted HTTP client: the name made once and kept, the stored
// best, no upload without consent, privacy page versus ranking screen, the 2-second delay of the
// ranking request, percent-encoded query values, answers for a closed screen, the http events.
#include "LeaderboardFixture.h"

#include "support/ScreenPress.h"

#include <gmock/gmock.h>

using namespace lb;
using namespace Marvolt;
using lbtest::LeaderboardFixture;

namespace {

// Checks the leaderboard client from the call that offers a score or opens a screen to the request
// it sends and what it does with the answer. Frames move the client's work forward, and the
// scripted HTTP client records each address and holds a request open until Respond answers it.
// Preferences carry the player name, the best score and the consent value, and are usually set
// before the client is made. The http and leaderboard events show how a request ended even when no
// screen is left to show it.
const std::string kBase = "http://127.0.0.1:8787";

class LeaderboardClient : public LeaderboardFixture {};

TEST_F(LeaderboardClient, MakesANameOnceAndReusesItOnTheNextStart) {
  const std::string first = MakeClient().lName;
  // The number runs from 0 to 9999 and has no leading zeros.
  EXPECT_THAT(first, ::testing::MatchesRegex("Player(0|[1-9][0-9]?[0-9]?[0-9]?)"));
  EXPECT_EQ(prefs.GetString("PlayerName"), first);
  // The next start: a new world on the same store.
  MakeWorld();
  // The new world does not have the scripted HTTP client, so it is attached again before a client
  // is made. The preferences belong to the fixture and keep the name.
  world->SetHttp(&http);
  EXPECT_EQ(MakeClient().lName, first);
  // A name stored by someone else (the game-services sign-in) is used as it stands.
  prefs.SetString("PlayerName", "Ann");
  MakeWorld();
  world->SetHttp(&http);
  EXPECT_EQ(MakeClient().lName, "Ann");
}

TEST_F(LeaderboardClient, ASecondClientGoesAwayAndTheFirstStays) {
  LeaderboardManagerCS& first = MakeClient();
  MakeClient();
  EXPECT_EQ(LeaderboardManagerCS::Instance(), &first);
  EXPECT_EQ(world->FindObjectsOfType<LeaderboardManagerCS>().size(), 1u);
}

// The values stored and consent go into the preferences, and score is then offered. The field best
// is both the value that must be stored afterwards and the one uploaded, so {12, 1, 5, 12, true}
// sends score=12 although 5 was offered.
struct ScoreCase {
  int stored;
  int consent;
  int score;
  int best;
  bool upload;
};

class OfferedScores : public LeaderboardFixture, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(OfferedScores, KeepTheBestAndUploadItOnlyWithConsent) {
  const ScoreCase c = GetParam();
  prefs.SetString("PlayerName", "Ann");
  prefs.SetInt("SubmittedScore", c.stored);
  prefs.SetInt("AcceptedPrivacy", c.consent);
  LeaderboardManagerCS& lb = MakeClient({{"leaderboard", {{"region", "eu"}}}});
  lb.SubmitScore(c.score);
  Frame(3);
  EXPECT_EQ(prefs.GetInt("SubmittedScore"), c.best);
  std::vector<std::string> want;
  if (c.upload)
    want.push_back(kBase + "/crossleaderboard/uploadscore.php?name=Ann&region=eu&score=" + std::to_string(c.best));
  // Without an upload the expected list is empty, so this comparison also proves that no request
  // of any kind went out.
  EXPECT_EQ(http.requested(), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, OfferedScores,
                         ::testing::Values(ScoreCase{12, 1, 5, 12, true},    // a lower score uploads the stored best
                                           ScoreCase{12, 0, 20, 20, false},  // no consent: raised, not sent
                                           ScoreCase{0, 1, 7, 7, true},
                                           ScoreCase{30, 1, 0, 30, true},  // the first upload after consent
                                           ScoreCase{3, 1, -4, 3, true},   // signed comparison
                                           ScoreCase{-9, 0, -4, -4, false},
                                           ScoreCase{5, 2, 9, 9, true}));  // any non-zero consent sends

TEST_F(LeaderboardClient, EachUploadKeepsTheAddressItStartedWith) {
  prefs.SetInt("AcceptedPrivacy", 1);
  LeaderboardManagerCS& lb = MakeClient();
  lb.lName = "First";
  lb.SubmitScore(10);
  // The name changes while the first upload is still open. The address is built when the score is
  // offered, so the first request keeps the old name.
  lb.lName = "Second";
  lb.SubmitScore(20);
  // Answers one open request, here the first; the second stays open and therefore has no http
  // event yet.
  http.Respond(kBase, {200, "ok", {}});
  Frame(3);
  ASSERT_EQ(http.requested().size(), 2u);
  EXPECT_THAT(http.requested()[0], ::testing::HasSubstr("name=First&region=&score=10"));
  EXPECT_THAT(http.requested()[1], ::testing::HasSubstr("name=Second&region=&score=20"));
  // Each request is an http event with the query as sent; the unanswered one is still under way.
  const auto sent = events.Named("http");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "GET");
  EXPECT_EQ(sent[0]["url"], http.requested()[0]);
  EXPECT_EQ(sent[0]["status"], 200);
  EXPECT_EQ(sent[0]["bytes"], 2);
}

// An unescaped & in the name would end the value early and turn the rest into another parameter. A
// space becomes %20, not a plus sign.
TEST_F(LeaderboardClient, QueryValuesArePercentEncoded) {
  prefs.SetString("PlayerName", "Ann & Bob Smith");
  prefs.SetInt("AcceptedPrivacy", 1);
  LeaderboardManagerCS& lb = MakeClient({{"leaderboard", {{"region", "eu/west=1?"}}}});
  lb.SubmitScore(3);
  lb.GetRankingFromServer(MakeScreen(2), nullptr, me);
  // 70 frames are about 2.33 s, enough for the delayed ranking request. The upload does not wait,
  // so it comes first in the list.
  Frame(70);
  EXPECT_EQ(
      http.requested(),
      (std::vector<std::string>{
          kBase + "/crossleaderboard/uploadscore.php?name=Ann%20%26%20Bob%20Smith&region=eu%2Fwest%3D1%3F&score=3",
          kBase + "/crossleaderboard/ranking.php?name=Ann%20%26%20Bob%20Smith&region=eu%2Fwest%3D1%3F"}));
}

struct PageCase {
  int consent;
  const char* opens;
};

class LeaderboardButton : public LeaderboardFixture, public ::testing::WithParamInterface<PageCase> {};

// Exactly 1 opens the ranking here; a consent value of 2 still leads to the privacy page, although
// score uploads accept any non-zero value.
TEST_P(LeaderboardButton, OpensThePrivacyPageUntilItWasAccepted) {
  world->AddTemplate("privacy", {{"name", "PrivacyPage"}});
  world->AddTemplate("ranking", {{"name", "RankingScreen"}});
  prefs.SetInt("AcceptedPrivacy", GetParam().consent);
  LeaderboardManagerCS& lb = MakeClient();
  lb.privacyTemplate = world->Template("privacy");
  lb.rankingTemplate = world->Template("ranking");
  lb.ShowRanking();
  GameObject* opened = world->Find(GetParam().opens);
  ASSERT_NE(opened, nullptr);
  // The page is created at the top of the scene and not under another object.
  EXPECT_EQ(opened->transform()->parent(), nullptr);
  EXPECT_EQ(world->Find(GetParam().consent == 1 ? "PrivacyPage" : "RankingScreen"), nullptr);
  // Opening a page leaves the consent value as it was; showing the privacy page does not count as
  // accepting it.
  EXPECT_EQ(lb.acceptedPrivacy(), GetParam().consent);
}

INSTANTIATE_TEST_SUITE_P(Consent, LeaderboardButton,
                         ::testing::Values(PageCase{0, "PrivacyPage"}, PageCase{1, "RankingScreen"},
                                           PageCase{2, "PrivacyPage"}));

TEST_F(LeaderboardClient, TheRankingIsAskedTwoSecondsAfterTheFetchStartsAndFillsTheRows) {
  prefs.SetString("PlayerName", "Ann");
  // The base address ends in a slash, and the address checked below shows that it is not doubled
  // when the path is appended.
  LeaderboardManagerCS& lb = MakeClient({{"leaderboard", {{"baseUrl", "http://127.0.0.1:9/"}, {"region", "eu"}}}});
  Transform* panel = MakeScreen(3);
  int finished = 0;
  lb.GetRankingFromServer(
      panel, [&] { ++finished; }, me);
  EXPECT_EQ(lb.urlGetRanking(), "http://127.0.0.1:9/crossleaderboard/ranking.php?name=Ann&region=eu");
  // 30 frames a second: frame 59 is 1.97 s after the start, frame 60 is 2.0 s.
  Frame(59);
  EXPECT_TRUE(http.requested().empty());
  Frame(2);
  ASSERT_EQ(http.requested(), std::vector<std::string>{lb.urlGetRanking()});
  EXPECT_EQ(finished, 0);
  http.Respond("", {200, R"([{"rank":1,"name":"Bo","score":50},{"rank":2,"name":"Ann","score":40}])", {}});
  Frame();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(Row(panel, 0).shown, (RankingEntry{1, "Bo", 50, false, {}}));
  EXPECT_EQ(Row(panel, 1).shown, (RankingEntry{2, "Ann", 40, false, {}}));
  // Three rows but two entries: the spare row is hidden so that it does not show as an empty line.
  EXPECT_FALSE(panel->GetChild(2)->gameObject()->activeSelf());
  EXPECT_TRUE(me->activeSelf());
  // The entry whose name equals the player's own is also copied to the separate row for the
  // player, besides its place in the list.
  EXPECT_EQ(me->GetComponent<lbtest::RecordingRow>()->shown, (RankingEntry{2, "Ann", 40, false, {}}));
  ASSERT_EQ(lb.lastRanking.rows.size(), 2u);
  EXPECT_TRUE(lb.lastRanking.rows[1].own);
  const auto told = events.Named("leaderboard");
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back()["op"], "Ranking");
  EXPECT_EQ(told.back()["outcome"], "complete");
  EXPECT_EQ(told.back()["rows"], 2);
  EXPECT_EQ(told.back()["own"], 2);
}

TEST_F(LeaderboardClient, AnAnswerForAClosedScreenIsDropped) {
  LeaderboardManagerCS& lb = MakeClient();
  Transform* panel = MakeScreen(3);
  int finished = 0;
  lb.GetRankingFromServer(
      panel, [&] { ++finished; }, me);
  // Runs past the two-second delay, so the request is already open when the screen is destroyed.
  Frame(61);
  world->DestroyImmediate(panel->gameObject());
  world->DestroyImmediate(me);
  http.Respond("", {200, R"([{"rank":1,"name":"Bo","score":50}])", {}});
  Frame(2);
  EXPECT_EQ(finished, 0);
  // The request itself still ends normally and is reported; it is the filling of rows and the
  // callback that are skipped, since their objects are gone.
  EXPECT_EQ(events.Named("http").size(), 1u);
  EXPECT_EQ(events.Named("leaderboard").back()["outcome"], "dropped");
}

// A second fetch does not cancel the first; it replaces the panel and callback that answers go to.
// The requests fall due at frames 60 and 90, so both are open after 30 + 70 = 100 frames. Each
// answer then fills the latest screen and runs its callback, which gives two calls, and the second
// answer, Cy, is what row 0 shows last.
TEST_F(LeaderboardClient, BothAnswersOfTwoFetchesGoToTheLatestScreen) {
  LeaderboardManagerCS& lb = MakeClient();
  Transform* old = MakeScreen(2);
  int oldCalls = 0, newCalls = 0;
  lb.GetRankingFromServer(
      old, [&] { ++oldCalls; }, me);
  Frame(30);
  Transform* latest = MakeScreen(2);
  lb.GetRankingFromServer(
      latest, [&] { ++newCalls; }, me);
  Frame(70);
  ASSERT_EQ(http.requested().size(), 2u);
  http.Respond("", {200, R"([{"rank":1,"name":"Bo","score":5}])", {}});
  http.Respond("", {200, R"([{"rank":1,"name":"Cy","score":6}])", {}});
  Frame();
  EXPECT_EQ(oldCalls, 0);
  EXPECT_EQ(newCalls, 2);
  EXPECT_FALSE(Row(old, 0).shown.has_value());
  EXPECT_EQ(Row(latest, 0).shown->name, "Cy");
}

TEST_F(LeaderboardClient, AFailedRankingFillsNothingAndLeavesTheLoadingState) {
  LeaderboardManagerCS& lb = MakeClient();
  Transform* panel = MakeScreen(2);
  int finished = 0;
  lb.GetRankingFromServer(
      panel, [&] { ++finished; }, me);
  Frame(61);
  // Status 0 with an error text stands for a connection that failed before any HTTP status
  // arrived.
  http.Respond("", {0, {}, "connection refused"});
  Frame();
  // The callback means that a ranking was shown, so a failure does not run it. A caller cannot use
  // it to learn that the fetch has ended.
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(panel->GetChild(1)->gameObject()->activeSelf());
  EXPECT_TRUE(me->activeSelf());
  const auto sent = events.Named("http");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["status"], 0);
  EXPECT_EQ(sent[0]["bytes"], 0);
}

TEST_F(LeaderboardClient, AClientDestroyedDuringAnUploadLeavesItToEndIntoNothing) {
  prefs.SetInt("AcceptedPrivacy", 1);
  LeaderboardManagerCS& lb = MakeClient();
  lb.SubmitScore(8);
  Frame();
  world->DestroyImmediate(lb.gameObject());
  Frame();
  // Destroying the client also withdraws its open request, so Respond finds nothing to answer and
  // returns false.
  EXPECT_EQ(http.Pending(), 0u);
  EXPECT_FALSE(http.Respond("", {200, "late", {}}));
  Frame();
  // The best was stored when the score was offered, without waiting for the upload to succeed.
  EXPECT_EQ(prefs.GetInt("SubmittedScore"), 8);
}

TEST_F(LeaderboardClient, ABaseAddressThatIsNotHttpIsRefused) {
  // Both settings are unusable in their own way: the address has a scheme other than http, and the
  // region is a number instead of text. Each falls back to its default without affecting the
  // other.
  LeaderboardManagerCS& lb = MakeClient({{"leaderboard", {{"baseUrl", "file:///etc"}, {"region", 7}}}});
  EXPECT_EQ(lb.baseUrl(), kBase);
  EXPECT_EQ(lb.gameRegion, "");
}

}  // namespace

namespace {

// The menu's real leaderboard button, pressed through input in the game scene.
TEST_F(LeaderboardClient, TheMenuButtonOpensThePrivacyPageThenAfterConsentTheRanking) {
  Load();
  world->SetHttp(&http);
  Frame();
  // The client comes from the loaded scene here, not from MakeClient, so the button's own wiring
  // is under test as well.
  LeaderboardManagerCS* lb = LeaderboardManagerCS::Instance();
  ASSERT_NE(lb, nullptr);
  EXPECT_FALSE(prefs.GetString("PlayerName").empty());
  world->AddTemplate("privacy", {{"name", "PrivacyPage"}});
  world->AddTemplate("ranking", {{"name", "RankingScreen"}});
  lb->privacyTemplate = world->Template("privacy");
  lb->rankingTemplate = world->Template("ranking");
  GameObject* button = world->Find("Canvas/MenuButtons/LeaderboardBtn");
  ASSERT_NE(button, nullptr);
  lb::test::Press(*world, input, button, [&] { Frame(); });
  EXPECT_NE(world->Find("PrivacyPage"), nullptr);
  EXPECT_EQ(world->Find("RankingScreen"), nullptr);
  // Consent is changed directly in the store with the client already running. The second press
  // opens the ranking, so the value is read at the press and not remembered from the start.
  prefs.SetInt("AcceptedPrivacy", 1);
  lb::test::Press(*world, input, button, [&] { Frame(); });
  EXPECT_NE(world->Find("RankingScreen"), nullptr);
  const auto asked = events.Named("leaderboard");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0]["page"], "privacy");
  EXPECT_EQ(asked[1]["page"], "ranking");
}

// CheckPlayerName returns the trimmed name, or an empty string with the reason in why. Length is
// counted in characters after trimming, so 32 two-byte letters pass and 33 single-byte ones do
// not.
TEST(PlayerName, IsTrimmedAndTakenOnlyWhenTheServerWouldTakeIt) {
  struct Case {
    std::string typed;
    std::string name;  // empty: refused
    const char* why;
  };
  const std::string longest(32, 'a');
  const char* const kCannotShow = "That name holds characters the leaderboard cannot show.";
  // Among the refused names are broken UTF-8 sequences: a lead byte with nothing after it, and a
  // two-byte form of a plain space, which UTF-8 forbids because a shorter form exists.
  const Case cases[] = {
      {"Ann", "Ann", ""},
      {"  Ann & Bo \t", "Ann & Bo", ""},
      {longest, longest, ""},
      {longest + "a", "", "A name needs 1 to 32 characters."},
      {"   ", "", "A name needs 1 to 32 characters."},
      {"", "", "A name needs 1 to 32 characters."},
      // 32 characters of two bytes each are 64 bytes and still a name.
      {[] {
         std::string s;
         for (int i = 0; i < 32; ++i) s += "\xc3\xa9";
         return s;
       }(),
       "", ""},
      {"Ann\nBo", "", "That name holds characters the leaderboard cannot show."},
      {"Ann\xc3", "", "That name holds characters the leaderboard cannot show."},
      {"\xc0\xa0x", "", "That name holds characters the leaderboard cannot show."},
      // Invisible or direction-changing characters would let one row pass for another.
      {"\u202Eevil", "", kCannotShow},  // right-to-left override
      {"A\u200Bnn", "", kCannotShow},   // zero width space
      {"\uFEFFAnn", "", kCannotShow},   // byte order mark
      {"\u3164", "", kCannotShow},      // Hangul filler
      // Blanks of any script are trimmed like spaces, so a blank name is no name.
      {"\u00A0\u3000 ", "", "A name needs 1 to 32 characters."},
      {"\u3000Ann\u00A0", "Ann", ""},
      {"\u2764\uFE0F", "\u2764\uFE0F", ""},  // a heart with its emoji selector
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string why;
    const std::string name = LeaderboardManagerCS::CheckPlayerName(c.typed, why);
    // Picks out the 32 two-byte letters by their 64 bytes, because that row leaves its expected
    // name empty. Another row of 64 bytes would take this branch too and skip the check of its
    // reason.
    if (c.typed.size() == 64) {
      EXPECT_EQ(name, c.typed);
      continue;
    }
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(why, c.why);
  }
}

// Choosing a name stores it at once and sends the stored best again, here 700, without a new score
// being offered, so the best also appears under the new name.
TEST_F(LeaderboardClient, AChosenNameIsKeptAndTheBestUploadedUnderIt) {
  prefs.SetInt("AcceptedPrivacy", 1);
  prefs.SetInt("SubmittedScore", 700);
  LeaderboardManagerCS& client = MakeClient();
  client.SetPlayerName("Ann & Bo");
  EXPECT_EQ(client.lName, "Ann & Bo");
  EXPECT_EQ(prefs.GetString("PlayerName"), "Ann & Bo");
  Frame(2);
  ASSERT_EQ(http.requested().size(), 1u);
  EXPECT_THAT(http.requested()[0], ::testing::HasSubstr("name=Ann%20%26%20Bo&region=&score=700"));
}

}  // namespace

namespace {

TEST_F(LeaderboardClient, TheRunsReplayGoesBesideTheScoreAndOnlyWithConsent) {
  // The hook is a static function that hands over the replay as raw bytes; the string may hold
  // bytes that are not text.
  LeaderboardManagerCS::latestRunReplay = [] { return std::string("LBRP\x01replay"); };
  LeaderboardManagerCS& lb = MakeClient();
  lb.lName = "Ann";
  lb.SubmitScore(10);
  Frame(3);
  EXPECT_TRUE(http.requested().empty()) << "nothing is sent before the privacy page was accepted";
  prefs.SetInt("AcceptedPrivacy", 1);
  // Consent given between two scores takes effect on the next one. The score upload is the first
  // request and the replay follows as a POST, whose address carries the name and region but no
  // score.
  lb.SubmitScore(12);
  http.Respond(kBase + "/crossleaderboard/uploadscore.php", {200, "{\"ok\":true}", {}});
  Frame(3);
  ASSERT_EQ(http.requested().size(), 2u);
  EXPECT_EQ(http.requested()[1], kBase + "/v1/runs?name=Ann&region=");
  http.Respond(kBase + "/v1/runs", {200, "{\"ok\":true}", {}});
  Frame(3);
  const auto sent = events.Named("http");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1]["method"], "POST");
  // The hook is static and outlives this test's world, so it is cleared for the tests that follow.
  LeaderboardManagerCS::latestRunReplay = nullptr;
}

}  // namespace
