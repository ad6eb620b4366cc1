// The lanebeat-server program itself: --help, a bad command line, starting on a free port with
// its file in the data folder, serving, refusing a second server on the same file, and a clean
// stop on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ServerTestSupport.h"

namespace lbs::test {
namespace {

// A child running the server binary, its stdout and stderr read through pipes.
class Program {
public:
  /// `launcher`, when given, runs the server: its words, then the server's path and `args`.
  Program(std::vector<std::string> args, std::vector<std::string> env = {}, std::vector<std::string> launcher = {}) {
    int out[2], err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::close(out[0]);
      ::close(err[0]);
      for (std::string& e : env) ::putenv(e.data());
      args.insert(args.begin(), LB_SERVER_BINARY);
      args.insert(args.begin(), launcher.begin(), launcher.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    outFd = out[0];
    errFd = err[0];
  }
  ~Program() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::close(outFd);
    ::close(errFd);
  }
  /// Reads stdout until a full line arrives (or 5 s pass).
  std::string Line() {
    std::string line;
    char c;
    pollfd p{outFd, POLLIN, 0};
    while (::poll(&p, 1, 5000) > 0 && ::read(outFd, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  int Wait(bool terminate) {
    if (terminate) ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Drain(int fd) {
    std::string all;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
    return all;
  }
  pid_t Pid() const { return pid; }
  /// What stderr holds now, without waiting for the end (a server stuck on a full pipe stays so).
  std::string ErrSoFar() {
    ::fcntl(errFd, F_SETFL, ::fcntl(errFd, F_GETFL) | O_NONBLOCK);
    return Drain(errFd);
  }
  std::string Out() { return Drain(outFd); }
  std::string Err() { return Drain(errFd); }

private:
  pid_t pid = -1;
  int outFd = -1, errFd = -1;
};

int PortFrom(const std::string& line) {
  size_t colon = line.rfind(':', line.find(" with "));
  return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
}

TEST(ProgramTest, HelpAndBadCommandLines) {
  Program help({"--help"});
  EXPECT_EQ(help.Wait(false), 0);
  std::string text = help.Out();
  for (const char* part : {"usage: lanebeat-server [--host H] [--port N] [--sqlite FILE | --redis HOST:PORT]",
                           "--rows N", "--log-level L", "--rate-limit", "--max-regions N", "--trusted-proxy ADDR",
                           "--max-connections-per-address N", "Running it alone"})
    EXPECT_NE(text.find(part), std::string::npos) << part;

  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--bogus", "1"}, "unknown option --bogus"},
      {{"--port", "70000"}, "bad value for --port"},
      {{"--rows", "0"}, "bad value for --rows"},
      {{"--port"}, "needs a value"},
      // An unknown option is unknown wherever it stands, last too.
      {{"--bogus"}, "unknown option --bogus"},
      {{"--port", "0", "--bogus"}, "unknown option --bogus"},
      {{"--sqlite", "a", "--redis", "b:1"}, "exclude each other"},
      {{"--log-level", "loud"}, "--log-level"},
      {{"--trusted-proxy", "proxy.example"}, "bad value for --trusted-proxy"},
      {{"--max-regions", "0"}, "bad value for --max-regions"},
      {{"--verified-only", "maybe"}, "bad value for --verified-only"},
      {{"--tls-cert", "c.pem"}, "--tls-cert and --tls-key go together"},
  };
  for (const Case& c : cases) {
    Program p(c.args);
    EXPECT_EQ(p.Wait(false), 2) << c.message;
    EXPECT_NE(p.Err().find(c.message), std::string::npos) << c.message;
  }
}

// A folder, certificate or key that cannot be used stops the start with one line naming it.
TEST(ProgramTest, UnusableWebFolderOrTlsFilesStopTheStart) {
  lb::test::TempDir dir;
  std::ofstream(dir / "junk.pem") << "not a certificate\n";
  const std::string junk = (dir / "junk.pem").string();
  const std::string db = (dir / "lb.sqlite3").string();
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--web", (dir / "none").string()}, "cannot serve " + (dir / "none").string()},
      {{"--tls-cert", junk, "--tls-key", junk}, "cannot use the TLS certificate " + junk},
      {{"--tls-cert", (dir / "none.pem").string(), "--tls-key", junk}, "cannot read the TLS certificate"},
  };
  for (Case& c : cases) {
    c.args.insert(c.args.end(), {"--port", "0", "--sqlite", db});
    Program p(c.args);
    EXPECT_EQ(p.Wait(false), 1) << c.says;
    const std::string err = p.Err();
    EXPECT_NE(err.find("lanebeat-server: " + c.says), std::string::npos) << err;
    EXPECT_EQ(CountLines(err, "lanebeat-server:"), 1u) << err;
  }
}

TEST(ProgramTest, ServesFromTheDataFolderAndStopsCleanly) {
  lb::test::TempDir home;
  // No --sqlite: the file goes into the data folder under HOME, as the game's does.
  // --verified-only off: the GET upload's unchecked score is ranked too, marked as such.
  Program server({"--port", "0", "--rate-limit", "0", "--verified-only", "off"},
                 {"HOME=" + home.Path().string(), "XDG_DATA_HOME="});
  std::string line = server.Line();
  int port = PortFrom(line);
  ASSERT_GT(port, 0) << line;
  EXPECT_EQ(Get(port, UploadTarget("Ann & Bo", "eu", 12)).status, 200);
  EXPECT_EQ(Get(port, RankingTarget("Ann & Bo", "eu")).body,
            "[{\"rank\":1,\"name\":\"Ann & Bo\",\"score\":12,\"verified\":false}]");
  std::string file = (home.Path() / ".local/share/lanebeat/leaderboard.sqlite3").string();
  EXPECT_TRUE(std::filesystem::exists(file));

  Program second({"--port", "0", "--sqlite", file});
  EXPECT_EQ(second.Wait(false), 1);
  EXPECT_NE(second.Err().find("in use by another server process"), std::string::npos);

  EXPECT_EQ(server.Wait(true), 0);
}

// Processor time the process has used so far, in clock ticks (user and system).
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  // Fields 3 to 15 of stat(5): state ... utime stime.
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::atol(f.c_str());
    if (i == 15) stime = std::atol(f.c_str());
  }
  return utime + stime;
}

TEST(ProgramTest, ADescriptorLimitBelowTheConnectionCapNeitherSpinsNorFloodsTheLog) {
  // 64 descriptors and the default cap of 1024 connections, as `ulimit -n` leaves many shells.
  lb::test::TempDir dir;
  Program server(
      {"--port", "0", "--rate-limit", "0", "--log-level", "warning", "--sqlite", (dir / "lb.sqlite3").string()}, {},
      {"/bin/sh", "-c", "ulimit -n 64 && exec \"$0\" \"$@\""});
  int port = PortFrom(server.Line());
  ASSERT_GT(port, 0);
  std::vector<int> held;
  for (int i = 0; i < 100; ++i) {
    int fd = ConnectFrom(port, "127.0.1." + std::to_string(1 + i % 50));
    if (fd >= 0) held.push_back(fd);
  }
  ::usleep(200 * 1000);
  long before = CpuTicks(server.Pid());
  ::usleep(1000 * 1000);
  long used = CpuTicks(server.Pid()) - before;
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 4) << "ticks of processor time in one second";
  for (int fd : held) ::close(fd);
  ::usleep(200 * 1000);
  EXPECT_EQ(Get(port, "/").status, 200);
  std::string err = server.ErrSoFar();
  EXPECT_LE(CountLines(err, "accept failed"), 2u) << err.substr(0, 2000);
  EXPECT_NE(err.find("descriptors"), std::string::npos) << err.substr(0, 2000);
}

}  // namespace
}  // namespace lbs::test
