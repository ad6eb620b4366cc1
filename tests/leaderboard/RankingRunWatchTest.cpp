// A ranking row's watch control: shown only for a run id the server's form, it downloads the
// run through the game's HTTP client without holding the game up, hands the bytes to the
// watcher, and says in one toast why when the download or the run fails.
#include "LeaderboardFixture.h"

#include "backends/headless/ScriptedNativeServices.h"
#include "leaderboard/RankingData.h"
#include "leaderboard/RankingRunWatch.h"
#include "platform/RunWatch.h"

namespace {

using namespace lb;
using namespace Marvolt;
using namespace lbtest;

// Records each run handed over and answers with `refusal`, which a test sets beforehand to play a
// run that cannot be shown.
class FakeWatcher final : public RunWatcher {
public:
  std::string refusal;
  std::vector<std::pair<std::string, std::string>> asked;
  std::string Watch(std::string replay, std::string_view from) override {
    // The origin arrives as a view and is copied into a string, since the record outlives the
    // call.
    asked.emplace_back(std::move(replay), std::string(from));
    return refusal;
  }
  bool Watching() const override { return false; }
};

// The accepted form as these tests show it: 16 lowercase hex digits.
constexpr const char* kRun = "0123456789abcdef";

class RankingRunWatchTest : public LeaderboardFixture {
protected:
  // Installs the fake watcher and the scripted services before the row exists. The address is only
  // text to compare against, because requests go to the scripted HTTP client.
  void SetUp() override {
    LeaderboardFixture::SetUp();
    SetRunWatcher(&watcher);
    SetNativeServices(&native);
    MakeClient({{"leaderboard", {{"baseUrl", "http://127.0.0.1:9"}}}});
    GameObject* row = world->CreateGameObject("Row");
    button = world->CreateGameObject("WatchBtn", row->transform());
    control = row->AddComponent<RankingRunWatch>();
    control->watchBtn = button;
  }
  void TearDown() override {
    // The watcher and the services are members of this fixture, so the global pointers to them are
    // cleared before they are destroyed.
    SetRunWatcher(nullptr);
    SetNativeServices(nullptr);
    LeaderboardFixture::TearDown();
  }
  // Titles of the toasts so far, in call order; other native calls are left out.
  std::vector<std::string> Toasts() const {
    std::vector<std::string> out;
    for (const auto& c : native.calls)
      if (c.op == "toast") out.push_back(c.title);
    return out;
  }

  FakeWatcher watcher;
  ScriptedNativeServices native;
  GameObject* button = nullptr;
  RankingRunWatch* control = nullptr;
};

TEST_F(RankingRunWatchTest, OnlyARunIdOfTheServersFormShowsTheControlAndGoesIntoAnAddress) {
  // Empty, uppercase, a path, one digit short and one digit too many.
  for (const char* id : {"", "0123456789ABCDEF", "../../v1/runs", "0123456789abcde", "0123456789abcdef0"}) {
    control->SetRun(id);
    EXPECT_FALSE(button->activeSelf()) << id;
    // Pressed although hidden: the refusal must not depend on the button being out of reach, or
    // the path could end up in an address.
    control->OnClickWatch();
  }
  Frame();
  EXPECT_TRUE(http.requested().empty());
  control->SetRun(kRun);
  EXPECT_TRUE(button->activeSelf());
  // The decoder keeps only such ids, too.
  const RankingData d = DecodeRanking(R"([{"rank":1,"name":"A","score":3,"run":"0123456789abcdef"},
                                          {"rank":2,"name":"B","score":2,"run":"../x"},{"rank":3,"name":"C","score":1}])",
                                      "", 10);
  ASSERT_EQ(d.rows.size(), 3u);
  // An entry with a bad run id, or none, stays in the list and only loses the id.
  EXPECT_EQ(d.rows[0].run, kRun);
  EXPECT_EQ(d.rows[1].run, "");
  EXPECT_EQ(d.rows[2].run, "");
}

TEST_F(RankingRunWatchTest, ATapDownloadsTheRunWhileTheGameGoesOnAndHandsItToTheWatcher) {
  control->SetRun(kRun);
  control->OnClickWatch();
  control->OnClickWatch();  // a second tap while it downloads asks nothing more
  Frame(3);
  // Three frames pass without an answer and nothing blocks; the two taps have made a single
  // request.
  ASSERT_EQ(http.requested(), std::vector<std::string>{std::string("http://127.0.0.1:9/v1/runs/") + kRun});
  EXPECT_TRUE(watcher.asked.empty());
  http.Respond("", {200, "LBRP-bytes"});
  Frame();
  ASSERT_EQ(watcher.asked.size(), 1u);
  EXPECT_EQ(watcher.asked[0].first, "LBRP-bytes");
  EXPECT_EQ(watcher.asked[0].second, "ranking");
  EXPECT_TRUE(Toasts().empty());
}

struct FailCase {
  const char* name;
  ScriptedHttpClient::Answer answer;
  const char* refusal;  ///< what the watcher says of the bytes
  const char* toast;
};

// Status 404 has its own text, no answer and 503 share one, and a run that arrives but is refused
// shows the watcher's words unchanged. All cases use the same control, so each also proves that a
// failure leaves it ready for another tap.
TEST_F(RankingRunWatchTest, AFailedDownloadOrARunThatCannotPlayIsOneToast) {
  const FailCase cases[] = {
      {"NoSuchRun", {404, "no such run"}, "", "The leaderboard no longer has this run."},
      {"NoAnswer",
       {0, "", "connection refused"},
       "",
       "Could not download the run; check the connection and try again."},
      {"ServerError", {503, "busy"}, "", "Could not download the run; check the connection and try again."},
      {"OtherVersion",
       {200, "bytes"},
       "This run was recorded by game version 0.0.9; this is 0.1.0.",
       "This run was recorded by game version 0.0.9; this is 0.1.0."},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Toasts pile up across the cases, so the record is cleared for the exact comparison below.
    native.calls.clear();
    watcher.refusal = c.refusal;
    control->SetRun(kRun);
    control->OnClickWatch();
    Frame();
    // Holds only if the tap started a new request after the previous case failed.
    ASSERT_TRUE(http.Respond("", c.answer));
    Frame();
    EXPECT_EQ(Toasts(), std::vector<std::string>{c.toast});
    const auto refused = events.Named("watch");
    ASSERT_FALSE(refused.empty());
    // Events are not cleared between cases, so the last one is the one this case added.
    EXPECT_EQ(refused.back().value("phase", ""), "refused");
  }
}

}  // namespace
