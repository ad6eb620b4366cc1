// The world commits the preferences at the end of every frame: a value a component sets is in
// the SQLite file once its frame is over, with no Save, and it outlives a process killed by
// SIGKILL a frame later. The world runs in a child process that the test kills.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "backends/sqlite/SqlitePreferences.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "support/TempDir.h"

namespace {

/// Sets "coins" to the frame number on the frames it is told to.
class CoinWriter : public lb::Component {
  LB_COMPONENT(CoinWriter)
public:
  int64_t writeOnFrame = 0;
  void Update() override {
    if (Time().frameCount == writeOnFrame) world().prefs().SetInt("coins", int(100 + Time().frameCount));
  }
};

/// The value of "coins" as any other SQLite client reads the file; -1 when absent, -2 on error.
int StoredCoins(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  int value = -2;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'coins' AND kind = 'int'", -1, &st, nullptr) ==
        SQLITE_OK) {
      const int code = sqlite3_step(st);
      value = code == SQLITE_ROW ? sqlite3_column_int(st, 0) : code == SQLITE_DONE ? -1 : -2;
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return value;
}

// The child: a world on the store that runs one frame per byte it reads from `go` and answers
// each with a byte on `done`. It never exits by itself; the parent kills it.
[[noreturn]] void RunFramesOnRequest(const std::filesystem::path& file, int go, int done) {
  auto prefs = lb::SqlitePreferences::OpenFile(file);
  if (!prefs) _exit(2);
  lb::World world;
  world.SetPreferences(prefs.get());
  world.CreateGameObject("Writer")->AddComponent<CoinWriter>()->writeOnFrame = 0;
  lb::InputState input;
  for (char c = 0; read(go, &c, 1) == 1;) {
    input.BeginFrame();
    world.RunFrame(input, 1.0 / 30.0);
    if (write(done, &c, 1) != 1) _exit(3);
  }
  _exit(4);
}

TEST(FrameCommit, AValueSetInAFrameIsInTheFileAfterItAndSurvivesAKill) {
  lb::test::TempDir dir;
  const std::filesystem::path file = dir / "prefs.sqlite3";
  int go[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(go[1]);
    close(done[0]);
    RunFramesOnRequest(file, go[0], done[1]);
  }
  close(go[0]);
  close(done[1]);
  // A failed step returns early: the child must not outlive the test.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaper{child};
  auto runFrame = [&] {
    char c = 1;
    return write(go[1], &c, 1) == 1 && read(done[0], &c, 1) == 1;
  };

  ASSERT_TRUE(runFrame());  // frame 0 sets the value
  // Read while the child is alive and waiting between frames: the frame's commit is all there is.
  EXPECT_EQ(StoredCoins(file), 100);
  ASSERT_TRUE(runFrame());  // one frame later
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  reaper.pid = 0;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
  close(go[1]);
  close(done[0]);

  EXPECT_EQ(StoredCoins(file), 100);
  auto reopened = lb::SqlitePreferences::OpenFile(file);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->GetInt("coins", -1), 100);
}

}  // namespace
