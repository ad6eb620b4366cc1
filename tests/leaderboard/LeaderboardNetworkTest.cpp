// The leaderboard client through the real HTTP client against servers on 127.0.0.1: a name with
// spaces and "&" reaches the server intact and the ranking comes back into the rows; hostile
// answers end within their bounds, fill no row, and leave the stored values as they were.
#include "LeaderboardFixture.h"

#include "backends/curl/CurlHttpClient.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"

#include <chrono>
#include <map>

using namespace lb;
using namespace Marvolt;
using lbtest::LoopbackServer;

namespace {

// Decodes one query value: "%26" becomes the byte 0x26, "&", and "+" becomes a space. An escape
// cut short at the end, as in "a%2", is copied as it stands, while two characters that are no hex
// number make std::stoi throw, so the input has to be well formed.
std::string PercentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += char(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      // Skips the two digits just read; the loop's own step then passes the percent sign.
      i += 2;
    } else {
      out += s[i] == '+' ? ' ' : s[i];
    }
  }
  return out;
}

/// The path and decoded query values of a request head.
std::pair<std::string, std::map<std::string, std::string>> ParseRequest(const std::string& head) {
  // The target lies between the first two spaces: for "GET /a?b=c HTTP/1.1" start is 4 and the
  // target "/a?b=c".
  const std::size_t start = head.find(' ') + 1;
  const std::string target = head.substr(start, head.find(' ', start) - start);
  const std::size_t q = target.find('?');
  std::map<std::string, std::string> values;
  // The view points into `target`, which has to outlive the loop. Without a "?" the query is
  // empty, the map stays empty and the whole target is returned as the path.
  std::string_view query = q == std::string::npos ? std::string_view() : std::string_view(target).substr(q + 1);
  while (!query.empty()) {
    const std::string_view pair = query.substr(0, query.find('&'));
    const std::size_t eq = pair.find('=');
    // Only the value is decoded; the key is stored as sent, and a repeated key keeps its last
    // value. A pair without "=" ends up as its own value, because npos + 1 wraps round to 0.
    values[std::string(pair.substr(0, eq))] = PercentDecode(pair.substr(eq + 1));
    // The last pair has no "&" behind it, so pair.size() + 1 would be one past the end, and
    // remove_prefix beyond the size is undefined.
    query.remove_prefix(std::min(query.size(), pair.size() + 1));
  }
  return {target.substr(0, q), values};
}

class LeaderboardNetwork : public lbtest::LeaderboardFixture {
protected:
  // Swaps the scripted client for a real one before MakeClient runs the component's first frame.
  // The limits are short so that a server that stalls or floods ends a test within seconds; the
  // text cap is 32 * 1024 = 32768 bytes.
  void Connect(const LoopbackServer& server) {
    HttpLimits l;
    l.connectTimeout = 1.0;
    l.textTimeout = 2.0;
    l.lowSpeedTime = 1;
    l.maxTextBytes = 32 * 1024;
    curl = std::make_unique<CurlHttpClient>(l);
    world->SetHttp(curl.get());
    client = &MakeClient(
        {{"leaderboard", {{"baseUrl", "http://127.0.0.1:" + std::to_string(server.port())}, {"region", "eu west"}}}});
  }
  void TearDown() override {
    // Detaches the real client before the base fixture tears down; `curl` itself is freed only
    // later, with the fixture object.
    world->SetHttp(nullptr);
    LeaderboardFixture::TearDown();
  }
  /// Runs frames (game time 1/30 s each, real time as it comes) until `done` or `seconds` of real time.
  double RunUntil(const std::function<bool()>& done, double seconds) {
    // `done` is checked before each frame, so a condition that already holds runs none. Running
    // out of time is no failure here: callers have to check their condition again afterwards.
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (!done() && elapsed() < seconds) {
      Frame();
      // Gives the sockets real time between frames. Game time runs faster than the clock here: a
      // 2-second game wait is 60 frames, at least 120 ms of sleeping.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return elapsed();
  }
  // The world holds only a plain pointer to this client, so it must stay alive until TearDown has
  // taken it off.
  std::unique_ptr<CurlHttpClient> curl;
  LeaderboardManagerCS* client = nullptr;
};

TEST_F(LeaderboardNetwork, ANameWithSpacesAndAmpersandReachesTheServerAndTheRankingComesBack) {
  prefs.SetString("PlayerName", "Ann & Bob Smith");
  prefs.SetInt("AcceptedPrivacy", 1);
  std::mutex mutex;
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> seen;
  // The handler shares `seen` with the test body, hence the mutex. Both are declared before the
  // server and so are destroyed after it.
  LoopbackServer server([&](const auto& c) {
    auto parsed = ParseRequest(c.request);
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Stores a copy: the lookup of "name" below would insert an empty entry if the request had
      // none, and the record must not show that.
      seen.push_back(parsed);
    }
    // The second entry sends its numbers as digit strings and echoes the decoded name, so a name
    // damaged on the way there or back shows up in the row.
    const nlohmann::json answer = {{{"rank", 1}, {"name", "Top"}, {"score", 99}},
                                   {{"rank", "7"}, {"name", parsed.second["name"]}, {"score", "12"}}};
    c.Send(LoopbackServer::Answer(200, parsed.first.ends_with("ranking.php") ? answer.dump() : "ok"));
  });
  Connect(server);
  // The score goes first, and the checks below rely on that order: seen[0] is the upload, seen[1]
  // the ranking request.
  client->SubmitScore(12);
  Transform* panel = MakeScreen(10);
  int finished = 0;
  client->GetRankingFromServer(
      panel, [&] { ++finished; }, me);
  RunUntil([&] { return finished > 0; }, 10.0);
  ASSERT_EQ(finished, 1);
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, "/crossleaderboard/uploadscore.php");
  EXPECT_EQ(seen[0].second,
            (std::map<std::string, std::string>{{"name", "Ann & Bob Smith"}, {"region", "eu west"}, {"score", "12"}}));
  EXPECT_EQ(seen[1].first, "/crossleaderboard/ranking.php");
  EXPECT_EQ(seen[1].second, (std::map<std::string, std::string>{{"name", "Ann & Bob Smith"}, {"region", "eu west"}}));
  // Rows fill by position in the list, not by rank: the entry of rank 7 is second and lands in row
  // 1.
  EXPECT_EQ(Row(panel, 1).shown, (RankingEntry{7, "Ann & Bob Smith", 12, false, {}}));
  EXPECT_TRUE(me->activeSelf());
  // Both requests were reported with the query as sent.
  const auto sent = events.Named("http");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1]["url"], server.Url("/crossleaderboard/ranking.php?name=Ann%20%26%20Bob%20Smith&region=eu%20west"));
  EXPECT_EQ(sent[1]["status"], 200);
}

// A response head without a length. The body follows in chunks, each a hex size, a line break, the
// data and a line break; without a zero-size chunk the body never completes.
const char* kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// `name` becomes part of the test's name, so it may hold only letters, digits and underscores.
struct Hostile {
  const char* name;
  LoopbackServer::Handler serve;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

const Hostile kHostile[] = {
    {"NeverEnds",
     [](const auto& c) {
       c.Send(kChunked);
       // 0xc8 is 200 bytes every 100 ms, about 4000 bytes in the 2 seconds allowed. That stays far
       // below the 32 KB cap, so a time limit has to end it.
       while (c.Send("c8\r\n" + std::string(200, ' ') + "\r\n") && c.Sleep(100)) {
       }
     }},
    {"OneBytePerSecond",
     [](const auto& c) {
       c.Send("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n[");
       // At one byte a second the promised 50 bytes would take most of a minute.
       while (c.Send(" ") && c.Sleep(1000)) {
       }
     }},
    {"ChunkedPastTheCap",
     [](const auto& c) {
       // A list opened and then padded past the 32 KB cap, 8000 bytes a chunk.
       c.Send(kChunked);
       c.Send("1\r\n[\r\n");
       const std::string pad(8000, ' ');
       // 0x1f40 is 8000. Four chunks and the bracket make 32001 bytes, still under 32768, so the
       // fifth crosses the cap; the loop also stops once a send fails.
       for (int i = 0; i < 20 && c.Send("1f40\r\n" + pad + "\r\n"); ++i) {
       }
     }},
    {"Malformed", [](const auto& c) { c.Send(LoopbackServer::Answer(200, R"([{"rank":1,"name":"X","score":)")); }},
    {"DeeplyNested",
     [](const auto& c) { c.Send(LoopbackServer::Answer(200, std::string(20000, '[') + std::string(20000, ']'))); }},
    {"RedirectToFile",
     [](const auto& c) { c.Send(LoopbackServer::Answer(302, "", "Location: file:///etc/passwd\r\n")); }},
    {"ConnectionReset", [](const auto& c) { c.Reset(); }},
    {"TooManyRedirects",
     [](const auto& c) { c.Send(LoopbackServer::Answer(302, "", "Location: /crossleaderboard/ranking.php\r\n")); }},
};

class HostileRankingServer : public LeaderboardNetwork, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileRankingServer, EndsWithinItsBoundsFillsNoRowAndStoresNothingWrong) {
  prefs.SetString("PlayerName", "Ann");
  // Planted so that the checks at the end can tell whether a bad answer overwrote stored values.
  prefs.SetInt("SubmittedScore", 40);
  LoopbackServer server(GetParam().serve);
  Connect(server);
  lb::test::LogCapture log;
  Transform* panel = MakeScreen(4);
  int finished = 0;
  client->GetRankingFromServer(
      panel, [&] { ++finished; }, me);
  // The 2-second wait is game time; the request then has its 2-second total bound, plus slack.
  const double took = RunUntil([&] { return !events.Named("http").empty(); }, 10.0);
  const auto sent = events.Named("http");
  ASSERT_EQ(sent.size(), 1u) << "the request did not end";
  EXPECT_LT(took, 2.0 + 2.0 + 1.5);
  // Two more frames give a late callback or row change the chance to show itself before the
  // checks.
  Frame(2);
  EXPECT_EQ(finished, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(panel->GetChild(i)->gameObject()->activeSelf());
    EXPECT_FALSE(Row(panel, i).shown.has_value());
  }
  EXPECT_TRUE(me->activeSelf());
  EXPECT_EQ(prefs.GetString("PlayerName"), "Ann");
  EXPECT_EQ(prefs.GetInt("SubmittedScore"), 40);
  EXPECT_EQ(curl->Pending(), 0u);
  // One failure, one line: the HTTP client's for a request that failed, the decoder's for an
  // answer that arrived and is no ranking.
  EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 1) << ::testing::PrintToString(log.lines);
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileRankingServer, ::testing::ValuesIn(kHostile),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
