// What one client may take from the others: its share of the connections, a full pool that
// makes room by closing the oldest idle connection, heads trickled in that hold nobody up, a 429
// that ends its connection, idle time cut short when the pool is nearly full, and refusals
// logged once a second with a count of the lines left out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Log.h"
#include "ServerTestSupport.h"

namespace lbs::test {
namespace {

class FairnessTest : public SqliteServerTest {
protected:
  static ServerSettings Small(size_t maxConnections) {
    ServerSettings s;
    s.rateLimit = 0;
    s.maxConnections = maxConnections;
    return s;
  }
  // A connection from `source` that made one kept-alive request and now waits.
  int Idle(const std::string& source) {
    int fd = ConnectFrom(server->Port(), source);
    EXPECT_GE(fd, 0) << source;
    const std::string keep = "GET " + RankingTarget("", "r") + " HTTP/1.1\r\nHost: x\r\n\r\n";
    ::send(fd, keep.data(), keep.size(), MSG_NOSIGNAL);
    last = ParseReply(ReadAnswer(fd, 2000));
    fds.push_back(fd);
    return fd;
  }
  // A connection from `source` that sent the start of a head and stops there.
  int SlowHead(const std::string& source) {
    int fd = ConnectFrom(server->Port(), source);
    EXPECT_GE(fd, 0) << source;
    ::send(fd, "GET / HTTP/1.1\r\nHost: x\r\n", 25, MSG_NOSIGNAL);
    fds.push_back(fd);
    return fd;
  }
  void TearDown() override {
    for (int fd : fds) ::close(fd);
  }
  static std::string Address(int last) { return "127.0.0." + std::to_string(last); }

  std::vector<int> fds;
  Reply last;
};

TEST_F(FairnessTest, OneAddressHoldingEveryConnectionLeavesRoomForAnother) {
  Start(Small(8));
  for (int i = 0; i < 8; ++i) Idle("127.0.0.1");
  Reply other = GetFrom(server->Port(), "127.0.0.2", "/");
  EXPECT_EQ(other.status, 200) << other.head << other.body;
}

TEST_F(FairnessTest, AFullPoolClosesItsOldestIdleConnectionForANewClient) {
  Start(Small(4));
  int oldest = Idle(Address(3));
  int next = Idle(Address(4));
  Idle(Address(5));
  Idle(Address(6));
  EXPECT_EQ(last.status, 200);
  EXPECT_EQ(GetFrom(server->Port(), Address(7), "/").status, 200);
  EXPECT_TRUE(ClosedWithin(oldest, 1000));
  EXPECT_FALSE(ClosedWithin(next, 100));
}

TEST_F(FairnessTest, HeadsTrickledInDoNotHoldUpAnotherClient) {
  ServerSettings s = Small(8);
  s.requestTimeoutMs = 5000;
  Start(s);
  // From one address, and from many: either way the pool fills with heads that never end.
  for (int i = 0; i < 4; ++i) SlowHead("127.0.0.1");
  for (int i = 10; i < 16; ++i) SlowHead(Address(i));
  auto start = std::chrono::steady_clock::now();
  Reply other = GetFrom(server->Port(), "127.0.0.2", "/");
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(other.status, 200) << other.head << other.body;
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
}

TEST_F(FairnessTest, A429EndsItsConnection) {
  ServerSettings s;
  s.rateLimit = 0.001;  // no refill within the test
  s.rateBurst = 1;
  Start(s);
  int fd = ConnectFrom(server->Port(), "127.0.0.1");
  const std::string keep = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  ::send(fd, keep.data(), keep.size(), MSG_NOSIGNAL);
  EXPECT_EQ(ParseReply(ReadAnswer(fd, 2000)).status, 200);
  ::send(fd, keep.data(), keep.size(), MSG_NOSIGNAL);
  Reply refused = ParseReply(ReadAnswer(fd, 2000));
  EXPECT_EQ(refused.status, 429);
  EXPECT_NE(refused.head.find("Connection: close"), std::string::npos) << refused.head;
  EXPECT_TRUE(ClosedWithin(fd, 1000));
  ::close(fd);
}

TEST_F(FairnessTest, IdleConnectionsAreClosedSoonerWhenThePoolIsNearlyFull) {
  ServerSettings s = Small(8);
  s.idleTimeoutMs = 3000;
  Start(s);
  std::vector<int> crowd = {Idle(Address(2))};
  EXPECT_FALSE(ClosedWithin(crowd[0], 600));
  for (int i = 3; i < 9; ++i) crowd.push_back(Idle(Address(i)));
  // Seven of eight in use: each idle one gets a tenth of the idle time, well before three seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  size_t closed = 0;
  for (int fd : crowd) closed += ClosedWithin(fd, 0);
  EXPECT_EQ(closed, crowd.size());
}

TEST_F(FairnessTest, RefusalsAreLoggedOnceASecondThenCounted) {
  StderrCapture log;
  Log::SetLevel(LogLevel::Info);
  Start(Small(8));
  // Eight connections a quarter of the pool each allows two from one address: the rest refused.
  for (int i = 0; i < 40; ++i) Idle("127.0.0.1");
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  GetFrom(server->Port(), "127.0.0.2", "/");  // a turn after the second has passed
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  server.reset();
  std::string text = log.Text();
  // 38 refused within a second: the first is told, the other 37 counted.
  EXPECT_EQ(CountLines(text, "refused a connection from 127.0.0.1"), 1u) << text;
  EXPECT_EQ(CountLines(text, "\"left_out\":"), 1u) << text;
  EXPECT_NE(text.find("\"left_out\":37"), std::string::npos) << text;
}

TEST_F(FairnessTest, BehindTheTrustedProxyEachForwardedAddressHasItsOwnRateLimit) {
  StderrCapture log;
  Log::SetLevel(LogLevel::Info);
  ServerSettings s = Small(8);
  s.rateLimit = 0.001;
  s.rateBurst = 2;
  s.trustedProxy = "127.0.0.1";
  Start(s);
  auto via = [&](const std::string& source, const std::string& forwarded) {
    return GetFrom(server->Port(), source, "/", "X-Forwarded-For: " + forwarded + "\r\n").status;
  };
  EXPECT_EQ(via("127.0.0.1", "203.0.113.7"), 200);
  EXPECT_EQ(via("127.0.0.1", "203.0.113.7"), 200);
  EXPECT_EQ(via("127.0.0.1", "203.0.113.7"), 429);
  // Another player behind the same proxy: the proxy's own entry is the last one.
  EXPECT_EQ(via("127.0.0.1", "10.9.9.9, 203.0.113.8"), 200);
  // The header from anyone else is only the client's word for it.
  EXPECT_EQ(via("127.0.0.2", "198.51.100.1"), 200);
  EXPECT_EQ(via("127.0.0.2", "198.51.100.2"), 200);
  EXPECT_EQ(via("127.0.0.2", "198.51.100.3"), 429);
  // The proxy's connections are many players': its address has no share of the pool.
  for (int i = 0; i < 6; ++i) {
    Idle("127.0.0.1");
    EXPECT_EQ(last.body.find("connections"), std::string::npos) << i << last.body;
  }
  server.reset();
  std::string text = log.Text();
  EXPECT_NE(text.find("\"remote\":\"203.0.113.8\""), std::string::npos) << text;
  EXPECT_EQ(text.find("\"remote\":\"198.51.100."), std::string::npos) << text;
}

TEST_F(FairnessTest, OutOfDescriptorsAWaitingConnectionIsToldAndClosed) {
  StderrCapture log;
  Start(Small(1000));
  // Every descriptor of the process taken but one, which the client's socket takes: the server
  // then has none to accept with.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(probe) + 16;
  ::close(probe);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> filler;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
  ::close(filler.back());
  filler.pop_back();
  int client = ConnectFrom(server->Port(), "127.0.0.2");
  ASSERT_GE(client, 0);
  std::string answer = ReadAnswer(client, 2000);
  ::usleep(300 * 1000);  // a busy loop would go on failing meanwhile
  ::close(client);
  for (int fd : filler) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(ParseReply(answer).status, 503) << answer;
  EXPECT_EQ(Get(server->Port(), "/").status, 200);
  server.reset();
  std::string text = log.Text();
  EXPECT_LE(CountLines(text, "accept failed"), 1u) << text.substr(0, 2000);
}

}  // namespace
}  // namespace lbs::test
