// A lanebeat-server child process for tests that reach it the way the game does: on 127.0.0.1
// and a port of its own choosing, on a temporary SQLite file, killed with the test. One blocking
// GET is there to seed it with scores, one POST to seed it with checked runs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lb::test {

/// A lanebeat-server child on 127.0.0.1 and a port of its choosing, killed with the test.
class ServerProcess {
public:
  /// Starts `binary` (the lanebeat-server) on `sqliteFile`, rate limit off, ranking the GET
  /// upload's scores beside checked runs (--verified-only off): the flows seed their boards
  /// with the GET upload.
  ServerProcess(const std::string& binary, const std::string& sqliteFile) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      std::vector<std::string> args = {binary, "--port",          "0",  "--sqlite", sqliteFile, "--rate-limit",
                                       "0",    "--verified-only", "off"};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The first line names the address it listens on: "... 127.0.0.1:PORT with ...".
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (::poll(&p, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    const std::size_t colon = line.rfind(':', line.find(" with "));
    if (colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }

  /// One blocking GET; the status code, 0 when nothing answered.
  int Get(const std::string& target) const {
    return Exchange("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  }

  /// One blocking POST of `body`; the status code, 0 when nothing answered.
  int Post(const std::string& target, const std::string& body) const {
    return Exchange("POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
  }

private:
  int Exchange(const std::string& req) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int status = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::write(fd, req.data(), req.size()) == ssize_t(req.size())) {
      char buf[64] = {};
      if (::read(fd, buf, sizeof buf - 1) > 12) status = std::atoi(buf + 9);
    }
    ::close(fd);
    return status;
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

/// A loopback port nothing listens on: the one a server just stopped leaves free; 0 when none.
inline int PortNothingListensOn(const std::string& binary, const std::string& sqliteFile) {
  ServerProcess gone(binary, sqliteFile);
  return gone.port();
}

}  // namespace lb::test
