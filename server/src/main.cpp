// lanebeat-server: picks the store from the command line, listens, and serves until a signal.
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "ForkChecker.h"
#include "HttpServer.h"
#include "Log.h"
#include "Options.h"
#include "RedisStore.h"
#include "SqliteStore.h"

namespace {
// Turns the command line into a running server: options first, then web files and TLS where asked
// for, then the store, then the listening socket. A step that fails prints its reason to stderr
// and ends the process, with 2 for a bad command line and 1 for a failed start. This pointer is
// how OnSignal reaches the server that main has running.
lbs::HttpServer* gServer = nullptr;
void OnSignal(int) {
  if (gServer) gServer->Stop();
}
}  // namespace

int main(int argc, char** argv) {
  lbs::Options opts;
  std::string error;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!lbs::ParseOptions(args, opts, error)) {
    std::fprintf(stderr, "lanebeat-server: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (opts.help) {
    std::fputs(lbs::HelpText().c_str(), stdout);
    return 0;
  }
  lbs::LogLevel level;
  if (!lbs::ParseLogLevel(opts.logLevel, level)) {
    std::fprintf(stderr, "lanebeat-server: bad value for --log-level: %s (see --help)\n", opts.logLevel.c_str());
    return 2;
  }
  lbs::Log::SetLevel(level);

  // What the server is to serve is read before the store is touched: a bad file costs nothing.
  if (!opts.webDir.empty()) {
    opts.server.web = lbs::WebFiles::Load(opts.webDir, error);
    if (!opts.server.web) {
      std::fprintf(stderr, "lanebeat-server: %s\n", error.c_str());
      return 1;
    }
  }
  if (!opts.tlsCert.empty()) {
    opts.server.tls = lbs::TlsContext::Load(opts.tlsCert, opts.tlsKey, error);
    if (!opts.server.tls) {
      std::fprintf(stderr, "lanebeat-server: %s\n", error.c_str());
      return 1;
    }
  }

  std::unique_ptr<lbs::Store> store;
  // Redis wins over both SQLite options; without it --sqlite names the file itself, and only when
  // that is missing is a data folder looked for.
  if (!opts.redis.empty()) {
    store = lbs::RedisStore::Connect(opts.redis, error);
  } else {
    std::string path = opts.sqlitePath;
    if (path.empty()) {
      std::string dir = opts.dataDir.empty() ? lbs::DefaultDataDir() : opts.dataDir;
      if (dir.empty()) {
        std::fprintf(stderr, "lanebeat-server: no data folder (HOME unset): give --sqlite FILE or --data-dir DIR\n");
        return 1;
      }
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      path = dir + "/leaderboard.sqlite3";
    }
    store = lbs::SqliteStore::Open(path, error);
  }
  if (!store) {
    std::fprintf(stderr, "lanebeat-server: %s\n", error.c_str());
    return 1;
  }

  lbs::ForkCheckerSettings checks;
  checks.workers = opts.checkWorkers;
  checks.queue = opts.checkQueue;
  // Declared after the store and before the server, so it is destroyed after the server that was
  // given a pointer to it.
  lbs::ForkChecker checker(checks);
  lbs::HttpServer server(opts.server, *store, &checker);
  if (!server.Listen(error)) {
    std::fprintf(stderr, "lanebeat-server: %s\n", error.c_str());
    return 1;
  }
  gServer = &server;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A write to a connection the client has closed would otherwise kill the process; now it fails
  // with EPIPE.
  signal(SIGPIPE, SIG_IGN);
  // One line on stdout that scripts and tests wait for (it carries the port when --port 0).
  std::printf("lanebeat-server listening on %s://%s:%d with %s%s\n", opts.server.tls ? "https" : "http",
              opts.server.host.c_str(), server.Port(), store->Describe().c_str(),
              opts.server.web ? ", the game under /play/" : "");
  // stdout to a pipe is fully buffered: without this a waiting script would not see the line while
  // Run blocks.
  std::fflush(stdout);
  server.Run();
  lbs::Log::Write(lbs::LogLevel::Info, "stopped");
  lbs::Log::Flush();
  // The server is destroyed on return: a signal arriving after this finds null, not a dangling
  // pointer.
  gServer = nullptr;
  return 0;
}
