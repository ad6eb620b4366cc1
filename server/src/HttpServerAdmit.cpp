// Who gets a connection: the accept loop, an address's share of the pool, the oldest idle
// connection closed to make room when the pool is full, the spare descriptor that sheds a
// connection when the process has none left, and the client's address behind the trusted proxy.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "HttpServer.h"
#include "Log.h"

namespace lbs {

namespace {
constexpr int kMaxAcceptsPerTurn = 256;
constexpr size_t kPerAddressMost = 64;
// Descriptors besides the connections: stdio, the listener, epoll, the wake event, the spare,
// the store's file, journal and lock or its Redis sockets.
constexpr rlim_t kDescriptorHeadroom = 32;
constexpr auto kListenPause = std::chrono::milliseconds(100);

std::string PeerText(const sockaddr_storage& peer) {
  char host[INET6_ADDRSTRLEN] = "?";
  if (peer.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr, host, sizeof host);
  } else if (peer.ss_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
    // A dual-stack listener sees IPv4 clients as ::ffff:a.b.c.d: one client, one text.
    if (IN6_IS_ADDR_V4MAPPED(&a)) ::inet_ntop(AF_INET, a.s6_addr + 12, host, sizeof host);
    else ::inet_ntop(AF_INET6, &a, host, sizeof host);
  }
  return host;
}

void SendBusy(int fd, int status, const char* why) {
  std::string body = std::string("{\"error\":\"") + why + "\"}\n";
  std::string r = "HTTP/1.1 " + std::to_string(status) +
                  (status == 429 ? " Too Many Requests" : " Service Unavailable") +
                  "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\nConnection: close\r\nRetry-After: 5\r\n\r\n" + body;
  [[maybe_unused]] auto n = ::send(fd, r.data(), r.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}
}  // namespace

bool CanonicalAddress(std::string_view text, std::string& out) {
  std::string s(text);
  in_addr v4{};
  in6_addr v6{};
  sockaddr_storage peer{};
  if (::inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    peer.ss_family = AF_INET;
    reinterpret_cast<sockaddr_in*>(&peer)->sin_addr = v4;
  } else if (::inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
    peer.ss_family = AF_INET6;
    reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr = v6;
  } else {
    return false;
  }
  out = PeerText(peer);
  return true;
}

void HttpServer::FitToDescriptors() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return;
  rlim_t want = static_cast<rlim_t>(settings.maxConnections) + kDescriptorHeadroom;
  if (lim.rlim_cur < want && lim.rlim_cur < lim.rlim_max) {
    rlimit raised = lim;
    raised.rlim_cur = std::min(want, lim.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
  }
  if (lim.rlim_cur >= want) return;
  size_t fit = lim.rlim_cur > 2 * kDescriptorHeadroom ? lim.rlim_cur - kDescriptorHeadroom : lim.rlim_cur / 2;
  fit = std::max<size_t>(fit, 1);
  Log::Write(LogLevel::Warning, "the process may open " + std::to_string(lim.rlim_cur) +
                                    " file descriptors (ulimit -n): serving at most " + std::to_string(fit) +
                                    " connections, not " + std::to_string(settings.maxConnections));
  settings.maxConnections = fit;
}

size_t HttpServer::PerAddressCap() const {
  if (settings.maxConnectionsPerAddress > 0) return settings.maxConnectionsPerAddress;
  return std::clamp<size_t>(settings.maxConnections / 4, 1, kPerAddressMost);
}

void HttpServer::Accept() {
  // Bounded: a queue that never empties still leaves the turn to the connections already open.
  for (int i = 0; i < kMaxAcceptsPerTurn; ++i) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      Admit(fd, PeerText(peer));
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    auto now = Clock::now();
    floodLog.Write(LogLevel::Warning, "accept failed", std::string("accept failed: ") + std::strerror(errno), now);
    if (errno == EMFILE || errno == ENFILE) {
      ShedWithSpare();
      if (spareFd >= 0) continue;
    }
    // Nothing to take the connection with: the listener rests rather than wake every turn.
    PauseListening(now);
    return;
  }
}

void HttpServer::ShedWithSpare() {
  if (spareFd < 0) return;
  ::close(spareFd);
  spareFd = -1;
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) {
    if (!settings.tls) SendBusy(fd, 503, "too many connections");
    ::close(fd);
  }
  spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void HttpServer::PauseListening(Clock::time_point now) {
  if (listenPaused) return;
  epoll_event ev{};
  ev.data.fd = listenFd;
  ::epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &ev);
  listenPaused = true;
  listenResume = now + kListenPause;
}

void HttpServer::Admit(int fd, const std::string& host) {
  bool fromProxy = !settings.trustedProxy.empty() && host == settings.trustedProxy;
  if (!fromProxy) {
    auto it = perAddress.find(host);
    if (it != perAddress.end() && it->second >= PerAddressCap())
      return Refuse(fd, host, 429, "too many connections from this address");
  }
  if (conns.size() >= settings.maxConnections && !EvictOne()) return Refuse(fd, host, 503, "too many connections");
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  auto c = std::make_unique<Conn>();
  c->fd = fd;
  c->address = host;
  c->serial = nextSerial++;
  c->lastActivity = Clock::now();
  c->counted = !fromProxy;
  if (!StartTls(*c)) {
    ::close(fd);
    floodLog.Write(LogLevel::Warning, "no TLS state", "no memory for the TLS of a connection from " + host,
                   Clock::now());
    return;
  }
  if (c->counted) ++perAddress[host];
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.fd = fd;
  ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev);
  c->interest = ev.events;
  conns.emplace(fd, std::move(c));
}

void HttpServer::Refuse(int fd, const std::string& host, int status, const char* why) {
  // A TLS client would read the plain answer as a broken handshake: it is closed without one.
  if (!settings.tls) SendBusy(fd, status, why);
  ::close(fd);
  floodLog.Write(LogLevel::Warning, std::string("refused: ") + why, "refused a connection from " + host + ": " + why,
                 Clock::now());
}

bool HttpServer::EvictOne() {
  // The connection that costs others most to keep: idle the longest, else the oldest unfinished
  // head. One with an answer still being written is being served and stays.
  Conn* idle = nullptr;
  Conn* slow = nullptr;
  for (auto& [fd, cp] : conns) {
    Conn& c = *cp;
    if (c.dead || c.outBytes > 0) continue;
    if (c.in.empty() && (!idle || c.lastActivity < idle->lastActivity)) idle = &c;
    if (!c.in.empty() && (!slow || c.requestStart < slow->requestStart)) slow = &c;
  }
  Conn* victim = idle ? idle : slow;
  bool victimIdle = victim == idle;
  if (!victim) return false;
  floodLog.Write(LogLevel::Info, "closed to make room",
                 "closed " + std::string(victimIdle ? "an idle" : "a slow") + " connection of " + victim->address +
                     " to make room",
                 Clock::now());
  Drop(victim->fd);
  return true;
}

void HttpServer::Drop(int fd) {
  auto it = conns.find(fd);
  if (it == conns.end()) return;
  if (it->second->counted) {
    auto n = perAddress.find(it->second->address);
    if (n != perAddress.end() && --n->second == 0) perAddress.erase(n);
  }
  ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
  EndTls(*it->second);
  ::close(fd);
  conns.erase(it);
}

std::string HttpServer::ClientAddress(const Conn& c, const HttpRequest& req) const {
  if (settings.trustedProxy.empty() || c.address != settings.trustedProxy || req.forwardedFor.empty()) return c.address;
  // The proxy appends the address it saw to whatever the client sent: only the last is its word.
  std::string_view list = req.forwardedFor;
  size_t comma = list.rfind(',');
  std::string_view last = comma == std::string_view::npos ? list : list.substr(comma + 1);
  while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
  while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
  std::string client;
  return CanonicalAddress(last, client) ? client : c.address;
}

}  // namespace lbs
