// A store that reads but cannot be written (read-only file or folder, full disk, another
// process's lock, write errors, prefs being a view) keeps the player's values in memory, says so
// in one line, and writes what changed as soon as the file can be written again. Hostile files
// are read with the connection hardened. The disk faults come from a test VFS (CI runs as root).
#include <functional>

#include <gtest/gtest.h>

#include "FaultVfs.h"
#include "PrefsTestSupport.h"
#include "backends/sqlite/SqlitePreferences.h"

namespace lb {
namespace {

using test::Fault;
using test::FaultVfs;
using test::LogCapture;
using test::RawDb;
using test::ReadFile;
using test::TempDir;

const char* const kRows =
    "INSERT INTO prefs VALUES ('HIGHSCORE', 'int', 42), ('KORVA_COINS', 'int', 100),"
    " ('PlayerName', 'string', 'Ada')";

// A store as the game leaves it: WAL mode, checkpointed, companions removed at close.
void GameStore(const std::filesystem::path& file) {
  RawDb raw(file);
  raw.Exec(
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);");
  raw.Exec(kRows);
}

// A store as another tool or an older build may leave it: a rollback journal.
void RollbackStore(const std::filesystem::path& file) {
  RawDb raw(file);
  raw.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);");
  raw.Exec(kRows);
}

void ViewStore(const std::filesystem::path& file) {
  RawDb raw(file);
  raw.Exec(
      "CREATE TABLE kept(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
      "CREATE VIEW prefs AS SELECT key, kind, value FROM kept;");
  raw.Exec(
      "INSERT INTO kept VALUES ('HIGHSCORE', 'int', 42), ('KORVA_COINS', 'int', 100),"
      " ('PlayerName', 'string', 'Ada')");
}

struct UnwritableCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
  Fault fault;
  // Makes the file writable again when the fault alone does not (the view).
  std::function<void(const std::filesystem::path&)> mend;
};

const UnwritableCase kCases[] = {
    {"ReadOnlyFile", GameStore, Fault::ReadOnlyFile, nullptr},
    {"ReadOnlyFolder", GameStore, Fault::ReadOnlyFolder, nullptr},
    {"DiskFullAtStart", GameStore, Fault::DiskFull, nullptr},
    {"DiskFullRollbackJournal", RollbackStore, Fault::DiskFull, nullptr},
    {"LockedByAnotherProcess", GameStore, Fault::Locked, nullptr},
    {"LockedRollbackJournal", RollbackStore, Fault::Locked, nullptr},
    {"WriteErrors", RollbackStore, Fault::WriteError, nullptr},
    {"PrefsIsAView", ViewStore, Fault::None,
     [](const auto& f) { RawDb(f).Exec("DROP VIEW prefs; ALTER TABLE kept RENAME TO prefs;"); }},
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

// The store's options with the file opened through the test VFS, whose faults the test sets.
SqlitePreferences::Options ThroughFaultVfs() {
  SqlitePreferences::Options options;
  options.open.vfs = FaultVfs::kName;
  return options;
}

// Frame commits until the store writes again; how many it took (past `limit`: it never did).
int CommitsUntilWritten(SqlitePreferences& prefs, int limit = 100) {
  for (int frame = 1; frame <= limit; ++frame) {
    prefs.Commit();
    if (!prefs.InMemoryOnly() && prefs.UnsavedCount() == 0) return frame;
  }
  return limit + 1;
}

class PrefsUnwritable : public ::testing::TestWithParam<UnwritableCase> {
protected:
  TempDir dir;
  std::filesystem::path file = dir / "prefs.sqlite3";
};

TEST_P(PrefsUnwritable, RunsOnTheStoredValuesAndWritesWhenItCan) {
  const UnwritableCase& c = GetParam();
  c.make(file);
  const std::string before = ReadFile(file);
  FaultVfs vfs(c.fault);
  const SqlitePreferences::Options options = ThroughFaultVfs();

  LogCapture log;
  auto prefs = SqlitePreferences::Open(file, options);
  ASSERT_TRUE(prefs);
  EXPECT_TRUE(prefs->InMemoryOnly());
  EXPECT_EQ(prefs->GetInt("HIGHSCORE", 0), 42);
  EXPECT_EQ(prefs->GetInt("KORVA_COINS", 0), 100);
  EXPECT_EQ(prefs->GetString("PlayerName"), "Ada");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.Count("running on its 3 stored values in memory"), 1) << log.lines[0];

  // Play goes on in memory; commits try again, quietly, and the file is left alone.
  prefs->SetInt("KORVA_COINS", 101);
  for (int frame = 0; frame < 200; ++frame) prefs->Commit();
  prefs->Save();
  EXPECT_EQ(prefs->GetInt("KORVA_COINS", 0), 101);
  EXPECT_EQ(prefs->UnsavedCount(), 1u);
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(ReadFile(file) == before);

  vfs.Set(Fault::None);
  if (c.mend) c.mend(file);
  // Within the longest spacing of the attempts.
  EXPECT_LE(CommitsUntilWritten(*prefs), SqlitePreferences::kMaxRetrySpacing);
  EXPECT_FALSE(prefs->InMemoryOnly());
  EXPECT_EQ(prefs->UnsavedCount(), 0u);
  EXPECT_EQ(log.Count("can be written again"), 1);
  prefs.reset();

  auto reopened = SqlitePreferences::OpenFile(file);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->GetInt("KORVA_COINS", 0), 101);
  EXPECT_EQ(reopened->GetInt("HIGHSCORE", 0), 42);
}

INSTANTIATE_TEST_SUITE_P(All, PrefsUnwritable, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(PrefsUnwritableStart, WaitsForTheDataFolderLockBeforeWriting) {
  TempDir dir;
  const std::filesystem::path file = dir / "prefs.sqlite3";
  GameStore(file);
  bool locked = false;
  SqlitePreferences::Options options;
  options.mayWrite = [&] { return locked; };
  LogCapture log;
  auto prefs = SqlitePreferences::Open(file, options);
  EXPECT_TRUE(prefs->InMemoryOnly());
  EXPECT_EQ(prefs->GetInt("HIGHSCORE", 0), 42);
  prefs->SetInt("HIGHSCORE", 50);
  prefs->Commit();
  EXPECT_EQ(RawDb(file).Text("SELECT value FROM prefs WHERE key = 'HIGHSCORE'"), "42");
  locked = true;
  EXPECT_LE(CommitsUntilWritten(*prefs), SqlitePreferences::kMaxRetrySpacing);
  EXPECT_EQ(RawDb(file).Text("SELECT value FROM prefs WHERE key = 'HIGHSCORE'"), "50");
}

TEST(PrefsUnwritableStart, NothingReadableStartsEmptyAndCreatesTheFileLater) {
  TempDir dir;
  const std::filesystem::path file = dir / "prefs.sqlite3";
  FaultVfs vfs(Fault::ReadOnlyFolder);
  const SqlitePreferences::Options options = ThroughFaultVfs();
  LogCapture log;
  auto prefs = SqlitePreferences::Open(file, options);
  EXPECT_TRUE(prefs->InMemoryOnly());
  EXPECT_EQ(log.Count("memory only"), 1);
  prefs->SetInt("GAMEOVER_COUNT", 1);
  prefs->Commit();
  EXPECT_FALSE(std::filesystem::exists(file));
  vfs.Set(Fault::None);
  prefs->Save();
  EXPECT_EQ(prefs->UnsavedCount(), 0u);
  EXPECT_EQ(RawDb(file).Text("SELECT value FROM prefs WHERE key = 'GAMEOVER_COUNT'"), "1");
}

TEST(PrefsUnwritableMended, AQuitRightAfterTheDiskMendsWritesWhatWasKeptInMemory) {
  // Failed frame commits space their attempts out further and further; a quit (Save, then the
  // store closing) must not wait for the next one. The counts reach skips of 0, 1, 3, 7 and the
  // longest spacing before the mend (the first two the close's own Save would still catch up).
  for (int failedCommits : {1, 2, 4, 8, 200}) {
    SCOPED_TRACE(std::to_string(failedCommits) + " failed commits");
    TempDir dir;
    const std::filesystem::path file = dir / "prefs.sqlite3";
    GameStore(file);
    FaultVfs vfs(Fault::DiskFull);
    const SqlitePreferences::Options options = ThroughFaultVfs();
    LogCapture log;
    {
      auto prefs = SqlitePreferences::Open(file, options);
      ASSERT_TRUE(prefs->InMemoryOnly());
      prefs->SetInt("KORVA_COINS", 250);
      for (int i = 0; i < failedCommits; ++i) prefs->Commit();
      ASSERT_TRUE(prefs->InMemoryOnly());
      vfs.Set(Fault::None);
      prefs->Save();  // the quit: Save, then the store closes
    }
    auto reopened = SqlitePreferences::OpenFile(file);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetInt("KORVA_COINS", 0), 250) << "the coins kept in memory were lost at the quit";
    EXPECT_EQ(reopened->GetInt("HIGHSCORE", 0), 42);
  }
}

// A function with a side effect, as an extension loaded into the process might define one.
int sideEffects = 0;
void SideEffect(sqlite3_context* ctx, int, sqlite3_value** argv) {
  ++sideEffects;
  sqlite3_result_value(ctx, argv[0]);
}
int AddSideEffect(sqlite3* db, const char**, const sqlite3_api_routines*) {
  return sqlite3_create_function(db, "lb_side_effect", 1, SQLITE_UTF8, nullptr, SideEffect, nullptr, nullptr);
}

TEST(PrefsHostileFile, ItsSchemaCannotCallFunctionsAndTheConnectionIsDefensive) {
  TempDir dir;
  const std::filesystem::path file = dir / "prefs.sqlite3";
  {
    RawDb raw(file);
    raw.Exec(
        "CREATE TABLE kept(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
        "INSERT INTO kept VALUES ('HIGHSCORE', 'int', 42);"
        "CREATE VIEW prefs AS SELECT key, kind, lb_side_effect(value) AS value FROM kept;");
  }
  using Entry = void (*)();
  sqlite3_auto_extension(reinterpret_cast<Entry>(AddSideEffect));
  LogCapture log;
  auto prefs = SqlitePreferences::Open(file);
  sqlite3_cancel_auto_extension(reinterpret_cast<Entry>(AddSideEffect));
  EXPECT_EQ(sideEffects, 0);
  // Such a file is not ours: moved aside, and a store of our own takes its place.
  EXPECT_EQ(log.Count("moved it to"), 1);
  ASSERT_FALSE(prefs->InMemoryOnly());
  int defensive = 0, trusted = 1;
  sqlite3_db_config(prefs->Connection(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
  sqlite3_db_config(prefs->Connection(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
  EXPECT_EQ(defensive, 1);
  EXPECT_EQ(trusted, 0);
}

TEST(PrefsImage, ReadsTheValuesOfAStoreImageAndRefusesOtherBytes) {
  TempDir dir;
  const std::filesystem::path file = dir / "prefs.sqlite3";
  RollbackStore(file);
  const std::string bytes = ReadFile(file);
  auto span = [](const std::string& b) {
    return std::span(reinterpret_cast<const unsigned char*>(b.data()), b.size());
  };
  PrefsTable table(true);
  OpenFailure failure;
  ASSERT_TRUE(ReadPrefsImage(span(bytes), table, failure)) << failure.what;
  EXPECT_EQ(table.GetInt("KORVA_COINS", 0), 100);
  EXPECT_EQ(table.Size(), 3u);

  // No bytes at all are an empty store, as an empty file is.
  PrefsTable empty(true);
  EXPECT_TRUE(ReadPrefsImage({}, empty, failure));
  EXPECT_EQ(empty.Size(), 0u);

  for (const std::string& other : {std::string(5000, 'x'), bytes.substr(0, 1000)}) {
    PrefsTable none(true);
    OpenFailure f;
    EXPECT_FALSE(ReadPrefsImage(span(other), none, f)) << other.size();
    EXPECT_EQ(none.Size(), 0u);
  }
}

}  // namespace
}  // namespace lb
