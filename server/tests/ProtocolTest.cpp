// The protocol end to end on loopback, against each backend: uploads keep the best score, the
// ranking lists the top rows-1 in order and then the asker, names travel percent-encoded, and
// the public page lists every region escaped.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

#include "RedisStore.h"
#include "ServerTestSupport.h"
#include "SqliteStore.h"

namespace lbs::test {
namespace {

// Puts a RunningServer in front of a store and judges it by its HTTP replies. The fixture opens
// the store that the test parameter names, starts a server on it, and offers Upload and Ranking as
// shortcuts; Row and Array build the exact JSON text that replies are compared with. The tests
// after the suite's instantiation build their own stores, because they need two at once, a
// reopened file or a lock held from outside. Throughout, a store is opened before the server that
// uses it and outlives it.
enum class Backend { Sqlite, Redis };

// GoogleTest makes a new fixture object for each test and backend, so a test starts from its own
// store and sees none of another's scores.
class ProtocolTest : public ::testing::TestWithParam<Backend> {
protected:
  // A failed ASSERT here keeps the test body from running, which is why the tests use server and
  // store without checking them.
  void SetUp() override {
    std::string error;
    if (GetParam() == Backend::Sqlite) {
      store = SqliteStore::Open((dir / "lb.sqlite3").string(), error);
    } else {
      ASSERT_TRUE(redis.Start(error)) << error;
      store = RedisStore::Connect(redis.Address(), error);
    }
    ASSERT_TRUE(store) << error;
    Restart(ServerSettings{});
  }
  // Replaces the server but keeps the store, so scores uploaded earlier would still be there. The
  // settings come by value, so the change to them stays local.
  void Restart(ServerSettings s) {
    // Set whatever the caller passed, since tests send bursts of up to 105 uploads.
    s.rateLimit = 0;
    // The old server has to go first: make_unique alone would build the new one while the old one
    // still ran on the same store.
    server.reset();
    server = std::make_unique<RunningServer>(s, *store);
  }

  // ASSERT leaves only this helper; after a failed upload the test is marked failed but carries
  // on.
  void Upload(const std::string& name, const std::string& region, long long score) {
    Reply r = Get(server->Port(), UploadTarget(name, region, score));
    ASSERT_EQ(r.status, 200) << name << ": " << r.body;
  }
  std::string Ranking(const std::string& name, const std::string& region) {
    Reply r = Get(server->Port(), RankingTarget(name, region));
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_NE(r.head.find("application/json"), std::string::npos);
    return r.body;
  }

  // Members are destroyed in reverse order: the server, then the store it refers to, then the
  // Redis process, and the folder last.
  lb::test::TempDir dir;
  RedisProcess redis;
  std::unique_ptr<Store> store;
  std::unique_ptr<RunningServer> server;
};

// The name goes in as given, so a caller passes it already escaped for JSON. Row(1, "Bob", 90)
// gives {"rank":1,"name":"Bob","score":90}.
std::string Row(int rank, const std::string& name, long long score) {
  std::string out = "{\"rank\":";
  out += std::to_string(rank);
  out += ",\"name\":\"";
  out += name;
  out += "\",\"score\":";
  out += std::to_string(score);
  out += '}';
  return out;
}

// A JSON array of the given rows, as the server writes it.
std::string Array(std::initializer_list<std::string> rows) {
  std::string out = "[";
  for (const std::string& r : rows) {
    // A length of 1 means only the bracket is there, so the first row gets no comma.
    if (out.size() > 1) out += ',';
    out += r;
  }
  out += ']';
  return out;
}

std::string Numbered(const char* prefix, int i) {
  std::string out = prefix;
  out += std::to_string(i);
  return out;
}

TEST_P(ProtocolTest, KeepsTheBestScoreAndOrdersTiesByNameDescending) {
  Upload("Ann", "eu", 50);
  Upload("Ann", "eu", 20);  // lower: ignored
  Upload("Bob", "eu", 70);
  Upload("Cid", "eu", 50);   // ties with Ann: the larger name first
  Upload("Bob", "eu", 90);   // higher: replaces
  Upload("Dee", "us", 999);  // another region does not mix in
  EXPECT_EQ(Ranking("Ann", "eu"), Array({Row(1, "Bob", 90), Row(2, "Cid", 50), Row(3, "Ann", 50)}));
  // An empty asker gets the top rows alone.
  EXPECT_EQ(Ranking("", "us"), Array({Row(1, "Dee", 999)}));
  // An unknown region is no error: Ranking also checks for status 200.
  EXPECT_EQ(Ranking("Nobody", "nowhere"), "[]");
}

TEST_P(ProtocolTest, ListsTheTopRowsMinusOneThenTheAsker) {
  // Twelve players scoring 120, 110, ... 10: Player1 leads, Player12 is last.
  for (int i = 1; i <= 12; ++i) Upload(Numbered("Player", i), "", 130 - 10 * i);
  // Nine rows joined into one string, which Array then takes as a single element.
  std::string top9;
  for (int i = 1; i <= 9; ++i) {
    if (i > 1) top9 += ',';
    top9 += Row(i, Numbered("Player", i), 130 - 10 * i);
  }
  struct Case {
    const char* asker;
    std::string expected;
  } cases[] = {
      {"Player12", Array({top9, Row(12, "Player12", 10)})},
      {"Player10", Array({top9, Row(10, "Player10", 30)})},
      {"Player3", Array({top9})},   // already among the top: not repeated
      {"Stranger", Array({top9})},  // not on the board
  };
  for (const Case& c : cases) EXPECT_EQ(Ranking(c.asker, ""), c.expected) << c.asker;
}

TEST_P(ProtocolTest, NamesWithSpacesAmpersandsAndPlusSignsArriveIntact) {
  // Scores rise from 10 to 13 in this order, so the ranking lists the names in reverse.
  const std::string names[] = {"Ann & Bo", "a+b=c", "Zoë 東京", "100% \"quoted\""};
  long long score = 10;
  for (const std::string& n : names) Upload(n, "eu west", score++);
  std::string body = Ranking("Ann & Bo", "eu west");
  EXPECT_EQ(body, Array({Row(1, "100% \\\"quoted\\\"", 13), Row(2, "Zoë 東京", 12), Row(3, "a+b=c", 11),
                         Row(4, "Ann & Bo", 10)}));
  // The same values sent as the query allows: '+' for a space in the region.
  Reply r = Get(server->Port(), "/crossleaderboard/ranking.php?name=Ann+%26+Bo&region=eu+west");
  EXPECT_EQ(r.body, body);
}

TEST_P(ProtocolTest, PublicPageListsEachRegionEscaped) {
  Upload("<script>alert(1)</script>", "eu", 30);
  Upload("Tom & \"Jerry\" 'x'", "eu", 20);
  Upload("Solo", "<us>", 5);
  Reply r = Get(server->Port(), "/");
  ASSERT_EQ(r.status, 200);
  EXPECT_NE(r.head.find("text/html"), std::string::npos);
  EXPECT_EQ(r.body.find("<script>"), std::string::npos);
  EXPECT_NE(r.body.find("<td class=\"name\">&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos);
  EXPECT_NE(r.body.find("<td class=\"name\">Tom &amp; &quot;Jerry&quot; &#39;x&#39;</td>"), std::string::npos);
  EXPECT_NE(r.body.find("<h2>&lt;us&gt;</h2>"), std::string::npos);
  // Regions in byte order: "<us>" before "eu".
  EXPECT_LT(r.body.find("&lt;us&gt;"), r.body.find("<h2>eu</h2>"));
}

TEST_P(ProtocolTest, PublicPageStopsAtOneHundredPerRegion) {
  // Scores run from 0 to 104, so the best hundred are P104 down to P5 and P4 is the first left
  // out. The angle brackets in the searches below keep P4 from matching P40.
  for (int i = 0; i < 105; ++i) Upload(Numbered("P", i), "eu", i);
  Reply r = Get(server->Port(), "/");
  size_t rows = 0;
  for (size_t at = 0; (at = r.body.find("<td class=\"rank\">", at)) != std::string::npos; ++at) ++rows;
  EXPECT_EQ(rows, 100u);
  EXPECT_NE(r.body.find(">P104<"), std::string::npos);
  EXPECT_EQ(r.body.find(">P4<"), std::string::npos);
}

// Moves on one character after each hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; ++at) ++n;
  return n;
}

TEST_P(ProtocolTest, PublicPageShowsTwentyRegionsAPage) {
  // 45 regions make pages of 20, 20 and 5: r10 to r29, r30 to r49, r50 to r54. Starting at 10
  // keeps all the numbers at two digits, so byte order is also numeric order.
  for (int i = 10; i < 55; ++i) Upload("Ann", Numbered("r", i), i);
  Reply first = Get(server->Port(), "/");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(Count(first.body, "<section class=\"region\">"), 20u);
  EXPECT_NE(first.body.find("<h2>r10</h2>"), std::string::npos);
  EXPECT_NE(first.body.find("<h2>r29</h2>"), std::string::npos);
  EXPECT_EQ(first.body.find("<h2>r30</h2>"), std::string::npos);
  EXPECT_NE(first.body.find("href=\"/?page=2\""), std::string::npos) << first.body;
  EXPECT_NE(first.body.find("page 1 of 3"), std::string::npos);

  Reply third = Get(server->Port(), "/?page=3");
  ASSERT_EQ(third.status, 200);
  EXPECT_EQ(Count(third.body, "<section class=\"region\">"), 5u);
  EXPECT_NE(third.body.find("<h2>r54</h2>"), std::string::npos);
  EXPECT_NE(third.body.find("href=\"/?page=2\""), std::string::npos);
  EXPECT_EQ(third.body.find("href=\"/?page=4\""), std::string::npos);

  // Zero, a non-number, a repeated parameter and a number too large for 64 bits are all malformed,
  // hence 400; a well-formed page past the last one is 404 instead.
  for (const char* bad : {"/?page=0", "/?page=x", "/?page=2&page=3", "/?page=99999999999999999999"})
    EXPECT_EQ(Get(server->Port(), bad).status, 400) << bad;
  Reply past = Get(server->Port(), "/?page=9");
  EXPECT_EQ(past.status, 404);
}

TEST_P(ProtocolTest, UploadsToANewRegionPastTheCapAreRefused) {
  ServerSettings s;
  s.service.maxRegions = 3;
  Restart(s);
  for (const char* region : {"a", "b", "c"}) Upload("Ann", region, 5);
  Reply refused = Get(server->Port(), UploadTarget("Ann", "d", 5));
  EXPECT_EQ(refused.status, 507);
  EXPECT_NE(refused.body.find("{\"error\":\"too many regions"), std::string::npos) << refused.body;
  // The refused upload must not leave the region or its score behind.
  EXPECT_EQ(Ranking("Ann", "d"), "[]");
  // The regions already there keep taking scores.
  Upload("Bob", "a", 9);
  EXPECT_EQ(Ranking("", "a"), Array({Row(1, "Bob", 9), Row(2, "Ann", 5)}));
}

// The lambda ends each test's name with its backend instead of an index.
INSTANTIATE_TEST_SUITE_P(Backends, ProtocolTest, ::testing::Values(Backend::Sqlite, Backend::Redis),
                         [](const auto& test) { return test.param == Backend::Sqlite ? "Sqlite" : "Redis"; });

TEST(RedisStoreTest, TwoServersShareOneRedis) {
  RedisProcess redis;
  std::string error;
  ASSERT_TRUE(redis.Start(error)) << error;
  auto storeA = RedisStore::Connect(redis.Address(), error);
  auto storeB = RedisStore::Connect(redis.Address(), error);
  ASSERT_TRUE(storeA && storeB) << error;
  ServerSettings s;
  s.rateLimit = 0;
  RunningServer a(s, *storeA), b(s, *storeB);
  ASSERT_EQ(Get(a.Port(), UploadTarget("Ann", "eu", 40)).status, 200);
  ASSERT_EQ(Get(b.Port(), UploadTarget("Bob", "eu", 50)).status, 200);
  // Server b has to weigh this 30 against the 40 that server a took, so the best score must be
  // kept in Redis and not per server.
  ASSERT_EQ(Get(b.Port(), UploadTarget("Ann", "eu", 30)).status, 200);  // lower, from the other server
  const std::string both = Array({Row(1, "Bob", 50), Row(2, "Ann", 40)});
  EXPECT_EQ(Get(a.Port(), RankingTarget("Ann", "eu")).body, both);
  EXPECT_EQ(Get(b.Port(), RankingTarget("Ann", "eu")).body, both);
}

TEST(SqliteStoreTest, RanksSurviveARestartAndTheFileHasOneServer) {
  lb::test::TempDir dir;
  std::string path = (dir / "lb.sqlite3").string(), error;
  {
    auto store = SqliteStore::Open(path, error);
    ASSERT_TRUE(store) << error;
    StoreOp ops[] = {{StoreOp::Kind::Upload, "eu", "Ann", 40, 0},
                     {StoreOp::Kind::Upload, "eu", "Bob", 60, 0},
                     {StoreOp::Kind::Upload, "eu", "Ann", 30, 0}};
    StoreResult results[3];
    store->Run(ops, results);
    for (const StoreResult& r : results) EXPECT_TRUE(r.ok);
    // The first store is still open in this block, so a second Open must fail; leaving the block
    // closes it and lets the Open below succeed.
    EXPECT_FALSE(SqliteStore::Open(path, error));
    EXPECT_NE(error.find("in use by another server"), std::string::npos) << error;
  }
  auto store = SqliteStore::Open(path, error);
  ASSERT_TRUE(store) << error;
  // The final 1 asks for one top row, so Bob fills the top and Ann, in second place, comes back
  // separately as own. Her 40 shows that the later 30 in the same batch was ignored.
  StoreOp ask{StoreOp::Kind::Ranking, "eu", "Ann", 0, 1};
  StoreResult r;
  store->Run({&ask, 1}, {&r, 1});
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.top.size(), 1u);
  EXPECT_EQ(r.top[0].name, "Bob");
  ASSERT_TRUE(r.own);
  EXPECT_EQ(r.own->rank, 2);
  EXPECT_EQ(r.own->score, 40);
}

TEST(SqliteStoreTest, AFileLockedByAnotherProgramFailsUploadsClearlyAndLosesNothing) {
  lb::test::TempDir dir;
  std::string path = (dir / "lb.sqlite3").string(), error;
  auto store = SqliteStore::Open(path, error);
  ASSERT_TRUE(store) << error;
  ServerSettings s;
  s.rateLimit = 0;
  RunningServer server(s, *store);
  ASSERT_EQ(Get(server.Port(), UploadTarget("Ann", "eu", 10)).status, 200);

  // A backup or the sqlite3 shell holding the write lock.
  sqlite3* other = nullptr;
  // Opened through SQLite itself, as SqliteStore::Open would turn down a file already in use by a
  // server.
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and block
  // nothing here.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  Reply refused = Get(server.Port(), UploadTarget("Ann", "eu", 99));
  EXPECT_EQ(refused.status, 503);
  EXPECT_NE(refused.body.find("storage unavailable"), std::string::npos) << refused.body;
  // Rankings come from memory and still answer, without the refused score.
  EXPECT_EQ(Get(server.Port(), RankingTarget("Ann", "eu")).body, Array({Row(1, "Ann", 10)}));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // The same server takes the same upload once the lock is gone, with no restart or reopened
  // store.
  ASSERT_EQ(Get(server.Port(), UploadTarget("Ann", "eu", 99)).status, 200);
  EXPECT_EQ(Get(server.Port(), RankingTarget("Ann", "eu")).body, Array({Row(1, "Ann", 99)}));
}

}  // namespace
}  // namespace lbs::test
