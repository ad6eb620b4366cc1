// Test helpers: sockets, child processes and in-process servers.
#include "ServerTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "HttpRequest.h"
#include "Log.h"
#include "SqliteStore.h"

namespace lbs::test {

// Probes by binding on loopback and closes the socket at once, so the answer holds only for the
// moment of the call.
static bool PortFree(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

int FreePort(bool withBusPort) {
  for (;;) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // sin_port stays 0, so the kernel picks a free port and getsockname reads back which one.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    int port = ntohs(a.sin_port);
    if (!withBusPort) return port;
    // A cluster node also listens on port + 10000, which must exist and be free.
    if (port + 10000 <= 65535 && PortFree(port + 10000)) return port;
    // The kernel's pick may leave no room for port + 10000, so scan a lower range. 58123 starts
    // the scan at 20000 + 18123 = 38123, with bus port 48123. Since p stays below 45000, the bus
    // port stays below 55000. If the scan finds nothing, the outer loop asks the kernel again.
    for (int p = 20000 + port % 20000; p < 45000; p += 7)
      if (PortFree(p) && PortFree(p + 10000)) return p;
  }
}

static int ConnectTo(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int ConnectFrom(int port, const std::string& source) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in mine{};
  mine.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &mine.sin_addr);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&mine), sizeof mine) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Returns as soon as one full answer is in, without waiting for the server to close, so it also
// works on kept-alive connections. On timeout, close or error it returns what has arrived so far.
// The socket stays open.
std::string ReadAnswer(int fd, int timeoutMs) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Recomputed before each poll, so a slow trickle of bytes cannot stretch the wait past
    // timeoutMs in total.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    size_t end = out.find("\r\n\r\n");
    size_t len = out.find("Content-Length: ");
    // len < end keeps a match inside the body from counting as the header. 16 is the length of
    // "Content-Length: ", and stoul stops at the line's end. With the blank line at 60 and a
    // length of 5, the answer is complete at 69 bytes.
    if (end != std::string::npos && len != std::string::npos && len < end &&
        out.size() >= end + 4 + std::stoul(out.substr(len + 16)))
      break;
  }
  return out;
}

// Reads and drops whatever still arrives until recv reports the end of the stream or an error;
// both count as closed.
bool ClosedWithin(int fd, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // Clamped to 0 because a negative poll timeout would wait forever.
    if (::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) return false;
    char buf[4096];
    if (::recv(fd, buf, sizeof buf, 0) <= 0) return true;
  }
}

// Each line in `headers` must bring its own "\r\n", since the blank line that ends the head is
// appended directly after it.
Reply GetFrom(int port, const std::string& source, const std::string& target, const std::string& headers) {
  int fd = ConnectFrom(port, source);
  if (fd < 0) return {};
  std::string raw = "GET " + target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n" + headers + "\r\n";
  // MSG_NOSIGNAL turns a write to a connection the server has closed into an error instead of a
  // SIGPIPE that would kill the test process.
  [[maybe_unused]] auto n = ::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
  Reply r = ParseReply(ReadAnswer(fd, 3000));
  ::close(fd);
  return r;
}

// Reads until the server closes or time runs out, so a request that leaves the connection open
// costs the whole timeout. An empty `raw` sends nothing and just listens.
std::string Exchange(int port, const std::string& raw, int timeoutMs) {
  int fd = ConnectTo(port);
  if (fd < 0) return "";
  if (!raw.empty()) [[maybe_unused]]
    auto n = ::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[65536];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// An answer without the HTTP/1.1 prefix or the blank line gives a default Reply. The body is not
// checked against Content-Length.
Reply ParseReply(const std::string& raw) {
  Reply r;
  size_t end = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
  r.status = std::stoi(raw.substr(9, 3));
  r.head = raw.substr(0, end);
  r.body = raw.substr(end + 4);
  return r;
}

Reply Get(int port, const std::string& target) {
  return ParseReply(Exchange(port, "GET " + target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
}

std::string Encode(const std::string& value) {
  std::string out;
  PercentEncode(value, out);
  return out;
}

std::string UploadTarget(const std::string& name, const std::string& region, long long score) {
  return "/crossleaderboard/uploadscore.php?name=" + Encode(name) + "&region=" + Encode(region) +
         "&score=" + std::to_string(score);
}

std::string RankingTarget(const std::string& name, const std::string& region) {
  return "/crossleaderboard/ranking.php?name=" + Encode(name) + "&region=" + Encode(region);
}

// Listen runs before the thread starts, so the port is known and clients can connect once the
// constructor returns. Port 0 lets the system choose, so servers do not collide.
RunningServer::RunningServer(ServerSettings settings, Store& store, RunChecker* checker) {
  settings.host = "127.0.0.1";
  settings.port = 0;
  server = std::make_unique<HttpServer>(settings, store, checker);
  std::string error;
  if (!server->Listen(error)) throw std::runtime_error(error);
  port = server->Port();
  thread = std::thread([this] { server->Run(); });
}

void SqliteServerTest::Start(ServerSettings s) {
  std::string error;
  store = SqliteStore::Open((dir / "lb.sqlite3").string(), error);
  ASSERT_TRUE(store) << error;
  server = std::make_unique<RunningServer>(s, *store);
}

// Stop has to come first: join waits for Run to return.
RunningServer::~RunningServer() {
  server->Stop();
  thread.join();
}

// Flushes first so earlier output still reaches the real stderr, then points descriptor 2 at a
// file. This covers the whole process, in-process server threads included.
StderrCapture::StderrCapture() {
  std::fflush(stderr);
  Log::Flush();
  saved = ::dup(STDERR_FILENO);
  int f = ::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(f, STDERR_FILENO);
  ::close(f);
}

StderrCapture::~StderrCapture() { Text(); }

// Ends the capture: pending log lines are flushed into the file before stderr is restored. Later
// calls return "", so keep the first result.
std::string StderrCapture::Text() {
  if (saved < 0) return "";
  Log::Flush();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  saved = -1;
  std::ifstream in(dir / "stderr.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t CountLines(const std::string& text, const std::string& part) {
  size_t count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) != std::string::npos) ++count;
  return count;
}

// Collects standard output only and drops the exit status, so callers judge success by the text.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

RedisProcess::~RedisProcess() { Stop(); }

bool RedisProcess::Start(std::string& error, const std::vector<std::string>& extra) {
  if (Shell("command -v redis-server").empty()) {
    error = "redis-server is not installed (it is in scripts/packages.txt: run scripts/install-deps)";
    return false;
  }
  bool clusterNode = std::find(extra.begin(), extra.end(), "--cluster-enabled") != extra.end();
  port = FreePort(clusterNode);
  // Nothing is persisted, and without daemonizing the forked child remains the server itself, so
  // `pid` is the process Stop must kill.
  std::vector<std::string> args = {"redis-server",
                                   "--port",
                                   std::to_string(port),
                                   "--bind",
                                   "127.0.0.1",
                                   "--dir",
                                   dir.Path().string(),
                                   "--save",
                                   "",
                                   "--appendonly",
                                   "no",
                                   "--daemonize",
                                   "no",
                                   "--logfile",
                                   (dir / "redis.log").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  pid = ::fork();
  // The child becomes redis-server or leaves through _exit, which skips the exit handlers and
  // stdio buffers copied from the test process.
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp("redis-server", argv.data());
    ::_exit(127);
  }
  // About 4 seconds of sleep at most (200 × 20 ms), plus the time the PING calls take.
  for (int i = 0; i < 200; ++i) {
    if (Cli("PING").find("PONG") != std::string::npos) return true;
    ::usleep(20000);
  }
  error = "redis-server did not answer on port " + std::to_string(port);
  return false;
}

// Waiting after the kill reaps the child, so the server is gone on return. Resetting pid makes a
// second call, such as the destructor's, do nothing.
void RedisProcess::Stop() {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// The arguments pass through a shell, so keys need quoting. Errors come back as text, and replies
// keep their newline, as in "1\n".
std::string RedisProcess::Cli(const std::string& args) const {
  return Shell("redis-cli -h 127.0.0.1 -p " + std::to_string(port) + " " + args + " 2>&1");
}

bool StartRedisCluster(std::span<RedisProcess> nodes, std::string& error) {
  std::string addresses;
  for (RedisProcess& r : nodes) {
    // The short node timeout gets a stopped master noticed quickly, and without full coverage the
    // other masters keep serving their own slots. nodes.conf is relative to each node's own --dir.
    if (!r.Start(error, {"--cluster-enabled", "yes", "--cluster-config-file", "nodes.conf", "--cluster-node-timeout",
                         "1000", "--cluster-require-full-coverage", "no"}))
      return false;
    addresses += " ";
    addresses += r.Address();
  }
  std::string create = "redis-cli --cluster create";
  create += addresses;
  // Zero replicas makes every node a master; --cluster-yes answers the prompt that would otherwise
  // block.
  create += " --cluster-replicas 0 --cluster-yes 2>&1";
  const std::string created = Shell(create);
  if (created.find("All 16384 slots covered") == std::string::npos) {
    error = "the cluster was not created: " + created;
    return false;
  }
  // Each node must report ok itself, as they learn the cluster's state separately.
  for (int i = 0; i < 250; ++i) {
    bool ok = true;
    for (RedisProcess& r : nodes) ok = ok && r.Cli("CLUSTER INFO").find("cluster_state:ok") != std::string::npos;
    if (ok) return true;
    ::usleep(20000);
  }
  error = "the cluster's nodes never all reported cluster_state:ok";
  return false;
}

}  // namespace lbs::test
