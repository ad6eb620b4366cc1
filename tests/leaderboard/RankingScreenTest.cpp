// The ranking screen: what one row shows for a rank and a name (cups, rank texts, avatars, the
// own row's "YOU"), and the real screen template filled from a scripted server: rows bounded by
// the list, the own row, the spinner, the no-answer state with its retry, closing mid-fetch.
#include "LeaderboardFixture.h"

#include "leaderboard/RankingManager.h"

using namespace lb;
using namespace Marvolt;
using lbtest::LeaderboardFixture;

namespace {

class RankingScreen : public LeaderboardFixture {
protected:
  /// A row with all its labels and pictures, as the template wires one.
  RankingItem& MakeRow(bool you = false) {
    // This row is built by hand with sprite names of its own, so what a test reads back comes from
    // the row's logic and not from the template's pictures. With you set, it behaves as the
    // player's own row.
    GameObject* row = world->CreateGameObject("Row");
    auto* item = row->AddComponent<RankingItem>();
    auto label = [&](const char* name) {
      return world->CreateGameObject(name, row->transform())->AddComponent<Text>();
    };
    auto picture = [&](const char* name) {
      return world->CreateGameObject(name, row->transform())->AddComponent<Image>();
    };
    item->pname = label("Name");
    item->ScoreTxt = label("Score");
    item->RankText = label("Rank");
    item->avatarImage = picture("Avatar");
    item->cupImage = picture("Cup");
    for (int i = 0; i < 8; ++i) item->avatarSprites.push_back("avatar" + std::to_string(i));
    item->firstPlaceSprite = "gold";
    item->secondPlaceSprite = "silver";
    item->thirdPlaceSprite = "bronze";
    item->NormalSprite = "badge";
    item->You = you;
    return *item;
  }

  /// The game scene with consent given, the ranking screen opened as the menu opens it.
  RankingManager& OpenScreen(const char* name = "Ann") {
    // The name and the consent are stored before the scene loads. Consent has to be 1 here, or
    // ShowRanking would put up the privacy page in place of the ranking screen.
    prefs.SetString("PlayerName", name);
    prefs.SetInt("AcceptedPrivacy", 1);
    Load();
    world->SetHttp(&http);
    Frame();
    LeaderboardManagerCS::Instance()->ShowRanking();
    Frame();
    EXPECT_NE(RankingManager::Instance(), nullptr);
    return *RankingManager::Instance();
  }
  // Builds the list as text, with ranks in order and scores of 1000 - rank. The own entry is
  // appended last with score 7, whatever its rank, so a test can place it after the entry that
  // ends the list. Its text begins with a comma, so a call that gives an own name also needs from
  // to be no greater than to.
  static std::string Answer(int from, int to, const std::string& ownName = "", int ownRank = 0) {
    std::string s = "[";
    for (int r = from; r <= to; ++r)
      s += (r > from ? "," : "") + std::string(R"({"rank":)") + std::to_string(r) + R"(,"name":"P)" +
           std::to_string(r) + R"(","score":)" + std::to_string(1000 - r) + "}";
    if (!ownName.empty()) s += R"(,{"rank":)" + std::to_string(ownRank) + R"(,"name":")" + ownName + R"(","score":7})";
    return s + "]";
  }
  // Asks whether the object is active together with all its parents, which is what the player
  // sees; a missing object counts as not shown.
  static bool Shown(const GameObject* o) { return o && o->activeInHierarchy(); }
};

TEST_F(RankingScreen, ARowShowsCupOrBadgeAndTheRankNumberOnlyPastTheTopThree) {
  RankingItem& row = MakeRow();
  const struct {
    int rank;
    const char* cup;
    const char* rankText;
  } cases[] = {{1, "gold", ""},       {2, "silver", ""}, {3, "bronze", ""}, {4, "badge", "4"},
               {137, "badge", "137"}, {0, "badge", ""},  {-5, "badge", ""}};
  // The same row is filled again for each case, so a text or cup left over from the case before
  // would be caught: rank 0 comes after 137 and must clear the rank text.
  for (const auto& c : cases) {
    row.SetRankItem(c.rank, "Bo", 55);
    EXPECT_EQ(row.cupImage->sprite, c.cup) << "rank " << c.rank;
    EXPECT_EQ(row.RankText->text, c.rankText) << "rank " << c.rank;
    EXPECT_EQ(row.pname->text, "Bo");
    EXPECT_EQ(row.ScoreTxt->text, "55");
  }
}

TEST_F(RankingScreen, TheAvatarFollowsTheNamesLastCharacter) {
  // The index is the code of the last character, taken as a UTF-16 unit, modulo the number of
  // pictures. For the emoji the low surrogate DE00 is 56832, and 56832 mod 7 is 6; its high
  // surrogate D83D would give 1 and its last byte 0x80 would give 2, so seven pictures tell these
  // apart. A count of 0 must give 0 without dividing.
  const struct {
    const char* name;
    int count;
    int index;
  } cases[] = {
      {"Player42", 8, 2},                      // '2' is 50; 50 mod 8
      {"", 8, 0},                              // no last character: the first avatar
      {"Zoë", 8, 0xEB % 8},                    // a two-byte character counts by its code, not its last byte
      {"Ann\xF0\x9F\x98\x80", 7, 0xDE00 % 7},  // past U+FFFF: the low surrogate, as a UTF-16 name has it
      {"Bad\xC3", 8, 0xC3 % 8},                // a cut-off character counts as its byte
      {"Player42", 0, 0},                      // no pictures at all
  };
  for (const auto& c : cases) EXPECT_EQ(RankingItem::AvatarIndex(c.name, c.count), c.index) << c.name;

  RankingItem& own = MakeRow(true);
  own.SetRankItem(12, "Player42", 9);
  EXPECT_EQ(own.pname->text, "YOU");
  EXPECT_EQ(own.avatarImage->sprite, "avatar2") << "the own row's avatar comes from the name, not from YOU";
  EXPECT_EQ(own.RankText->text, "12");
  EXPECT_EQ(own.ScoreTxt->text, "9");
  // An empty name on the same row must bring the first avatar back in place of avatar2.
  own.SetRankItem(5, "", 1);
  EXPECT_EQ(own.avatarImage->sprite, "avatar0");
}

TEST_F(RankingScreen, TenRowsListRanksOneToNineAndAnOwnEntryPastTheEndStaysHidden) {
  RankingManager& screen = OpenScreen();
  ASSERT_EQ(screen.content->childCount(), 10);
  EXPECT_TRUE(Shown(screen.LoadingImage.Get()));
  EXPECT_FALSE(Shown(screen.TransformView.Get()));
  EXPECT_FALSE(Shown(screen.me->gameObject()));
  // The request is sent after a wait, not as the screen opens, so the frames have to pass before
  // there is anything to answer.
  Frame(61);
  ASSERT_EQ(http.requested().size(), 1u);
  // The answer holds ranks 1 to 12 and then Ann at 13. Reading stops at rank 10, the number of
  // rows, so three entries including Ann's are never looked at.
  http.Respond("", {200, Answer(1, 12, "Ann", 13), {}});
  Frame();
  EXPECT_FALSE(Shown(screen.LoadingImage.Get()));
  EXPECT_TRUE(Shown(screen.TransformView.Get()));
  for (int i = 0; i < 9; ++i) {
    const auto* row = screen.content->GetChild(i)->gameObject()->GetComponent<RankingItem>();
    EXPECT_TRUE(Shown(row->gameObject())) << i;
    EXPECT_EQ(row->pname->text, "P" + std::to_string(i + 1));
    EXPECT_EQ(row->RankText->text, i < 3 ? "" : std::to_string(i + 1));
  }
  // These are the sprite names set in the real template, unlike the ones MakeRow gives its rows.
  EXPECT_EQ(screen.content->GetChild(0)->gameObject()->GetComponent<RankingItem>()->cupImage->sprite, "cup");
  EXPECT_EQ(screen.content->GetChild(1)->gameObject()->GetComponent<RankingItem>()->cupImage->sprite, "cup_silver");
  EXPECT_EQ(screen.content->GetChild(2)->gameObject()->GetComponent<RankingItem>()->cupImage->sprite, "cup_bronze");
  EXPECT_EQ(screen.content->GetChild(3)->gameObject()->GetComponent<RankingItem>()->cupImage->sprite, "badge");
  EXPECT_FALSE(Shown(screen.content->GetChild(9)->gameObject())) << "rank 10 ends the list";
  EXPECT_FALSE(Shown(screen.me->gameObject())) << "the own entry after the list's end is never read";
}

TEST_F(RankingScreen, FewerEntriesThanRowsHideTheRestAndTheOwnRowSaysYou) {
  RankingManager& screen = OpenScreen("Player42");
  Frame(61);
  // The list is 1, 2, 3 and 57. The last rank is past the ten rows, so it takes no row in the
  // list, and row four stays hidden instead of showing the player a second time.
  http.Respond("", {200, Answer(1, 3, "Player42", 57), {}});
  Frame();
  EXPECT_TRUE(Shown(screen.TransformView.Get()));
  // The own entry's rank 57 ends the list, yet it was read: the own row shows it.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Shown(screen.content->GetChild(i)->gameObject()), i < 3) << i;
  ASSERT_TRUE(Shown(screen.me->gameObject()));
  EXPECT_EQ(screen.me->pname->text, "YOU");
  EXPECT_EQ(screen.me->RankText->text, "57");
  EXPECT_EQ(screen.me->avatarImage->sprite, "avatar2");
  EXPECT_EQ(screen.PlayerNameText->text, "Playing as Player42");
}

TEST_F(RankingScreen, NoAnswerSaysSoAndRetryFetchesAgain) {
  RankingManager& screen = OpenScreen();
  Frame(61);
  // Status 0 with an error text stands for a connection that never gave a response.
  http.Respond("", {0, {}, "connection refused"});
  Frame();
  EXPECT_FALSE(Shown(screen.LoadingImage.Get())) << "no endless spinner";
  EXPECT_TRUE(Shown(screen.NoAnswerView.Get()));
  EXPECT_FALSE(Shown(screen.TransformView.Get()));
  screen.OnClickRetry();
  Frame();
  EXPECT_TRUE(Shown(screen.LoadingImage.Get()));
  EXPECT_FALSE(Shown(screen.NoAnswerView.Get()));
  // The retry goes through the same wait as the first fetch, so the second request can be counted
  // only after these frames.
  Frame(61);
  ASSERT_EQ(http.requested().size(), 2u);
  http.Respond("", {200, Answer(1, 2), {}});
  Frame();
  EXPECT_TRUE(Shown(screen.TransformView.Get()));
  EXPECT_FALSE(Shown(screen.NoAnswerView.Get()));
}

TEST_F(RankingScreen, ClosingWhileLoadingRemovesTheScreenAndTheLateAnswerIsDropped) {
  RankingManager& screen = OpenScreen();
  GameObject* spinner = screen.LoadingImage.Get();
  const float before = spinner->transform()->localEulerAngles().z;
  Frame();
  // Adding 360 before the remainder keeps the turn positive when the angle wraps: from 0 to 357 is
  // 0 - 357 + 360, which is 3. The tolerance covers rounding in the conversion to angles.
  EXPECT_NEAR(std::fmod(before - spinner->transform()->localEulerAngles().z + 360.0f, 360.0f), 3.0f, 0.01f)
      << "the spinner turns clockwise 3 degrees a frame";
  screen.OnClickClose();
  Frame();
  EXPECT_EQ(RankingManager::Instance(), nullptr);
  EXPECT_EQ(world->Find("PopupRanking"), nullptr);
  // The fetch outlives the screen that asked for it. The frames go on until its request can be
  // answered, and the answer must then end as "dropped" without touching the rows, which are gone.
  Frame(61);
  http.Respond("", {200, Answer(1, 2), {}});
  Frame();
  EXPECT_EQ(events.Named("leaderboard").back()["outcome"], "dropped");
}

}  // namespace
