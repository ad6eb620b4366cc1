// Stores that would hang the game or lose its changes: a trigger or a view that never ends, a
// store path that is no file at all (a FIFO, a link that loops), and a store deleted while the
// game runs. Each is noticed, set aside or made again, and the values in memory are kept.
#include <chrono>
#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PrefsTestSupport.h"
#include "backends/sqlite/SqlitePreferences.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::RawDb;
using test::TempDir;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct EndlessCase {
  const char* name;
  const char* schema;
};

// A recursive CTE that counts for ever: run by a trigger on the game's first write, or by
// reading prefs when prefs is a view.
const EndlessCase kEndless[] = {
    {"BeforeInsertTrigger",
     "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
     "INSERT INTO prefs VALUES ('HIGHSCORE', 'int', 42);"
     "CREATE TABLE sink(x);"
     "CREATE TRIGGER endless BEFORE INSERT ON prefs BEGIN "
     "INSERT INTO sink WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) FROM c; END;"},
    {"RecursiveView",
     "CREATE VIEW prefs AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
     "SELECT 'k' || x AS key, 'int' AS kind, x AS value FROM c;"},
};

class PrefsEndlessSchema : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(PrefsEndlessSchema, IsBoundedSetAsideAndANewStoreKeepsTheChanges) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  RawDb(file).Exec(GetParam().schema);
  LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  auto prefs = SqlitePreferences::Open(file);
  prefs->SetInt("KORVA_COINS", 7);
  prefs->Commit();
  prefs->Save();
  // A bound in steps of SQLite's machine, not in time: well under a second on any machine here.
  EXPECT_LT(SecondsSince(start), 20.0);
  EXPECT_EQ(log.Count("moved it to"), 1) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(fs::exists(dir / "prefs.sqlite3.broken-1"));
  EXPECT_EQ(prefs->UnsavedCount(), 0u);
  prefs.reset();
  EXPECT_EQ(RawDb(file).Text("SELECT value FROM prefs WHERE key = 'KORVA_COINS'"), "7");
}

INSTANTIATE_TEST_SUITE_P(All, PrefsEndlessSchema, ::testing::ValuesIn(kEndless),
                         [](const auto& test) { return std::string(test.param.name); });

struct NotAFileCase {
  const char* name;
  std::function<void(const fs::path& file)> make;
  fs::file_type type;  // what is set aside
};

const NotAFileCase kNotAFile[] = {
    {"Fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, fs::file_type::fifo},
    {"LinkLoop", [](const fs::path& f) { fs::create_symlink(f.filename(), f); }, fs::file_type::symlink},
    {"LinkToNothing", [](const fs::path& f) { fs::create_symlink("no-such-store", f); }, fs::file_type::symlink},
    {"Folder", [](const fs::path& f) { fs::create_directory(f); }, fs::file_type::directory},
};

class PrefsNotAFile : public ::testing::TestWithParam<NotAFileCase> {};

// Run after run such a path would lose every change; it is set aside once and a store of the
// game's own takes its place, so the second start finds the values of the first.
TEST_P(PrefsNotAFile, IsSetAsideOnceAndTheNextStartReadsTheValues) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  GetParam().make(file);
  {
    LogCapture log;
    auto prefs = SqlitePreferences::Open(file);
    EXPECT_FALSE(prefs->InMemoryOnly());
    EXPECT_EQ(log.Count("moved it to"), 1) << ::testing::PrintToString(log.lines);
    prefs->SetInt("HIGHSCORE", 12);
    prefs->Save();
    EXPECT_EQ(prefs->UnsavedCount(), 0u);
  }
  EXPECT_EQ(fs::symlink_status(dir / "prefs.sqlite3.broken-1").type(), GetParam().type);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  LogCapture log;
  auto again = SqlitePreferences::Open(file);
  EXPECT_EQ(again->GetInt("HIGHSCORE", 0), 12);
  EXPECT_EQ(log.Count("moved it to"), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "prefs.sqlite3.broken-2")));
}

INSTANTIATE_TEST_SUITE_P(All, PrefsNotAFile, ::testing::ValuesIn(kNotAFile),
                         [](const auto& test) { return std::string(test.param.name); });

// The data folder removed under a running game (rm -rf): the store file the connection writes
// to has no name any more, so its commits would vanish with the process. The next commit notices,
// makes the folder and the store again from the values in memory, and says so once.
TEST(PrefsDeletedStore, TheFolderRemovedIsMadeAgainFromTheValuesInMemory) {
  TempDir dir;
  const fs::path folder = dir / "data";
  const fs::path file = folder / "prefs.sqlite3";
  auto prefs = SqlitePreferences::Open(file);
  prefs->SetInt("HIGHSCORE", 30);
  prefs->SetString("PlayerName", "Ann");
  prefs->Commit();
  ASSERT_TRUE(fs::exists(file));
  fs::remove_all(folder);
  LogCapture log;
  prefs->SetInt("KORVA_COINS", 5);
  prefs->Commit();
  EXPECT_EQ(log.Count("made it again"), 1) << ::testing::PrintToString(log.lines);
  ASSERT_TRUE(fs::exists(file));
  prefs->Save();
  EXPECT_EQ(prefs->UnsavedCount(), 0u);
  {
    RawDb raw(file);
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'HIGHSCORE'"), "30");
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'PlayerName'"), "Ann");
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'KORVA_COINS'"), "5");
  }
  // Nothing changed since: the save at the end still finds the store gone and makes it again.
  fs::remove_all(folder);
  prefs->Save();
  EXPECT_EQ(log.Count("made it again"), 2);
  prefs.reset();
  EXPECT_EQ(RawDb(file).Text("SELECT value FROM prefs WHERE key = 'HIGHSCORE'"), "30");
  EXPECT_EQ(log.Count("made it again"), 2);
}

// The store file replaced by another (a backup copied over it): the game's values are the live
// ones and are written into the file now under the name, keys only the copy holds are kept.
TEST(PrefsDeletedStore, AStoreReplacedUnderTheGameGetsTheValuesInMemory) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  auto prefs = SqlitePreferences::Open(file);
  prefs->SetInt("HIGHSCORE", 30);
  prefs->Commit();
  const fs::path copy = dir / "backup.sqlite3";
  RawDb(copy).Exec(
      "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
      "INSERT INTO prefs VALUES ('HIGHSCORE', 'int', 3), ('OnlyInTheCopy', 'int', 1);");
  fs::rename(copy, file);
  LogCapture log;
  prefs->SetInt("KORVA_COINS", 5);
  prefs->Save();
  EXPECT_EQ(log.Count("made it again"), 1) << ::testing::PrintToString(log.lines);
  prefs.reset();
  RawDb raw(file);
  EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'HIGHSCORE'"), "30");
  EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'KORVA_COINS'"), "5");
  EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'OnlyInTheCopy'"), "1");
}

}  // namespace
}  // namespace lb
