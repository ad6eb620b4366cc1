// Helpers for the server tests: free loopback ports, a blocking HTTP client speaking raw bytes,
// a server running in this process on its own thread, and redis-server instances started in
// temporary folders and stopped by the test.
#pragma once

#include <sys/types.h>

#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "HttpServer.h"
#include "Store.h"
#include "support/TempDir.h"

namespace lbs::test {

/// A free loopback port; with `withBusPort`, one whose port + 10000 is free too (a cluster node's bus).
int FreePort(bool withBusPort = false);

struct Reply {
  int status = 0;  // 0: no answer (connection closed or timed out)
  std::string head;
  std::string body;
};

/// Sends `raw` on a new connection and reads until the peer closes or `timeoutMs` passes.
std::string Exchange(int port, const std::string& raw, int timeoutMs = 3000);
/// One GET with Connection: close; the answer split into status, head and body.
Reply Get(int port, const std::string& target);
Reply ParseReply(const std::string& raw);
std::string Encode(const std::string& value);
std::string UploadTarget(const std::string& name, const std::string& region, long long score);
std::string RankingTarget(const std::string& name, const std::string& region);

/// A server on a free loopback port, run on a thread until destroyed.
class RunningServer {
public:
  RunningServer(ServerSettings settings, Store& store);
  ~RunningServer();
  int Port() const { return port; }

private:
  std::unique_ptr<HttpServer> server;
  std::thread thread;
  int port = 0;
};

/// A redis-server child process in a temporary folder.
class RedisProcess {
public:
  ~RedisProcess();
  /// Starts it on a free port; `extra` are more command-line options. False with `error` set.
  bool Start(std::string& error, const std::vector<std::string>& extra = {});
  void Stop();
  int Port() const { return port; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
  /// Runs redis-cli against it and returns its output.
  std::string Cli(const std::string& args) const;

private:
  lb::test::TempDir dir;
  pid_t pid = -1;
  int port = 0;
};

/// Runs a shell command and returns its standard output.
std::string Shell(const std::string& command);

/// Starts `nodes` as the masters of one Redis Cluster (no replicas) covering all slots, and
/// waits until every node reports the cluster ok. False with `error` set.
bool StartRedisCluster(std::span<RedisProcess> nodes, std::string& error);

}  // namespace lbs::test
