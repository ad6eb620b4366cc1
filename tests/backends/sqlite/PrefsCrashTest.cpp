// A process killed with SIGKILL in the middle of a stream of commits leaves a store that opens,
// passes integrity_check and holds every commit it finished before it died.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PrefsTestSupport.h"
#include "backends/sqlite/SqlitePreferences.h"

namespace lb {
namespace {

using test::RawDb;
using test::TempDir;

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string at -O3.
std::string Key(char prefix, int i) {
  std::string key(1, prefix);
  key += std::to_string(i);
  return key;
}

// The child: writes key i = i (plus a string of varying size, so commits span pages and the WAL
// checkpoints now and then) and reports i through the pipe once its commit is done. It never
// returns; the parent kills it.
[[noreturn]] void WriteUntilKilled(const std::filesystem::path& file, int first, int reportFd) {
  auto prefs = SqlitePreferences::OpenFile(file);
  if (!prefs) _exit(2);
  for (int i = first;; ++i) {
    prefs->SetInt(Key('k', i), i);
    prefs->SetString(Key('s', i % 13), std::string(std::size_t(i * 37 % 3000), 'x'));
    prefs->Commit();
    if (prefs->PendingCount() != 0) continue;
    if (write(reportFd, &i, sizeof i) != sizeof i) _exit(3);
  }
}

// Reads reports until `count` arrived; kills the child; then drains what it sent before dying.
// A child that stops reporting for 20 s is killed too, so a broken store cannot hang the test.
int KillAfterReports(pid_t child, int readFd, int count) {
  int last = -1, reports = 0, value = 0;
  pollfd waitFor{readFd, POLLIN, 0};
  while (true) {
    if (poll(&waitFor, 1, 20000) != 1) {
      ADD_FAILURE() << "the child stopped reporting";
      kill(child, SIGKILL);
    }
    if (read(readFd, &value, sizeof value) != sizeof value) break;
    last = value;
    if (++reports == count) kill(child, SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
  return last;
}

TEST(PrefsCrash, KilledWriterLeavesAnIntactStoreWithEveryReportedCommit) {
  TempDir dir;
  std::filesystem::path file = dir / "prefs.sqlite3";
  int next = 0;
  for (int round = 0; round < 6; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      WriteUntilKilled(file, next, fds[1]);
    }
    close(fds[1]);
    int last = KillAfterReports(child, fds[0], 40 + round * 53);
    close(fds[0]);
    ASSERT_GE(last, next) << "round " << round << ": the child reported no commit";

    // Check with a plain client first: opening through the store would move a damaged file aside.
    EXPECT_EQ(RawDb(file).Text("PRAGMA integrity_check"), "ok") << "round " << round;
    auto prefs = SqlitePreferences::OpenFile(file);
    ASSERT_TRUE(prefs);
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.sqlite3.broken-1"));
    int missing = 0;
    for (int i = 0; i <= last; ++i) missing += prefs->GetInt(Key('k', i), -1) != i;
    EXPECT_EQ(missing, 0) << "round " << round << ", commits up to " << last;
    next = last + 1;
  }
}

}  // namespace
}  // namespace lb
