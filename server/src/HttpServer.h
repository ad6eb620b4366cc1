// The single-threaded, non-blocking HTTP/1.1 server: one epoll loop accepts, reads, parses,
// hands each turn's requests to the store as one batch, and writes the answers in order. It
// bounds what a client may cost: head size, time to send a head, idle time, connections (in all
// and per address), rate, and the process's file descriptors.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "HttpRequest.h"
#include "LogThrottle.h"
#include "RateLimiter.h"
#include "RunChecker.h"
#include "Service.h"
#include "Store.h"
#include "TlsContext.h"
#include "WebFiles.h"

namespace lbs {

struct ServerSettings {
  std::string host = "127.0.0.1";
  int port = 8787;        // 0: any free port (see Port())
  double rateLimit = 20;  // requests per second per address; 0 switches it off
  double rateBurst = 40;
  int requestTimeoutMs = 5000;   // from the first byte of a request to the end of its head
  int idleTimeoutMs = 30000;     // a kept-alive connection without a request
  int writeTimeoutMs = 10000;    // an answer the client does not read
  size_t maxConnections = 1024;  // lowered at Listen() to what the descriptor limit allows
  // Connections one address may hold; 0: a quarter of maxConnections, at most 64. The trusted
  // proxy has no such cap: its connections are many players'.
  size_t maxConnectionsPerAddress = 0;
  std::string trustedProxy;  // the one peer whose X-Forwarded-For names the client
  ParseLimits limits;
  ServiceSettings service;
  std::shared_ptr<const WebFiles> web;    // the game's files under /play/, when given
  std::shared_ptr<const TlsContext> tls;  // https on the one port, when given
};

/// The canonical text of an IPv4 or IPv6 address (IPv4-mapped IPv6 as IPv4). False if not one.
bool CanonicalAddress(std::string_view text, std::string& out);

class HttpServer {
public:
  /// `checker` (may be null: runs are then refused with 503) checks POST /v1/runs.
  HttpServer(ServerSettings settings, Store& store, RunChecker* checker = nullptr);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  /// Binds and listens. False with `error` set when the address cannot be used.
  bool Listen(std::string& error);
  int Port() const { return boundPort; }
  /// Serves until Stop(). Returns when stopped.
  void Run();
  /// May be called from another thread or a signal handler.
  void Stop();

private:
  using Clock = std::chrono::steady_clock;
  // What is still to be written: the server's own bytes, or a file's body shared by all who fetch it.
  struct OutPiece {
    std::string own;
    std::shared_ptr<const std::string> shared;
    size_t sharedOffset = 0, sharedLength = 0;
    std::string_view Bytes() const {
      return shared ? std::string_view(*shared).substr(sharedOffset, sharedLength) : std::string_view(own);
    }
  };
  struct Conn {
    int fd = -1;
    std::string address;
    std::string in;
    std::deque<OutPiece> out;
    size_t outOffset = 0;  // into out.front()
    size_t outBytes = 0;   // not yet written, in all pieces
    ssl_st* tls = nullptr;
    bool tlsWantsWrite = false;  // the handshake waits for the socket to take more
    bool closeAfterWrite = false;
    bool dead = false;
    bool readPaused = false;
    bool more = false;                 // stopped at the per-turn cap with bytes still to parse
    bool counted = false;              // counts against its address's share of the pool
    bool awaiting = false;             // a run of its is being checked: nothing more is parsed until answered
    uint64_t serial = 0;               // tells a connection from a later one on the same descriptor
    uint32_t interest = 0;             // the epoll events asked for now: changed only when it differs
    Clock::time_point requestStart{};  // set while a partial request head is buffered
    Clock::time_point lastActivity{};
  };
  struct Pending;
  struct Waiting;

  void Accept();
  void Admit(int fd, const std::string& host);
  void Refuse(int fd, const std::string& host, int status, const char* why);
  void ShedWithSpare();
  bool EvictOne();
  void Drop(int fd);
  void PauseListening(Clock::time_point now);
  void FitToDescriptors();
  size_t PerAddressCap() const;
  std::string ClientAddress(const Conn& c, const HttpRequest& req) const;
  void ReadFrom(Conn& c);
  size_t InputCap() const;
  void ParseFrom(Conn& c, std::vector<Pending>& batch);
  void Answer(Conn& c, const HttpResponse& r, bool head, bool keepAlive);
  void FlushTo(Conn& c);
  /// recv() and send() through TLS when the connection has it; -1 with EAGAIN when it must wait.
  ssize_t Receive(Conn& c, char* buf, size_t size);
  ssize_t Transmit(Conn& c, const char* data, size_t size);
  bool StartTls(Conn& c);
  void EndTls(Conn& c);
  void UpdateInterest(Conn& c);
  void CheckTimeouts(Clock::time_point now);
  void CloseDead();
  /// Sends the batch's runs to be checked; a run the queue cannot take is answered 503 here.
  void SubmitRuns(std::vector<Pending>& batch);
  /// Ranks the checked runs and answers their clients.
  void FinishRuns(std::vector<Conn*>& touched);
  void LogRequest(const std::string& client, const std::string& method, const std::string& path,
                  const std::string& region, int status, size_t bytes, Clock::time_point start);

  ServerSettings settings;
  Store& store;
  RunChecker* checker;
  RateLimiter limiter;
  uint64_t nextSerial = 1;
  uint64_t nextTicket = 1;
  std::unordered_map<uint64_t, std::unique_ptr<Waiting>> waiting;  // by ticket
  int listenFd = -1;
  int epollFd = -1;
  int wakeFd = -1;
  // A descriptor held in reserve: when the process has no other, closing it lets one waiting
  // connection be accepted, told 503 and closed, instead of waking the loop for it for ever.
  int spareFd = -1;
  bool listenPaused = false;
  Clock::time_point listenResume{};
  int boundPort = 0;
  std::atomic<bool> stopping{false};
  std::unordered_map<int, std::unique_ptr<Conn>> conns;
  std::unordered_map<std::string, size_t> perAddress;  // open connections by address (not the proxy's)
  LogThrottle floodLog;
  // Connections left with complete requests in their buffer at the end of a turn (the turn's
  // cap on requests per connection): no socket event will come for bytes already read.
  std::vector<int> carry;
};

}  // namespace lbs
