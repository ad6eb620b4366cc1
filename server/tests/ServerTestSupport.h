// Helpers for the server tests: free loopback ports, a blocking HTTP client speaking raw bytes,
// a server running in this process on its own thread, and redis-server instances started in
// temporary folders and stopped by the test.
#pragma once

#include <gtest/gtest.h>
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

/// A connected socket to 127.0.0.1:`port` whose own end is `source` (any 127.x.y.z address:
/// the whole block is loopback), so that one test can play several client addresses. -1 on failure.
int ConnectFrom(int port, const std::string& source);
/// Reads one whole answer (head and Content-Length bytes of body) or until `timeoutMs` passes.
std::string ReadAnswer(int fd, int timeoutMs);
/// True when the peer closes `fd` (or resets it) within `timeoutMs`, reading and dropping bytes.
bool ClosedWithin(int fd, int timeoutMs);
/// One GET from `source` with Connection: close and `headers` (complete lines).
Reply GetFrom(int port, const std::string& source, const std::string& target, const std::string& headers = "");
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
  RunningServer(ServerSettings settings, Store& store, RunChecker* checker = nullptr);
  ~RunningServer();
  int Port() const { return port; }

private:
  std::unique_ptr<HttpServer> server;
  std::thread thread;
  int port = 0;
};

/// A fixture: a SQLite store in a temporary folder and, once Start() is called, a server on it.
class SqliteServerTest : public ::testing::Test {
protected:
  void Start(ServerSettings s);
  static ServerSettings NoRateLimit() {
    ServerSettings s;
    s.rateLimit = 0;
    return s;
  }
  lb::test::TempDir dir;
  std::unique_ptr<Store> store;
  std::unique_ptr<RunningServer> server;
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

/// Sends this process's stderr (the server's log) to a file until Text() is called.
class StderrCapture {
public:
  StderrCapture();
  ~StderrCapture();
  /// Flushes the log, restores stderr and returns everything written meanwhile.
  std::string Text();

private:
  lb::test::TempDir dir;
  int saved = -1;
};

/// Lines of `text` that contain `part`.
size_t CountLines(const std::string& text, const std::string& part);

/// Runs a shell command and returns its standard output.
std::string Shell(const std::string& command);

/// Starts `nodes` as the masters of one Redis Cluster (no replicas) covering all slots, and
/// waits until every node reports the cluster ok. False with `error` set.
bool StartRedisCluster(std::span<RedisProcess> nodes, std::string& error);

}  // namespace lbs::test
