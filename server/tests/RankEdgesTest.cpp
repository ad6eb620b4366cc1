// The ranking's edges on every backend (SQLite, one Redis, a three-master Redis Cluster): equal
// scores rank by name in descending byte order in the top rows, at the cut after them, in the
// asker's own rank and on the public page; and the score range takes both its ends while one
// past either end is refused and never stored.
#include <gtest/gtest.h>

#include <memory>

#include "RedisStore.h"
#include "ServerTestSupport.h"
#include "SqliteStore.h"

// A namespace of its own: the server's test files share unity batches.
namespace lbs::test::rankedges {
namespace {

enum class Backend { Sqlite, Redis, RedisCluster };

class RankEdgesTest : public ::testing::TestWithParam<Backend> {
protected:
  void SetUp() override {
    std::string error;
    switch (GetParam()) {
      case Backend::Sqlite: store = SqliteStore::Open((dir / "lb.sqlite3").string(), error); break;
      case Backend::Redis:
        ASSERT_TRUE(redis[0].Start(error)) << error;
        store = RedisStore::Connect(redis[0].Address(), error);
        break;
      case Backend::RedisCluster:
        ASSERT_TRUE(StartRedisCluster(redis, error)) << error;
        store = RedisStore::Connect(redis[0].Address(), error);
        break;
    }
    ASSERT_TRUE(store) << error;
  }
  void Serve(ServiceSettings service = {}) {
    ServerSettings s;
    s.rateLimit = 0;
    s.service = service;
    server = std::make_unique<RunningServer>(s, *store);
  }
  int Upload(const std::string& name, const std::string& region, long long score) {
    return Get(server->Port(), UploadTarget(name, region, score)).status;
  }
  std::string Ranking(const std::string& name, const std::string& region) {
    Reply r = Get(server->Port(), RankingTarget(name, region));
    EXPECT_EQ(r.status, 200) << r.body;
    return r.body;
  }

  lb::test::TempDir dir;
  RedisProcess redis[3];
  std::unique_ptr<Store> store;
  std::unique_ptr<RunningServer> server;
};

std::string Row(int rank, const std::string& name, long long score) {
  return "{\"rank\":" + std::to_string(rank) + ",\"name\":\"" + name + "\",\"score\":" + std::to_string(score) + "}";
}

std::string Rows(const std::vector<std::string>& rows) {
  std::string out = "[";
  for (const std::string& r : rows) out += (out.size() > 1 ? "," : "") + r;
  return out + "]";
}

TEST_P(RankEdgesTest, EqualScoresRankByNameDescendingWhereverTheyShow) {
  Serve();
  // Eight leaders, then five players on 100 in upload order; by bytes "ann" > "Zed" > "Dee" and
  // "Émile" (first byte 0xC3) above them all.
  for (int i = 1; i <= 8; ++i) ASSERT_EQ(Upload("Lead" + std::to_string(i), "eu", 200 - i), 200);
  for (const char* name : {"Dee", "ann", "Émile", "Bob", "Zed"}) ASSERT_EQ(Upload(name, "eu", 100), 200);
  std::vector<std::string> top9;
  for (int i = 1; i <= 8; ++i) top9.push_back(Row(i, "Lead" + std::to_string(i), 200 - i));
  top9.push_back(Row(9, "Émile", 100));  // the cut falls inside the tie: the largest name stays in
  struct Case {
    const char* asker;
    std::string own;  // "": not repeated below the top
  } cases[] = {
      {"Émile", ""},
      {"ann", Row(10, "ann", 100)},
      {"Zed", Row(11, "Zed", 100)},
      {"Dee", Row(12, "Dee", 100)},
      {"Bob", Row(13, "Bob", 100)},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows = top9;
    if (!c.own.empty()) rows.push_back(c.own);
    EXPECT_EQ(Ranking(c.asker, "eu"), Rows(rows)) << c.asker;
  }
  // A later upload that only equals a tied score changes nothing; one point more leads the tie.
  ASSERT_EQ(Upload("Bob", "eu", 100), 200);
  EXPECT_EQ(Ranking("Bob", "eu"), Rows([&] {
              auto r = top9;
              r.push_back(Row(13, "Bob", 100));
              return r;
            }()));
  ASSERT_EQ(Upload("Bob", "eu", 101), 200);
  EXPECT_EQ(Ranking("Émile", "eu"), Rows([&] {
              auto r = top9;
              r.back() = Row(9, "Bob", 101);
              r.push_back(Row(10, "Émile", 100));
              return r;
            }()));
  // The public page lists the tie in the same order.
  Reply page = Get(server->Port(), "/");
  ASSERT_EQ(page.status, 200);
  std::size_t last = 0;
  for (const char* name : {">Bob<", ">Émile<", ">ann<", ">Zed<", ">Dee<"}) {
    const std::size_t at = page.body.find(name);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name << " out of order on the page";
    last = at;
  }
}

TEST_P(RankEdgesTest, TheScoreRangeTakesBothEndsAndRefusesOnePastEither) {
  struct Range {
    long long min, max;
  };
  for (const Range range : {Range{0, 100'000'000}, Range{-50, 1000}}) {
    SCOPED_TRACE(std::to_string(range.min) + ".." + std::to_string(range.max));
    ServiceSettings service;
    service.minScore = range.min;
    service.maxScore = range.max;
    Serve(service);
    const std::string region = "r" + std::to_string(range.max);
    struct Case {
      const char* name;
      long long score;
      int status;
    } cases[] = {
        {"BelowMin", range.min - 1, 422}, {"AtMin", range.min, 200}, {"AboveMin", range.min + 1, 200},
        {"BelowMax", range.max - 1, 200}, {"AtMax", range.max, 200}, {"AboveMax", range.max + 1, 422},
    };
    for (const Case& c : cases) EXPECT_EQ(Upload(c.name, region, c.score), c.status) << c.name;
    // Both ends are stored exactly; what was refused is nowhere.
    EXPECT_EQ(Ranking("", region), Rows({Row(1, "AtMax", range.max), Row(2, "BelowMax", range.max - 1),
                                         Row(3, "AboveMin", range.min + 1), Row(4, "AtMin", range.min)}));
    EXPECT_EQ(Ranking("AboveMax", region).find("AboveMax"), std::string::npos);
    EXPECT_EQ(Ranking("BelowMin", region).find("BelowMin"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RankEdgesTest,
                         ::testing::Values(Backend::Sqlite, Backend::Redis, Backend::RedisCluster),
                         [](const auto& test) {
                           switch (test.param) {
                             case Backend::Sqlite: return "Sqlite";
                             case Backend::Redis: return "Redis";
                             default: return "RedisCluster";
                           }
                         });

}  // namespace
}  // namespace lbs::test::rankedges
