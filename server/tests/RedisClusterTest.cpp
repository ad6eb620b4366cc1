// The Redis backend on a three-master Redis Cluster on loopback: keys reach the master that
// holds their region's slot, an ASK during a slot migration and the MOVED after it are
// followed, and with one master stopped its regions get a clear error while the others work.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "RedisStore.h"
#include "ServerTestSupport.h"

namespace lbs::test {
namespace {

// Joins pieces (GCC 12 misreads `"literal" + std::string` as an overlapping copy under -O3).
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

struct Master {
  std::string id;
  int port = 0;
  int firstSlot = -1, lastSlot = -1;
};

// Reads "id host:port@bus flags master - ... connected 0-5460" lines of CLUSTER NODES.
std::vector<Master> Masters(const RedisProcess& any) {
  std::vector<Master> out;
  std::istringstream lines(any.Cli("CLUSTER NODES"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::vector<std::string> w;
    for (std::string s; f >> s;) w.push_back(s);
    if (w.size() < 9 || w[2].find("master") == std::string::npos) continue;
    Master m;
    m.id = w[0];
    m.port = std::atoi(w[1].c_str() + w[1].find(':') + 1);
    size_t dash = w[8].find('-');
    m.firstSlot = std::atoi(w[8].c_str());
    m.lastSlot = dash == std::string::npos ? m.firstSlot : std::atoi(w[8].c_str() + dash + 1);
    out.push_back(m);
  }
  return out;
}

// A region name whose key lives in [first, last], skipping those in `taken`.
std::string RegionIn(int first, int last, const std::vector<std::string>& taken = {}) {
  for (int i = 0;; ++i) {
    std::string r = "region";
    r += std::to_string(i);
    int slot = RedisKeySlot(RedisRegionKey(r));
    if (slot >= first && slot <= last && std::find(taken.begin(), taken.end(), r) == taken.end()) return r;
  }
}

class RedisClusterTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(StartRedisCluster(redis, error)) << error;
    masters = Masters(redis[0]);
    ASSERT_EQ(masters.size(), 3u);
    store = RedisStore::Connect(redis[0].Address(), error);
    ASSERT_TRUE(store) << error;
    ServerSettings s;
    s.rateLimit = 0;
    server = std::make_unique<RunningServer>(s, *store);
  }
  RedisProcess& ByPort(int port) {
    for (RedisProcess& r : redis)
      if (r.Port() == port) return r;
    throw std::runtime_error("no such node");
  }

  RedisProcess redis[3];
  std::vector<Master> masters;
  std::unique_ptr<Store> store;
  std::unique_ptr<RunningServer> server;
};

TEST_F(RedisClusterTest, RoutesBySlotAndFollowsAskAndMoved) {
  // Our slot function agrees with the cluster's own.
  for (const char* region : {"eu", "", "a{b}c", "東京"}) {
    std::string key = RedisRegionKey(region);
    EXPECT_EQ(std::atoi(redis[0].Cli(Cat({"CLUSTER KEYSLOT '", key, "'"})).c_str()), RedisKeySlot(key)) << key;
  }
  std::vector<std::string> regions;
  for (const Master& m : masters) {
    regions.push_back(RegionIn(m.firstSlot, m.lastSlot));
    ASSERT_EQ(Get(server->Port(), UploadTarget("Ann", regions.back(), 10)).status, 200);
    EXPECT_EQ(ByPort(m.port).Cli(Cat({"EXISTS '", RedisRegionKey(regions.back()), "'"})), "1\n") << m.port;
  }

  // Move a fresh region's slot from the first master to the second, the way resharding does.
  const Master& from = masters[0];
  const Master& to = masters[1];
  std::string region = RegionIn(from.firstSlot, from.lastSlot, regions);
  std::string slot = std::to_string(RedisKeySlot(RedisRegionKey(region)));
  ByPort(to.port).Cli(Cat({"CLUSTER SETSLOT ", slot, " IMPORTING ", from.id}));
  ByPort(from.port).Cli(Cat({"CLUSTER SETSLOT ", slot, " MIGRATING ", to.id}));
  // While migrating, a new key is refused by the old owner with ASK and lands on the new one.
  ASSERT_EQ(Get(server->Port(), UploadTarget("Bob", region, 33)).status, 200);
  for (RedisProcess& r : redis) r.Cli(Cat({"CLUSTER SETSLOT ", slot, " NODE ", to.id}));
  EXPECT_EQ(ByPort(to.port).Cli(Cat({"EXISTS '", RedisRegionKey(region), "'"})), "1\n");
  // Our slot map still names the old owner: its MOVED is followed.
  EXPECT_EQ(Get(server->Port(), RankingTarget("Bob", region)).body, "[{\"rank\":1,\"name\":\"Bob\",\"score\":33}]");
  EXPECT_EQ(Get(server->Port(), UploadTarget("Cy", region, 44)).status, 200);
  EXPECT_EQ(Get(server->Port(), RankingTarget("", region)).body,
            "[{\"rank\":1,\"name\":\"Cy\",\"score\":44},{\"rank\":2,\"name\":\"Bob\",\"score\":33}]");
}

TEST_F(RedisClusterTest, AStoppedMasterFailsOnlyItsOwnRegions) {
  // Stop the master that also holds the page's region list, the harder case; it goes last.
  int listSlot = RedisKeySlot("lanebeat:{regions}");
  std::stable_partition(masters.begin(), masters.end(),
                        [&](const Master& m) { return listSlot < m.firstSlot || listSlot > m.lastSlot; });
  std::vector<std::string> regions;
  for (const Master& m : masters) {
    regions.push_back(RegionIn(m.firstSlot, m.lastSlot));
    ASSERT_EQ(Get(server->Port(), UploadTarget("Ann", regions.back(), 5)).status, 200);
  }
  ByPort(masters[2].port).Stop();
  for (int round = 0; round < 2; ++round) {  // once on the broken link, once while it is marked down
    Reply down = Get(server->Port(), RankingTarget("Ann", regions[2]));
    EXPECT_EQ(down.status, 503) << down.body;
    EXPECT_NE(down.body.find("storage node is unavailable"), std::string::npos) << down.body;
    EXPECT_EQ(Get(server->Port(), UploadTarget("Bob", regions[2], 9)).status, 503);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(Get(server->Port(), UploadTarget("Bob", regions[k], 9)).status, 200);
      EXPECT_EQ(Get(server->Port(), RankingTarget("Ann", regions[k])).body,
                "[{\"rank\":1,\"name\":\"Bob\",\"score\":9},{\"rank\":2,\"name\":\"Ann\",\"score\":5}]");
    }
  }
  // The public page still lists the regions that can be read, wherever the region list lives.
  Reply page = Get(server->Port(), "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find(Cat({"<h2>", regions[0], "</h2>"})), std::string::npos) << page.body;
  EXPECT_NE(page.body.find(Cat({"<h2>", regions[1], "</h2>"})), std::string::npos) << page.body;
  EXPECT_EQ(page.body.find(Cat({"<h2>", regions[2], "</h2>"})), std::string::npos) << page.body;
}

}  // namespace
}  // namespace lbs::test
