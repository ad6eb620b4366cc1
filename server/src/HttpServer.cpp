// The epoll loop. One turn: wait, accept, read and parse every ready connection, run the turn's
// storage ops as one batch, queue the answers in request order, write, close what is finished,
// and enforce the time bounds.
#include "HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Log.h"

namespace lbs {

namespace {
constexpr size_t kOutHighWater = 256 * 1024;
constexpr int kMaxRequestsPerTurn = 64;
constexpr size_t kReadChunk = 16384;
}  // namespace

struct HttpServer::Pending {
  Conn* conn;
  PreparedRequest prepared;
  std::string client;  // the peer, or the address the trusted proxy forwarded for
  std::string method;
  std::string path;
  bool keepAlive;
  Clock::time_point start;
  size_t storeIndex;              // into the batch's ops, or SIZE_MAX
  size_t storeIndex2 = SIZE_MAX;  // the merged ranking's second op
};

struct HttpServer::Waiting {
  int fd;
  uint64_t serial;
  Pending pending;
};

HttpServer::HttpServer(ServerSettings s, Store& st, RunChecker* ch)
    : settings(std::move(s)), store(st), checker(ch), limiter(settings.rateLimit, settings.rateBurst) {}

HttpServer::~HttpServer() {
  for (auto& [fd, c] : conns) {
    EndTls(*c);
    ::close(fd);
  }
  if (listenFd >= 0) ::close(listenFd);
  if (epollFd >= 0) ::close(epollFd);
  if (wakeFd >= 0) ::close(wakeFd);
  if (spareFd >= 0) ::close(spareFd);
}

bool HttpServer::Listen(std::string& error) {
  if (!settings.trustedProxy.empty() && !CanonicalAddress(settings.trustedProxy, settings.trustedProxy)) {
    error = "the trusted proxy " + settings.trustedProxy + " is not an IP address";
    return false;
  }
  FitToDescriptors();
  spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string port = std::to_string(settings.port);
  if (int rc = getaddrinfo(settings.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    error = "cannot resolve host " + settings.host + ": " + gai_strerror(rc);
    return false;
  }
  for (addrinfo* a = found; a && listenFd < 0; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1024) == 0) {
      listenFd = fd;
    } else {
      error = "cannot listen on " + settings.host + ":" + port + ": " + std::strerror(errno);
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  if (listenFd < 0) {
    if (error.empty()) error = "cannot listen on " + settings.host + ":" + port;
    return false;
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &len);
  boundPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                          : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  epollFd = ::epoll_create1(EPOLL_CLOEXEC);
  wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = listenFd;
  ::epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &ev);
  ev.data.fd = wakeFd;
  ::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &ev);
  if (checker) {
    ev.data.fd = checker->ReadyFd();
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, ev.data.fd, &ev);
  }
  return true;
}

// The flag is set before the write, so the loop sees it once woken. The write ends an epoll_wait
// that could otherwise last up to 200 ms.
void HttpServer::Stop() {
  stopping = true;
  uint64_t one = 1;
  if (wakeFd >= 0) [[maybe_unused]]
    auto n = ::write(wakeFd, &one, sizeof one);
}

size_t HttpServer::InputCap() const {
  // Never hold more than one request's worth unparsed: the parser refuses anything longer.
  return settings.limits.maxHeadBytes * 2 + settings.limits.maxBodyBytes + kReadChunk;
}

void HttpServer::ReadFrom(Conn& c) {
  char buf[kReadChunk];
  while (c.in.size() < InputCap()) {
    ssize_t n = Receive(c, buf, sizeof buf);
    if (n > 0) {
      if (c.in.empty()) c.requestStart = Clock::now();
      c.in.append(buf, static_cast<size_t>(n));
      c.lastActivity = Clock::now();
      // A short read drained the socket: asking again would only hear EAGAIN. The loop's
      // epoll is level-triggered, so bytes arriving later wake it again. Not so through TLS,
      // which hands out a record at a time, short or not, whatever the socket still holds.
      if (!c.tls && static_cast<size_t>(n) < sizeof buf) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // Peer closed (or failed): answers already queued are still sent if the socket allows.
    c.closeAfterWrite = true;
    if (c.outBytes == 0 && c.in.empty() && !c.awaiting) c.dead = true;
    return;
  }
}

void HttpServer::ParseFrom(Conn& c, std::vector<Pending>& batch) {
  int parsed = 0;
  c.more = false;
  while (!c.in.empty() && !c.dead && !c.awaiting && parsed < kMaxRequestsPerTurn && c.outBytes < kOutHighWater) {
    if (c.closeAfterWrite && c.in.empty()) break;
    HttpRequest req;
    ParseResult pr = ParseHttpRequest(c.in, req, settings.limits);
    if (pr.status == ParseStatus::Incomplete) {
      if (c.closeAfterWrite) c.in.clear();  // the peer left in the middle of a head
      break;
    }
    auto start = Clock::now();
    if (pr.status == ParseStatus::Error) {
      // After a malformed head the stream cannot be trusted: answer and close.
      c.in.clear();
      Pending p{&c, {}, c.address, "-", "-", false, start, SIZE_MAX};
      p.prepared.immediate = ErrorResponse(pr.httpStatus, pr.reason);
      batch.push_back(std::move(p));
      c.closeAfterWrite = true;
      break;
    }
    c.in.erase(0, pr.consumed);
    if (!c.in.empty()) c.requestStart = start;
    ++parsed;
    Pending p{&c, {}, ClientAddress(c, req), req.method, req.path, req.keepAlive, start, SIZE_MAX};
    if (!limiter.Allow(p.client, start)) {
      HttpResponse r = ErrorResponse(429, "too many requests from this address");
      r.extraHeaders = "Retry-After: 1\r\n";
      p.prepared.immediate = r;
      // A client over its rate gives up its connection too, or it would keep a slot it may not use.
      req.keepAlive = p.keepAlive = false;
    } else if (settings.web && WebFiles::Covers(req.path)) {
      p.prepared.immediate = settings.web->Serve(req);
      p.prepared.head = req.method == "HEAD";
    } else {
      p.prepared = PrepareRequest(req, settings.service);
    }
    if (!req.keepAlive) c.closeAfterWrite = true;
    // Answers go out in order: nothing behind a run is parsed until the run is answered.
    const bool run = !p.prepared.immediate && p.prepared.route == PreparedRequest::Route::RunUpload;
    batch.push_back(std::move(p));
    if (run) {
      c.awaiting = true;
      break;
    }
    if (!req.keepAlive) {
      c.in.clear();
      break;
    }
  }
  c.more = parsed == kMaxRequestsPerTurn && !c.in.empty();
}

void HttpServer::SubmitRuns(std::vector<Pending>& batch) {
  for (Pending& p : batch) {
    if (p.prepared.immediate || p.prepared.route != PreparedRequest::Route::RunUpload) continue;
    const uint64_t ticket = nextTicket++;
    if (!checker || !checker->Submit(ticket, p.prepared.body)) {
      HttpResponse r = ErrorResponse(
          503, checker ? "too many runs are waiting to be checked; try again shortly" : "this server checks no runs");
      r.extraHeaders = "Retry-After: 2\r\n";
      p.prepared.immediate = r;
      p.conn->awaiting = false;
      // Requests read behind the run are parsed at the next turn.
      carry.push_back(p.conn->fd);
      continue;
    }
    auto w = std::make_unique<Waiting>(Waiting{p.conn->fd, p.conn->serial, std::move(p)});
    waiting.emplace(ticket, std::move(w));
  }
}

void HttpServer::FinishRuns(std::vector<Conn*>& touched) {
  struct Checked {
    std::unique_ptr<Waiting> w;
    RunVerdict verdict;
    size_t from, to;  // its ops in `ops`
  };
  std::vector<Checked> checked;
  std::vector<StoreOp> ops;
  for (CheckDone& d : checker->Take()) {
    auto it = waiting.find(d.ticket);
    if (it == waiting.end()) continue;
    Checked c{std::move(it->second), std::move(d.verdict), ops.size(), ops.size()};
    waiting.erase(it);
    if (c.verdict.ok)
      for (StoreOp& op : CheckedRunOps(c.w->pending.prepared, c.verdict, settings.service)) ops.push_back(op);
    c.to = ops.size();
    checked.push_back(std::move(c));
  }
  std::vector<StoreResult> results(ops.size());
  if (!ops.empty()) store.Run(ops, results);
  for (Checked& c : checked) {
    const Pending& p = c.w->pending;
    HttpResponse resp = CheckedRunResponse(p.prepared, c.verdict,
                                           std::span<const StoreResult>(results.data() + c.from, c.to - c.from));
    auto it = conns.find(c.w->fd);
    // A client gone meanwhile is not answered; a checked run is ranked all the same.
    if (it == conns.end() || it->second->serial != c.w->serial || it->second->dead) continue;
    Conn& conn = *it->second;
    conn.awaiting = false;
    Answer(conn, resp, false, p.keepAlive);
    LogRequest(p.client, p.method, p.path, p.prepared.region, resp.status, resp.BodySize(), p.start);
    if (std::find(touched.begin(), touched.end(), &conn) == touched.end()) touched.push_back(&conn);
  }
}

void HttpServer::Answer(Conn& c, const HttpResponse& r, bool head, bool keepAlive) {
  if (c.out.empty() || c.out.back().shared) c.out.emplace_back();
  std::string& o = c.out.back().own;
  const size_t before = o.size();
  o += "HTTP/1.1 ";
  o += std::to_string(r.status);
  o += ' ';
  o += StatusText(r.status);
  // A 304 has no body of its own, and its length would be taken for the unsent one's.
  if (r.status != 304) {
    o += "\r\nContent-Type: ";
    o += r.contentType;
    o += "\r\nContent-Length: ";
    o += std::to_string(r.BodySize());
  }
  o += keepAlive ? "\r\nConnection: keep-alive" : "\r\nConnection: close";
  o += "\r\nCache-Control: ";
  o += r.cacheControl;
  o += "\r\nX-Content-Type-Options: nosniff\r\n";
  o += r.extraHeaders;
  o += "\r\n";
  if (!head && r.status != 304) {
    if (r.sharedBody) c.out.push_back(OutPiece{{}, r.sharedBody, r.sharedOffset, r.sharedLength});
    else o += r.body;
  }
  c.outBytes += o.size() - before + (!head && r.sharedBody && r.status != 304 ? r.sharedLength : 0);
}

void HttpServer::FlushTo(Conn& c) {
  while (!c.out.empty()) {
    const std::string_view bytes = c.out.front().Bytes();
    if (c.outOffset == bytes.size()) {
      c.out.pop_front();
      c.outOffset = 0;
      continue;
    }
    ssize_t n = Transmit(c, bytes.data() + c.outOffset, bytes.size() - c.outOffset);
    if (n > 0) {
      c.outOffset += static_cast<size_t>(n);
      c.outBytes -= static_cast<size_t>(n);
      c.lastActivity = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    c.dead = true;
    return;
  }
  // A run still being checked has its answer to come.
  if (c.out.empty() && c.closeAfterWrite && c.in.empty() && !c.awaiting) c.dead = true;
  UpdateInterest(c);
}

void HttpServer::UpdateInterest(Conn& c) {
  if (c.dead) return;
  bool pending = c.outBytes > 0;
  bool pauseRead = pending && c.outBytes >= kOutHighWater;
  // Once the connection is to close, reading is over: a half-closed peer would otherwise wake
  // every turn until its answer is written.
  bool wantRead = !pauseRead && !c.closeAfterWrite;
  c.readPaused = pauseRead;
  // A handshake waiting for the socket to take more wants to hear when it can.
  const uint32_t want = (wantRead ? static_cast<uint32_t>(EPOLLIN | EPOLLRDHUP) : 0u) |
                        (pending || c.tlsWantsWrite ? EPOLLOUT : 0u);
  // Most answers leave in one send and change nothing: a call per answer would be wasted.
  if (want == c.interest) return;
  epoll_event ev{};
  ev.events = want;
  ev.data.fd = c.fd;
  ::epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &ev);
  c.interest = want;
}

void HttpServer::LogRequest(const std::string& client, const std::string& method, const std::string& path,
                            const std::string& region, int status, size_t bytes, Clock::time_point start) {
  if (!Log::Enabled(LogLevel::Info)) return;
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  // The query is left out on purpose: names are the players' own, the path and region suffice.
  std::string line = "\"event\":\"request\",\"remote\":";
  AppendJsonString(line, client);
  line += ",\"method\":";
  AppendJsonString(line, method.substr(0, 16));
  line += ",\"path\":";
  AppendJsonString(line, path.substr(0, 128));
  line += ",\"region\":";
  AppendJsonString(line, region);
  line += ",\"status\":" + std::to_string(status) + ",\"bytes\":" + std::to_string(bytes) +
          ",\"us\":" + std::to_string(us);
  Log::Write(LogLevel::Info, line);
}

void HttpServer::CheckTimeouts(Clock::time_point now) {
  using std::chrono::milliseconds;
  // Near a full pool an idle connection holds a place others may need: it gets a tenth of the time.
  int idleMs = settings.idleTimeoutMs;
  if (conns.size() * 4 >= settings.maxConnections * 3) idleMs = std::min(idleMs, std::max(idleMs / 10, 100));
  for (auto& [fd, cp] : conns) {
    Conn& c = *cp;
    // A connection waiting for its run's check is bounded by the check's own deadline.
    if (c.dead || c.awaiting) continue;
    if (c.tls && !TlsReady(c.tls)) {
      // A handshake is a request head of its own: it too must be done within the request time.
      if (now - c.requestStart > milliseconds(settings.requestTimeoutMs)) c.dead = true;
    } else if (c.outBytes > 0) {
      if (now - c.lastActivity > milliseconds(settings.writeTimeoutMs)) c.dead = true;
    } else if (!c.in.empty()) {
      // The slow-sender bound: a head must arrive whole within the request time, however it trickles.
      if (now - c.requestStart > milliseconds(settings.requestTimeoutMs)) {
        c.in.clear();
        c.closeAfterWrite = true;
        HttpResponse r = ErrorResponse(408, "request head not received in time");
        Answer(c, r, false, false);
        LogRequest(c.address, "-", "-", "", 408, r.BodySize(), now);
        FlushTo(c);
      }
    } else if (now - c.lastActivity > milliseconds(idleMs)) {
      c.dead = true;
    }
  }
}

void HttpServer::CloseDead() {
  std::vector<int> dead;
  for (auto& [fd, c] : conns)
    if (c->dead) dead.push_back(fd);
  for (int fd : dead) Drop(fd);
}

void HttpServer::Run() {
  std::vector<epoll_event> events(256);
  std::vector<Pending> batch;
  std::vector<StoreOp> ops;
  std::vector<StoreResult> results;
  std::vector<Conn*> touched;
  auto lastSweep = Clock::now();
  unsigned sweeps = 0;
  bool acceptWanted = false;
  while (!stopping) {
    int n = ::epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), carry.empty() ? 200 : 0);
    if (n < 0 && errno != EINTR) {
      Log::Write(LogLevel::Error, std::string("epoll_wait failed: ") + std::strerror(errno));
      break;
    }
    batch.clear();
    touched.clear();
    for (int fd : carry)
      if (auto it = conns.find(fd); it != conns.end()) {
        touched.push_back(it->second.get());
        if (it->second->tls) ReadFrom(*it->second);
      }
    carry.clear();
    for (int i = 0; i < n; ++i) {
      int fd = events[i].data.fd;
      if (fd == listenFd) {
        acceptWanted = true;
        continue;
      }
      if (fd == wakeFd) continue;
      if (checker && fd == checker->ReadyFd()) {
        FinishRuns(touched);
        continue;
      }
      auto it = conns.find(fd);
      if (it == conns.end()) continue;
      Conn& c = *it->second;
      if (events[i].events & EPOLLOUT) FlushTo(c);
      if ((events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) || c.tlsWantsWrite) ReadFrom(c);
      if (std::find(touched.begin(), touched.end(), &c) == touched.end()) touched.push_back(&c);
    }
    // A connection whose output drained may hold requests read earlier: parse every touched one.
    for (Conn* c : touched) ParseFrom(*c, batch);
    SubmitRuns(batch);

    ops.clear();
    for (Pending& p : batch) {
      if (p.prepared.immediate || p.prepared.route == PreparedRequest::Route::RunUpload) continue;
      p.storeIndex = ops.size();
      ops.push_back(p.prepared.op);
      if (p.prepared.second) {
        p.storeIndex2 = ops.size();
        ops.push_back(*p.prepared.second);
      }
    }
    results.assign(ops.size(), StoreResult{});
    if (!ops.empty()) store.Run(ops, results);
    static const StoreResult kNone{};
    for (Pending& p : batch) {
      if (!p.prepared.immediate && p.prepared.route == PreparedRequest::Route::RunUpload) continue;
      const StoreResult& r = p.storeIndex == SIZE_MAX ? kNone : results[p.storeIndex];
      const StoreResult* second = p.storeIndex2 == SIZE_MAX ? nullptr : &results[p.storeIndex2];
      HttpResponse resp = BuildResponse(p.prepared, r, settings.service, second);
      Answer(*p.conn, resp, p.prepared.head, p.keepAlive);
      LogRequest(p.client, p.method, p.path, p.prepared.region, resp.status, resp.BodySize(), p.start);
    }
    for (Conn* c : touched)
      if (!c->dead) FlushTo(*c);

    auto now = Clock::now();
    if (now - lastSweep > std::chrono::milliseconds(100)) {
      CheckTimeouts(now);
      lastSweep = now;
      if (++sweeps % 100 == 0) limiter.Prune(now);
      floodLog.Tell(now);
    }
    for (Conn* c : touched) {
      // Bytes TLS has decrypted already wake no epoll: they are read at the next turn.
      // Only while they can be taken: not behind a run being checked, nor into a full buffer.
      const bool tlsHeld = c->tls && !c->awaiting && c->outBytes < kOutHighWater && c->in.size() < InputCap() &&
                           TlsPending(c->tls);
      if ((c->more || tlsHeld) && !c->dead) carry.push_back(c->fd);
    }
    CloseDead();
    // Accepting last: making room closes connections, and none of this turn's is held any more.
    if (acceptWanted) Accept();
    acceptWanted = false;
    if (listenPaused && now >= listenResume) {
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = listenFd;
      ::epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &ev);
      listenPaused = false;
    }
    Log::Flush();
  }
  Log::Flush();
}

}  // namespace lbs
