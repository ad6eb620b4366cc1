// What the server refuses and how: bad values with their statuses (and nothing stored), the
// rate limit per address, a head trickled in too slowly, more than an address's share of the
// connections, pipelined requests answered in order, and the access log's one line per request.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Log.h"
#include "ServerTestSupport.h"

namespace lbs::test {
namespace {

using LimitsTest = SqliteServerTest;

int Connect(int port) {
  int fd = ConnectFrom(port, "127.0.0.1");
  EXPECT_GE(fd, 0);
  return fd;
}

TEST_F(LimitsTest, RefusesBadValuesWithClearStatusesAndStoresNothing) {
  Start(NoRateLimit());
  std::string e32;
  for (int i = 0; i < 32; ++i) e32 += "%C3%A9";  // 32 characters, 64 bytes
  const std::string up = "/crossleaderboard/uploadscore.php?";
  struct Case {
    std::string target;
    int status;
  } cases[] = {
      {up + "name=" + e32 + "&region=r&score=1", 200},
      {up + "name=" + std::string(32, 'a') + "&region=r&score=100000000", 200},
      {up + "name=" + std::string(33, 'a') + "&region=r&score=1", 400},
      {up + "name=&region=r&score=1", 400},
      {up + "region=r&score=1", 400},
      {up + "name=a%FFb&region=r&score=1", 400},     // not UTF-8
      {up + "name=a%C0%AFb&region=r&score=1", 400},  // overlong
      {up + "name=a%01b&region=r&score=1", 400},     // control character
      {up + "name=a&name=b&region=r&score=1", 400},  // said twice
      // Characters that show nothing or turn the text around, so a row could pass for another.
      {up + "name=%E2%80%AEevil&region=r&score=1", 400},  // U+202E right-to-left override
      {up + "name=a%E2%80%8Bb&region=r&score=1", 400},    // U+200B zero width space
      {up + "name=%EF%BB%BFAnn&region=r&score=1", 400},   // U+FEFF byte order mark
      {up + "name=%C2%ADAnn&region=r&score=1", 400},      // U+00AD soft hyphen
      {up + "name=%E3%85%A4&region=r&score=1", 400},      // U+3164 Hangul filler
      {up + "name=%EF%B8%8F&region=r&score=1", 400},      // a variation selector on nothing
      {up + "name=%20%20%20&region=r&score=1", 400},      // blank
      {up + "name=%C2%A0%E3%80%80&region=r&score=1", 400},
      {up + "name=a&region=%E2%81%A6eu&score=1", 400},  // U+2066 in the region
      {up + "name=a&region=%20&score=1", 400},
      {up + "name=Ann%20Bo&region=r&score=1", 200},
      {up + "name=%E2%9D%A4%EF%B8%8F&region=r&score=1", 200},  // a heart with its emoji selector
      {up + "name=a&region=" + std::string(33, 'r') + "&score=1", 400},
      {up + "name=a&region=r&score=100000001", 422},
      {up + "name=a&region=r&score=-1", 422},
      {up + "name=a&region=r&score=12a", 400},
      {up + "name=a&region=r&score=", 400},
      {up + "name=a&region=r&score=-", 400},
      {up + "name=a&region=r&score=99999999999999999999", 400},
      {up + "name=a&region=r", 400},
      {up + "name=a%2&region=r&score=1", 400},
      {"/crossleaderboard/ranking.php?name=" + std::string(40, 'x') + "&region=r", 400},
      {"/crossleaderboard/other.php", 404},
      {"/crossleaderboard/ranking.php/../uploadscore.php?name=a&region=r&score=5", 404},
  };
  for (const Case& c : cases) {
    Reply r = Get(server->Port(), c.target);
    EXPECT_EQ(r.status, c.status) << c.target << " -> " << r.body;
    if (c.status != 200) {
      EXPECT_NE(r.body.find("\"error\":"), std::string::npos) << c.target;
    }
  }
  Reply ranking = Get(server->Port(), RankingTarget("", "r"));
  EXPECT_EQ(ranking.body.find("\"name\":\"a\""), std::string::npos) << ranking.body;
  EXPECT_NE(ranking.body.find("\"score\":100000000"), std::string::npos);

  Reply post = ParseReply(
      Exchange(server->Port(), "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(post.status, 405);
  EXPECT_NE(post.head.find("Allow: GET"), std::string::npos);

  // HEAD answers the head of the GET, without its body.
  std::string head = Exchange(server->Port(), "HEAD / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(ParseReply(head).status, 200);
  EXPECT_NE(head.find("Content-Length: "), std::string::npos);
  EXPECT_EQ(ParseReply(head).body, "");
}

TEST_F(LimitsTest, RateLimitPerAddressAndItsOffSwitch) {
  ServerSettings s;
  s.rateLimit = 0.001;  // no refill within the test
  s.rateBurst = 3;
  Start(s);
  // The burst of 3 lets three requests through at once; the fourth finds the allowance used up and
  // gets 429.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get(server->Port(), RankingTarget("a", "r")).status, 200) << i;
  Reply refused = Get(server->Port(), RankingTarget("a", "r"));
  EXPECT_EQ(refused.status, 429);
  EXPECT_NE(refused.head.find("Retry-After:"), std::string::npos);

  // The server goes first because it uses the store. The store must go too before Start opens the
  // same file again, since its lock would make the second Open fail.
  server.reset();
  store.reset();
  Start(NoRateLimit());
  for (int i = 0; i < 50; ++i) ASSERT_EQ(Get(server->Port(), RankingTarget("a", "r")).status, 200) << i;
}

TEST_F(LimitsTest, AHeadTrickledInTooSlowlyGets408AndTheConnectionCloses) {
  ServerSettings s = NoRateLimit();
  s.requestTimeoutMs = 300;
  Start(s);
  int fd = Connect(server->Port());
  std::string got;
  // There is no blank line at the end, so the head stays incomplete however many header lines
  // follow.
  const std::string start = "GET / HTTP/1.1\r\nHost: x\r\n";
  ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
  // One header line every 50 ms would keep a naive server waiting for ever.
  bool closed = false;
  // The limit of 100 rounds of up to 50 ms ends the test after about 5 seconds if the server never
  // closes. Since a line goes out in each round, a timeout that started again with every byte
  // would not fire; the 300 ms must count for the head as a whole.
  for (int i = 0; i < 100 && !closed; ++i) {
    ::send(fd, "X: y\r\n", 6, MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      char buf[4096];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // Both an orderly close (0) and a reset (-1) count as closed; the 408 itself was collected
      // in an earlier round.
      if (n <= 0) closed = true;
      else got.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  EXPECT_TRUE(closed);
  EXPECT_EQ(ParseReply(got).status, 408) << got;
}

// A full pool makes room instead (FairnessTest); what is refused is more than an address's share.
TEST_F(LimitsTest, ConnectionsBeyondAnAddressShareAreRefused) {
  ServerSettings s = NoRateLimit();
  s.maxConnections = 4;
  s.maxConnectionsPerAddress = 2;
  Start(s);
  const std::string keep = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  int a = Connect(server->Port()), b = Connect(server->Port());
  for (int fd : {a, b}) {
    ::send(fd, keep.data(), keep.size(), MSG_NOSIGNAL);
    EXPECT_EQ(ParseReply(ReadAnswer(fd, 2000)).status, 200);
  }
  Reply refused = Get(server->Port(), "/");
  EXPECT_EQ(refused.status, 429);
  EXPECT_NE(refused.body.find("too many connections from this address"), std::string::npos) << refused.body;
  EXPECT_EQ(GetFrom(server->Port(), "127.0.0.2", "/").status, 200);
  ::close(a);
  ::close(b);
}

TEST_F(LimitsTest, PipelinedRequestsAreAnsweredInOrder) {
  Start(NoRateLimit());
  // The ranking asks for the score uploaded just before it, so the test covers the order in which
  // requests take effect as well as the order of the answers.
  std::string raw = "GET " + UploadTarget("Ann", "r", 7) + " HTTP/1.1\r\nHost: x\r\n\r\n" + "GET " +
                    RankingTarget("Ann", "r") + " HTTP/1.1\r\nHost: x\r\n\r\n" +
                    "GET /nope HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  std::string all = Exchange(server->Port(), raw);
  size_t okUpload = all.find("{\"ok\":true}");
  size_t ranking = all.find("[{\"rank\":1,\"name\":\"Ann\",\"score\":7}]");
  size_t notFound = all.find("404 Not Found");
  ASSERT_NE(okUpload, std::string::npos) << all;
  ASSERT_NE(ranking, std::string::npos) << all;
  ASSERT_NE(notFound, std::string::npos) << all;
  EXPECT_LT(okUpload, ranking);
  EXPECT_LT(ranking, notFound);
}

TEST_F(LimitsTest, AHundredPipelinedRequestsInOneSendAreAllAnswered) {
  Start(NoRateLimit());
  std::string raw;
  for (int i = 0; i < 99; ++i) raw += "GET " + RankingTarget("Ann", "r") + " HTTP/1.1\r\nHost: x\r\n\r\n";
  // Only the last request asks to close, so the 99 before it must be answered on the open
  // connection.
  raw += "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  std::string all = Exchange(server->Port(), raw);
  size_t answers = 0;
  // Moving on by one after each match keeps find from returning the same status line again. The
  // expected total is 99 rankings and one page.
  for (size_t at = 0; (at = all.find("HTTP/1.1 200 OK", at)) != std::string::npos; ++at) ++answers;
  EXPECT_EQ(answers, 100u);
  // The page is the last answer, so its closing tag shows that the output was not cut off at the
  // end.
  EXPECT_NE(all.find("</html>"), std::string::npos);
}

TEST_F(LimitsTest, AccessLogWritesOneJsonLinePerRequestWithoutTheQuery) {
  StderrCapture capture;
  Log::SetLevel(LogLevel::Info);
  Start(NoRateLimit());
  Get(server->Port(), UploadTarget("Secret Name", "eu", 5));
  Get(server->Port(), "/missing");
  server.reset();
  std::string log = capture.Text();
  EXPECT_EQ(log.find("Secret"), std::string::npos) << log;
  EXPECT_NE(log.find("\"event\":\"request\",\"remote\":\"127.0.0.1\",\"method\":\"GET\","
                     "\"path\":\"/crossleaderboard/uploadscore.php\",\"region\":\"eu\",\"status\":200"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"path\":\"/missing\",\"region\":\"\",\"status\":404"), std::string::npos) << log;
}

}  // namespace
}  // namespace lbs::test
