// The libcurl client against servers on 127.0.0.1 that answer well or badly: answers that never
// end, trickle, outgrow the cap (chunked or announced), redirect to file: or in circles, reset
// the connection or speak no HTTP. Each request must end within its bounds, keep nothing of a
// broken answer, and report once.
#include "backends/curl/CurlHttpClient.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace lb;
using lbtest::LoopbackServer;

namespace {

// Small bounds so that every misbehaviour is cut off within seconds.
HttpLimits TestLimits() {
  HttpLimits l;
  l.connectTimeout = 1.0;
  l.textTimeout = 3.0;
  l.downloadTimeout = 3.0;
  l.lowSpeedLimit = 100;
  l.lowSpeedTime = 1;
  l.maxRedirects = 3;
  // 64 * 1024 is the 65536 that one case below expects in its error text, so the two must change
  // together.
  l.maxTextBytes = 64 * 1024;
  l.maxDownloadBytes = 256 * 1024;
  return l;
}

/// Polls as the frame loop would until the request is done; the seconds it took.
double Await(HttpClient& client, const std::shared_ptr<HttpRequest>& request, double giveUp = 20.0) {
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  // Giving up after a while turns a hung request into a failed IsDone check in the caller instead
  // of a test run that never ends.
  while (!request->IsDone() && elapsed() < giveUp) {
    client.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return elapsed();
}

// With no Content-Length the client cannot know the size in advance; the body runs until a chunk
// of size zero.
const char* kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";

// Frames data as one HTTP chunk: the size in hex, a line break, the data, a line break. 200 bytes
// start with "c8". Empty data would form the chunk that ends the body, so handlers that must not
// finish pass at least one byte.
std::string Chunk(const std::string& data) {
  char size[16];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

// Status 0 marks a request that ended without a usable answer. A 503 is not ok either, but it
// keeps its status and text. A null body skips the text comparison.
struct Case {
  const char* name;
  LoopbackServer::Handler serve;
  HttpBody kind;
  bool ok;
  int status;
  const char* body;      // expected text (failures keep none)
  const char* errorHas;  // part of the error text; "" for an answer
  double withinSeconds;  // the request ends by then
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"WholeAnswer", [](const auto& c) { c.Send(LoopbackServer::Answer(200, "hello")); }, HttpBody::Text, true, 200,
     "hello", "", 2.0},
    {"ServerErrorKeepsItsStatusAndText", [](const auto& c) { c.Send(LoopbackServer::Answer(503, "down")); },
     HttpBody::Text, false, 503, "down", "", 2.0},
    {"AnswerThatNeverEndsHitsTheTotalTimeout",
     [](const auto& c) {
       // 2000 bytes a second: fast enough for the speed floor, under the cap for the whole timeout.
       if (!c.Send(kChunkedHead)) return;
       while (c.Send(Chunk(std::string(200, 'x'))) && c.Sleep(100)) {
       }
     },
     HttpBody::Text, false, 0, "", "timed out", 4.5},
    {"OneBytePerSecondFallsBelowTheSpeedFloor",
     [](const auto& c) {
       if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n")) return;
       // One byte a second is under the floor of 100. The case allows 2.9 seconds, just less than
       // the total timeout of 3, so the total timeout cannot be what ended it.
       while (c.Send("x") && c.Sleep(1000)) {
       }
     },
     HttpBody::Text, false, 0, "", "too slow", 2.9},
    {"ChunkedAnswerPastTheCapIsCutOff",
     [](const auto& c) {
       if (!c.Send(kChunkedHead)) return;
       // Four chunks of 16 KiB fill the cap of 65536 exactly and the fifth goes past it. No length
       // was announced, so the client has to count what arrives.
       for (int i = 0; i < 64 && c.Send(Chunk(std::string(16 * 1024, 'y'))); ++i) {
       }
     },
     HttpBody::Text, false, 0, "", "larger than 65536", 2.0},
    {"AnnouncedLengthPastTheCapIsRefused",
     [](const auto& c) {
       // Only 1000 bytes follow, far below the cap, so the refusal has to come from the announced
       // length.
       c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n\r\n");
       c.Send(std::string(1000, 'z'));
     },
     HttpBody::Text, false, 0, "", "larger than", 2.0},
    {"DownloadsHaveTheirOwnLargerCap",
     [](const auto& c) { c.Send(LoopbackServer::Answer(200, std::string(100 * 1024, 'd'))); }, HttpBody::Bytes, true,
     200, nullptr, "", 2.0},
    {"RedirectToAFileIsNotFollowed",
     [](const auto& c) { c.Send(LoopbackServer::Answer(302, "", "Location: file:///etc/hostname\r\n")); },
     HttpBody::Text, false, 0, "", "", 2.0},
    {"RedirectsInACircleStopAfterTheLimit",
     [](const auto& c) { c.Send(LoopbackServer::Answer(302, "", "Location: /again\r\n")); }, HttpBody::Text, false, 0,
     "", "redirect", 2.0},
    {"ConnectionResetAfterTheRequest", [](const auto& c) { c.Reset(); }, HttpBody::Text, false, 0, "", "", 2.0},
    {"ResetHalfWayThroughTheBody",
     [](const auto& c) {
       // Four of the 1000 promised bytes arrive before the reset; the case expects none of them in
       // the text.
       c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nhalf");
       c.Reset();
     },
     HttpBody::Text, false, 0, "", "", 2.0},
    {"NoHttpAtAll", [](const auto& c) { c.Send("SSH-2.0-nothing\r\n\r\n"); }, HttpBody::Text, false, 0, "", "", 2.0},
};

class CurlAgainstServers : public ::testing::TestWithParam<Case> {};

TEST_P(CurlAgainstServers, EndsWithinItsBoundsAndKeepsNothingBroken) {
  const Case& c = GetParam();
  LoopbackServer server(c.serve);
  CurlHttpClient client(TestLimits());
  int reported = 0;
  // Set before Get so that no report can be missed; the count must end at exactly one.
  client.onFinished = [&](const HttpRequest&) { ++reported; };
  auto request = client.Get(server.Url("/path?q=1"), c.kind);
  const double took = Await(client, request);
  ASSERT_TRUE(request->IsDone());
  EXPECT_LT(took, c.withinSeconds);
  EXPECT_EQ(request->ok(), c.ok) << request->error();
  EXPECT_EQ(request->status(), c.status);
  if (c.body) {
    EXPECT_EQ(request->text(), c.body);
  }
  // The 503 case is left out here because it has a status.
  if (!c.ok && c.status == 0) {
    EXPECT_FALSE(request->error().empty());
    EXPECT_NE(request->error().find(c.errorHas), std::string::npos) << request->error();
  }
  if (c.kind == HttpBody::Bytes) {
    // 102400 bytes is over the text cap but under the download cap of 262144. The size is fixed
    // here, so another Bytes case would have to serve the same length.
    EXPECT_EQ(request->bytes().size(), 100u * 1024u);
  }
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(client.Pending(), 0u);
  // At most the first request and three redirects reach the server.
  EXPECT_LE(server.Requests().size(), 4u);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, CurlAgainstServers, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CurlHttpClient, ARequestNobodyHoldsEndsIntoNothingAndOthersGoOn) {
  LoopbackServer slow([](const auto& c) {
    c.Send(kChunkedHead);
    while (c.Send(Chunk("x")) && c.Sleep(50)) {
    }
  });
  LoopbackServer quick([](const auto& c) { c.Send(LoopbackServer::Answer(200, "fine")); });
  CurlHttpClient client(TestLimits());
  std::vector<std::string> finished;
  client.onFinished = [&](const HttpRequest& r) { finished.push_back(r.error()); };
  auto dropped = client.Get(slow.Url(), HttpBody::Text);
  auto kept = client.Get(quick.Url(), HttpBody::Text);
  // One poll comes before the drop, so the request is given up after the client has begun to work
  // on it.
  client.Poll();
  // The weak pointer watches the request without keeping it alive; that it has expired at the end
  // shows that the client holds no lasting reference either.
  std::weak_ptr<HttpRequest> watch = dropped;
  dropped.reset();
  Await(client, kept);
  EXPECT_TRUE(kept->ok());
  EXPECT_EQ(kept->text(), "fine");
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(client.Pending(), 0u);
  // The dropped request is still reported, with its own error text, and before the quick one,
  // whose error is empty.
  EXPECT_EQ(finished, (std::vector<std::string>{"abandoned", ""}));
}

TEST(CurlHttpClient, OnlyHttpAndHttpsAreAsked) {
  CurlHttpClient client(TestLimits());
  // No server is started: each address is local, and the client has to turn it down by its scheme.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
    auto r = client.Get(url, HttpBody::Text);
    Await(client, r);
    EXPECT_FALSE(r->ok()) << url;
    EXPECT_TRUE(r->text().empty()) << url;
  }
}

TEST(CurlHttpClient, ShuttingDownWithRequestsUnderWayTellsNobody) {
  LoopbackServer slow([](const auto& c) {
    c.Send(kChunkedHead);
    while (c.Send(Chunk("x")) && c.Sleep(50)) {
    }
  });
  std::shared_ptr<HttpRequest> r;
  int reported = 0;
  {
    // The inner scope destroys the client while r and the counter live on. The request must then
    // count as done, or a caller waiting on IsDone would wait forever, but the callback must stay
    // silent.
    CurlHttpClient client(TestLimits());
    client.onFinished = [&](const HttpRequest&) { ++reported; };
    r = client.Get(slow.Url(), HttpBody::Text);
    client.Poll();
  }
  EXPECT_TRUE(r->IsDone());
  EXPECT_FALSE(r->ok());
  EXPECT_EQ(reported, 0);
}

}  // namespace

namespace {

// A server whose accept queue is full never completes the handshake: the connect bound ends it.
TEST(CurlHttpClient, AServerThatNeverAcceptsHitsTheConnectTimeout) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The port was left at zero, so the system picks a free one; getsockname writes it back into the
  // address that the fillers and the URL use.
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  ASSERT_EQ(::listen(listener, 0), 0);
  // Fill the queue with connections nobody accepts.
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, because an ordinary connect would itself hang here once the queue is full.
    const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(f);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  HttpLimits limits = TestLimits();
  // Well under the total timeout of 3 seconds, so ending within 2 seconds points to the connect
  // bound.
  limits.connectTimeout = 0.5;
  CurlHttpClient client(limits);
  auto r = client.Get("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/", HttpBody::Text);
  const double took = Await(client, r);
  EXPECT_FALSE(r->ok());
  EXPECT_LT(took, 2.0);
  // Leaving out the first letter matches both "Timeout" and "timeout".
  EXPECT_NE(r->error().find("imeout"), std::string::npos) << r->error();
  for (int f : fillers) ::close(f);
  ::close(listener);
}

}  // namespace
