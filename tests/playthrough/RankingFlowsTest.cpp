// The ranking screen as a player reaches it: the menu's leaderboard button with the privacy page
// accepted, against a lanebeat-server this test starts on a free loopback port; and with no
// server at all, the no-answer message and its retry. Each flow runs headless and in a window.
#include "Playthrough.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace lbtest {
namespace {

/// A lanebeat-server child on 127.0.0.1 and a port of its choosing, killed with the test.
class ServerProcess {
public:
  explicit ServerProcess(const std::string& sqliteFile) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      std::vector<std::string> args = {LB_SERVER_BINARY, "--port", "0", "--sqlite", sqliteFile, "--rate-limit", "0"};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(LB_SERVER_BINARY, argv.data());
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
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int status = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
      if (::write(fd, req.data(), req.size()) == ssize_t(req.size())) {
        char buf[64] = {};
        if (::read(fd, buf, sizeof buf - 1) > 12) status = std::atoi(buf + 9);
      }
    }
    ::close(fd);
    return status;
  }

private:
  pid_t pid_ = -1;
  int port_ = 0;
};

const std::string kScreen = "PopupRanking/Screen/Panel/";

class RankingFlows : public ::testing::TestWithParam<bool> {};

TEST_P(RankingFlows, TheLeaderboardButtonShowsTheServersRankingThenCloses) {
  lb::test::TempDir serverDir;
  ServerProcess server((serverDir.Path() / "ranks.sqlite3").string());
  ASSERT_GT(server.port(), 0) << "the server did not start";
  for (int i = 1; i <= 12; ++i)
    ASSERT_EQ(server.Get("/crossleaderboard/uploadscore.php?name=Runner" + std::to_string(i) +
                         "&region=&score=" + std::to_string(2000 - 10 * i)),
              200);
  ASSERT_EQ(server.Get("/crossleaderboard/uploadscore.php?name=Player42&region=&score=5"), 200);

  PlayOptions o;
  o.window = GetParam();
  o.ints = {{"AcceptedPrivacy", 1}};
  o.strings = {{"PlayerName", "Player42"}};
  o.settings = {{"leaderboard", {{"baseUrl", "http://127.0.0.1:" + std::to_string(server.port())}}}};
  Playthrough p(o);
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  ASSERT_TRUE(p.Tap("Canvas/MenuButtons/LeaderboardBtn"));
  p.Frames(2);
  EXPECT_TRUE(p.Shown(kScreen + "Loading"));
  EXPECT_FALSE(p.Shown(kScreen + "List"));
  EXPECT_EQ(p.TextOf(kScreen + "PlayerName"), "Playing as Player42");
  ASSERT_TRUE(p.WaitUntil([&] { return p.Shown(kScreen + "List"); }, 10)) << "the rows never came";
  EXPECT_FALSE(p.Shown(kScreen + "Loading"));
  // The server answers its top nine and the asker: nine rows, the tenth hidden, the own row.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p.Shown(kScreen + "List/Content/Row" + std::to_string(i)), i < 9) << i;
  EXPECT_EQ(p.TextOf(kScreen + "List/Content/Row0/Name"), "Runner1");
  EXPECT_EQ(p.TextOf(kScreen + "List/Content/Row0/Score"), "1990");
  EXPECT_EQ(p.TextOf(kScreen + "List/Content/Row0/Rank"), "");
  EXPECT_EQ(p.TextOf(kScreen + "List/Content/Row3/Rank"), "4");
  ASSERT_TRUE(p.Shown(kScreen + "Me"));
  EXPECT_EQ(p.TextOf(kScreen + "Me/Name"), "YOU");
  EXPECT_EQ(p.TextOf(kScreen + "Me/Rank"), "13");
  EXPECT_EQ(p.TextOf(kScreen + "Me/Score"), "5");
  if (const char* shot = std::getenv("LB_RANKING_SHOT"); shot && *shot) p.Screenshot(shot);

  ASSERT_TRUE(p.Tap(kScreen + "CloseBtn"));
  p.Frames(2);
  EXPECT_EQ(p.Find("PopupRanking"), nullptr);
  EXPECT_EQ(p.State(), "Prepare") << "the close press reached the play area";
}

TEST_P(RankingFlows, WithNoServerTheScreenSaysSoAndRetryAsksAgain) {
  // A port nothing listens on: a server just stopped leaves one free.
  int port = 0;
  {
    lb::test::TempDir serverDir;
    ServerProcess gone((serverDir.Path() / "ranks.sqlite3").string());
    port = gone.port();
  }
  ASSERT_GT(port, 0);
  PlayOptions o;
  o.window = GetParam();
  o.ints = {{"AcceptedPrivacy", 1}};
  o.settings = {{"leaderboard", {{"baseUrl", "http://127.0.0.1:" + std::to_string(port)}}}};
  Playthrough p(o);
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  ASSERT_TRUE(p.Tap("Canvas/MenuButtons/LeaderboardBtn"));
  ASSERT_TRUE(p.WaitUntil([&] { return p.Shown(kScreen + "NoAnswer"); }, 10)) << "no word that nothing answered";
  EXPECT_FALSE(p.Shown(kScreen + "Loading"));
  EXPECT_FALSE(p.Shown(kScreen + "List"));
  EXPECT_EQ(p.TextOf(kScreen + "NoAnswer/Message"), "NO ANSWER FROM THE LEADERBOARD");
  if (const char* shot = std::getenv("LB_NOANSWER_SHOT"); shot && *shot) p.Screenshot(shot);

  const std::size_t before = p.events().Named("http").size();
  ASSERT_TRUE(p.Tap(kScreen + "NoAnswer/RetryBtn"));
  p.Frames(2);
  EXPECT_TRUE(p.Shown(kScreen + "Loading"));
  EXPECT_FALSE(p.Shown(kScreen + "NoAnswer"));
  ASSERT_TRUE(p.WaitUntil([&] { return p.Shown(kScreen + "NoAnswer"); }, 10));
  EXPECT_EQ(p.events().Named("http").size(), before + 1) << "the retry asked the server again";
  ASSERT_TRUE(p.Tap(kScreen + "CloseBtn"));
  p.Frames(2);
  EXPECT_EQ(p.Find("PopupRanking"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, RankingFlows, ::testing::Bool(),
                         [](const auto& test) { return std::string(test.param ? "Window" : "Headless"); });

}  // namespace
}  // namespace lbtest
