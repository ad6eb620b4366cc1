// The scale-out backend: Redis sorted sets, one per region (key "lanebeat:{REGION}:scores", the
// region as hash tag so a region's commands share a cluster slot), written with ZADD GT and
// read with ZREVRANGE and ZREVRANK. Works against one Redis or a Redis Cluster: it keeps the
// slot map from CLUSTER SLOTS and follows MOVED and ASK. Each batch of requests goes out as
// one pipeline per node, so a turn of the event loop costs one round trip per node it touches.
// A node that cannot be reached fails only the requests for its slots, and is retried after a
// pause. Does not use replicas, TLS or AUTH.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Store.h"

struct redisContext;
struct redisReply;

namespace lbs {

/// The cluster slot of a key (CRC16 of its hash tag, or of the whole key, modulo 16384).
int RedisKeySlot(std::string_view key);
std::string RedisRegionKey(std::string_view region);
/// A checked run's replay: a hash (s: score, b: the file) under "lanebeat:run:{ID}".
std::string RedisRunKey(std::string_view id);

class RedisStore : public Store {
public:
  /// Connects to HOST:PORT and reads the slot map when it is a cluster node.
  static std::unique_ptr<RedisStore> Connect(const std::string& hostPort, std::string& error);
  ~RedisStore() override;

  void Run(std::span<const StoreOp> ops, std::span<StoreResult> results) override;
  std::string Describe() const override;

  struct Call;  // one slot's worth of commands, sent together

private:
  using Clock = std::chrono::steady_clock;
  struct Node {
    std::string host;
    int port = 0;
    redisContext* ctx = nullptr;
    Clock::time_point retryAt{};
  };

  RedisStore() = default;
  int NodeFor(const std::string& host, int port);
  bool Ensure(Node& n);
  void MarkDown(Node& n, const std::string& why);
  bool LoadSlots(Node& n);
  void RefreshSlots();
  void RunCalls(std::vector<Call>& calls);
  /// Per op: false for an upload that would open a region past its op's cap.
  std::vector<bool> RegionsAllowed(std::span<const StoreOp> ops);

  std::string seed;
  bool cluster = false;
  bool refreshWanted = false;
  std::vector<std::unique_ptr<Node>> nodes;
  std::array<int, 16384> slots{};
  // Regions seen here or read from Redis: the page falls back on them when the node holding
  // the region list is down.
  std::set<std::string> knownRegions;
};

}  // namespace lbs
