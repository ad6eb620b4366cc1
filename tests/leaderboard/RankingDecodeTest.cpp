// Decoding ranking answers: where the list ends for a given number of rows, the own entry,
// unreadable members, hostile JSON; and how a decoded answer lands in the screen's rows.
#include "LeaderboardFixture.h"

#include "leaderboard/RankingData.h"

using namespace lb;
using namespace Marvolt;
using lbtest::LeaderboardFixture;

namespace {

/// An answer of ranks `from` to `to` in order, named P<rank>, scores 1000 - rank; the entry of
/// `ownRank` carries the name "Me".
std::string Ranks(int from, int to, int ownRank = -1) {
  // Starts from an explicit array so that an empty range dumps as "[]" and not as "null".
  nlohmann::json a = nlohmann::json::array();
  for (int r = from; r <= to; ++r)
    a.push_back({{"rank", r}, {"name", r == ownRank ? "Me" : "P" + std::to_string(r)}, {"score", 1000 - r}});
  return a.dump();
}

std::vector<int> ListedRanks(const RankingData& d) {
  std::vector<int> out;
  for (const auto& e : d.rows) out.push_back(e.rank);
  return out;
}

// The ranks 1 to n, the expected list for an answer in order; 0 gives an empty list.
std::vector<int> Upto(int n) {
  std::vector<int> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

// One answer and what decoding it must give. `rows` is the number of rows on the screen, `listed`
// the ranks kept, in order, up to the point where reading stopped.
struct DecodeCase {
  const char* name;
  std::string body;
  int rows;
  RankingData::Outcome outcome;
  std::vector<int> listed;
  int ownRank;  // -1: no own entry read
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

using O = RankingData::Outcome;

// On ten rows the entry of rank 10 ends the list: nine are listed, that tenth entry is still
// compared with the player's name, and rank 11 is not read. A bad entry keeps those before it, so
// {1} remains when the second has no score, whereas text that is no list at all gives NotRanking
// and no rows.
std::vector<DecodeCase> Cases() {
  return {
      {"TwelveRanksOnTenRowsListNine", Ranks(1, 12), 10, O::Complete, Upto(9), -1},
      {"OwnEntryThatEndsTheListIsStillSeen", Ranks(1, 12, 10), 10, O::Complete, Upto(9), 10},
      {"OwnEntryAfterTheEndIsNeverRead", Ranks(1, 12, 11), 10, O::Complete, Upto(9), -1},
      {"OwnEntryInsideTheList", Ranks(1, 12, 4), 10, O::Complete, Upto(9), 4},
      {"FewerEntriesThanRows", Ranks(1, 3), 10, O::Complete, Upto(3), -1},
      {"EmptyList", "[]", 10, O::Complete, {}, -1},
      {"NumbersAsDigitStrings",
       R"([{"rank":"1","name":"A","score":"70"},{"rank":"2","name":"Me","score":"-3"}])",
       10,
       O::Complete,
       {1, 2},
       2},
      {"OtherMembersAreIgnored", R"([{"rank":1,"name":"A","score":7,"avatar":{"x":[1,2]}}])", 10, O::Complete, {1}, -1},
      // Ranks that repeat would otherwise write past the last row.
      {"RepeatedRanksStopAtTheLastRow",
       R"([{"rank":1,"name":"A","score":1},{"rank":1,"name":"B","score":1},
          {"rank":1,"name":"C","score":1}])",
       2,
       O::Complete,
       {1, 1},
       -1},
      {"NoRowsListsNothing", Ranks(1, 3, 1), 0, O::Complete, {}, 1},
      {"MissingScoreStopsThere",
       R"([{"rank":1,"name":"A","score":1},{"rank":2,"name":"Me"},{"rank":3,"name":"C","score":1}])",
       10,
       O::BadEntry,
       {1},
       -1},
      {"FractionalRankStopsThere", R"([{"rank":1.5,"name":"A","score":1}])", 10, O::BadEntry, {}, -1},
      {"RankPast32BitsStopsThere", R"([{"rank":"99999999999","name":"A","score":1}])", 10, O::BadEntry, {}, -1},
      {"SignOnlyStopsThere", R"([{"rank":"-","name":"A","score":1}])", 10, O::BadEntry, {}, -1},
      {"NameThatIsNotTextStopsThere", R"([{"rank":1,"name":5,"score":1}])", 10, O::BadEntry, {}, -1},
      {"EntryThatIsNotAnObjectStopsThere", R"([{"rank":1,"name":"A","score":1},7])", 10, O::BadEntry, {1}, -1},
      {"EmptyBody", "", 10, O::NotRanking, {}, -1},
      {"ServerErrorText", "Internal Server Error", 10, O::NotRanking, {}, -1},
      {"TruncatedJson", R"([{"rank":1,"name":"A")", 10, O::NotRanking, {}, -1},
      {"ObjectInsteadOfList", R"({"rank":1,"name":"A","score":1})", 10, O::NotRanking, {}, -1},
      {"DeeplyNested", std::string(200000, '[') + std::string(200000, ']'), 10, O::NotRanking, {}, -1},
      {"NestedJustPastTheCapInAnEntry",
       R"([{"rank":1,"name":"A","score":1,"x":[[[[[[[[1]]]]]]]]}])",
       10,
       O::NotRanking,
       {},
       -1},
  };
}

class RankingDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(RankingDecode, ListsTheEntriesTheRowsHoldInTheOrderReceived) {
  const DecodeCase& c = GetParam();
  const RankingData d = DecodeRanking(c.body, "Me", c.rows);
  EXPECT_EQ(d.outcome, c.outcome) << d.error;
  EXPECT_EQ(ListedRanks(d), c.listed);
  // -1 stands for a missing own entry, matching the table.
  EXPECT_EQ(d.own ? d.own->rank : -1, c.ownRank);
  // The error text is filled exactly when the outcome is not Complete.
  EXPECT_EQ(d.error.empty(), c.outcome == O::Complete);
  // The flag on a listed entry must agree with the name comparison, separately from `own`, which
  // can also hold an entry that was not listed.
  for (const auto& e : d.rows) EXPECT_EQ(e.own, e.name == "Me");
}

INSTANTIATE_TEST_SUITE_P(Answers, RankingDecode, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// The text is built as valid JSON, closed without a trailing comma, so its size is the only ground
// for refusal.
TEST(RankingDecodeLimits, AnAnswerPastTheSizeCapIsRefusedWhole) {
  std::string big = "[";
  while (big.size() <= kMaxRankingBytes) big += R"({"rank":1,"name":"A","score":1},)";
  big += R"({"rank":1,"name":"A","score":1}])";
  EXPECT_EQ(DecodeRanking(big, "A", 10).outcome, O::NotRanking);
}

// SetUp already starts the ranking request and leaves it unanswered. A test can therefore still
// change the rows, then calls Answer once and looks at what the answer did to them.
class RankingRows : public LeaderboardFixture {
protected:
  void SetUp() override {
    LeaderboardFixture::SetUp();
    // The name decides which entry counts as the player's own, so it is stored before the client
    // is made.
    prefs.SetString("PlayerName", "Me");
    client = &MakeClient();
    panel = MakeScreen(10);
    client->GetRankingFromServer(
        panel, [this] { ++finished; }, me);
  }
  void Answer(const std::string& body) {
    // The client waits 2 seconds of game time before it sends. At 1/30 s a frame that is 60
    // frames, and the 61st is margin; answered earlier, there would be no request to respond to.
    Frame(61);
    // A failed assertion here leaves only this helper; the test goes on and fails at its own
    // checks as well.
    ASSERT_TRUE(http.Respond("", {200, body, {}}));
    Frame();
  }
  // The rows' active flags in child order, so that one comparison covers the whole screen.
  std::vector<bool> Active() const {
    std::vector<bool> v;
    for (Transform* t : panel->children()) v.push_back(t->gameObject()->activeSelf());
    return v;
  }
  LeaderboardManagerCS* client = nullptr;
  Transform* panel = nullptr;
  int finished = 0;
};

TEST_F(RankingRows, TwelveRanksFillNineRowsAndHideTheTenth) {
  // Makes sure the tenth row is on beforehand, so that finding it off later is the answer's doing.
  panel->GetChild(9)->gameObject()->SetActive(true);
  Answer(Ranks(1, 12, 11));
  EXPECT_EQ(finished, 1);
  // Row i holds rank i + 1, whose score is 1000 - (i + 1) = 999 - i.
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(Row(panel, i).shown, (RankingEntry{i + 1, "P" + std::to_string(i + 1), 999 - i, false, {}}));
  EXPECT_EQ(Active(), (std::vector<bool>{true, true, true, true, true, true, true, true, true, false}));
  // The own entry came after the entry that ended the list: its row stays hidden.
  EXPECT_FALSE(me->activeSelf());
  EXPECT_FALSE(me->GetComponent<lbtest::RecordingRow>()->shown.has_value());
}

TEST_F(RankingRows, FewerEntriesHideTheRestAndShowTheOwnRow) {
  Answer(Ranks(1, 3, 2));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(Active(), (std::vector<bool>{true, true, true, false, false, false, false, false, false, false}));
  EXPECT_TRUE(me->activeSelf());
  // Rank 2 scores 1000 - 2 = 998. The own row repeats the entry that is also listed in the second
  // row.
  EXPECT_EQ(me->GetComponent<lbtest::RecordingRow>()->shown, (RankingEntry{2, "Me", 998, false, {}}));
}

TEST_F(RankingRows, AnUnreadableEntryKeepsTheRowsWrittenAndTheLaterOnesAsTheyWere) {
  // One row is switched off first: if a failed answer reset the rows, this one would come back on.
  panel->GetChild(5)->gameObject()->SetActive(false);
  // The second entry's score is no number, so reading stops there and the valid third entry is not
  // shown either.
  Answer(R"([{"rank":1,"name":"A","score":9},{"rank":2,"name":"B","score":"lots"},{"rank":3,"name":"C","score":1}])");
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(Row(panel, 0).shown->name, "A");
  EXPECT_FALSE(Row(panel, 1).shown.has_value());
  // Unlike after a complete answer, the rows beyond the last one written are not hidden.
  EXPECT_EQ(Active(), (std::vector<bool>{true, true, true, true, true, false, true, true, true, true}));
}

// Five thousand nested lists are refused before a row changes, and the callback does not run, so
// the rows, the own row and the stored name stay as SetUp left them.
TEST_F(RankingRows, AnAnswerThatIsNoRankingTouchesNothing) {
  Answer(std::string(5000, '[') + std::string(5000, ']'));
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(me->activeSelf());
  EXPECT_EQ(Active(), std::vector<bool>(10, true));
  EXPECT_EQ(prefs.GetString("PlayerName"), "Me");
}

}  // namespace
