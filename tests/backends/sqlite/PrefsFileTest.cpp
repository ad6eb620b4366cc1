// What happens when the file goes wrong: damaged stores are moved aside and replaced, an
// unusable folder falls back to memory, and a full disk keeps the changes until it recovers.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "PrefsTestSupport.h"
#include "backends/sqlite/SqlitePreferences.h"

namespace lb {
namespace {

using test::LogCapture;
using test::RawDb;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Each case leaves a damaged prefs.sqlite3 (and maybe companions) in the folder.
struct DamageCase {
  const char* name;
  std::function<void(const std::filesystem::path& file)> damage;
};

void WriteRows(const std::filesystem::path& file, const char* schema) {
  RawDb raw(file);
  raw.Exec(schema);
  for (int i = 0; i < 200; ++i) {
    raw.Exec("INSERT INTO prefs VALUES ('key" + std::to_string(i) + "', 'string', '" +
             std::string(300, char('a' + i % 26)) + "')");
  }
}

const DamageCase kDamageCases[] = {
    {"Garbage", [](const auto& f) { WriteFile(f, std::string(5000, 'G')); }},
    {"GarbageWithWal",
     [](const auto& f) {
       WriteFile(f, "this is not a database at all");
       WriteFile(f.string() + "-wal", std::string(4096, 'W'));
     }},
    {"DamagedPage",
     [](const auto& f) {
       WriteRows(f, "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)");
       std::string bytes = ReadFile(f);
       ASSERT_GT(bytes.size(), 3 * 4096u);
       // Scribble over the b-tree pages after the schema page.
       for (std::size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = char(0xA5 ^ (i * 7));
       WriteFile(f, bytes);
     }},
    {"ForeignSchema", [](const auto& f) { RawDb(f).Exec("CREATE TABLE prefs(name, data)"); }},
};

class PrefsDamagedFile : public ::testing::TestWithParam<DamageCase> {
protected:
  TempDir dir;
  std::filesystem::path file = dir / "prefs.sqlite3";
};

TEST_P(PrefsDamagedFile, IsMovedAsideAndANewStoreStarts) {
  GetParam().damage(file);
  std::string original = ReadFile(file);

  LogCapture log;
  auto prefs = SqlitePreferences::Open(file);
  ASSERT_NE(dynamic_cast<SqlitePreferences*>(prefs.get()), nullptr);
  EXPECT_EQ(log.Count("moved it to"), 1);
  // Compared as a bool: a failure would otherwise print kilobytes of file.
  EXPECT_TRUE(ReadFile(dir / "prefs.sqlite3.broken-1") == original);

  EXPECT_FALSE(prefs->HasKey("key1"));
  prefs->SetInt("coins", 9);
  prefs->Save();
  prefs.reset();
  auto reopened = SqlitePreferences::OpenFile(file);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->GetInt("coins"), 9);
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.sqlite3.broken-2"));
}

INSTANTIATE_TEST_SUITE_P(All, PrefsDamagedFile, ::testing::ValuesIn(kDamageCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Another instance of the game still has the damaged store open, so closing ours checkpoints
// nothing and its WAL and shared-memory index stay: they go aside with the file they belong to.
TEST(PrefsFile, ADamagedStoreOpenElsewhereTakesItsCompanionsAside) {
  TempDir dir;
  const std::filesystem::path file = dir / "prefs.sqlite3";
  kDamageCases[2].damage(file);  // damaged b-tree pages, the schema page intact
  RawDb other(file);
  ASSERT_EQ(other.Text("PRAGMA journal_mode=WAL"), "wal");
  ASSERT_TRUE(other.Exec("CREATE TABLE elsewhere(x); INSERT INTO elsewhere VALUES (7)"));
  ASSERT_TRUE(std::filesystem::exists(dir / "prefs.sqlite3-wal"));
  const std::string wal = ReadFile(dir / "prefs.sqlite3-wal");

  LogCapture log;
  auto prefs = SqlitePreferences::Open(file);
  ASSERT_NE(dynamic_cast<SqlitePreferences*>(prefs.get()), nullptr);
  EXPECT_EQ(log.Count("moved it to"), 1);
  EXPECT_TRUE(ReadFile(dir / "prefs.sqlite3.broken-1-wal") == wal);
  EXPECT_TRUE(std::filesystem::exists(dir / "prefs.sqlite3.broken-1-shm"));
  EXPECT_FALSE(prefs->HasKey("key1"));
  prefs->SetInt("coins", 9);
  prefs->Save();
  EXPECT_EQ(RawDb(file).Text("SELECT value FROM prefs WHERE key = 'coins'"), "9");
  // The other instance still reads its own database through the moved files, and what it had
  // in its WAL ends up in the copy set aside when it closes.
  EXPECT_EQ(other.Text("SELECT x FROM elsewhere"), "7");
  other.Close();
  EXPECT_EQ(RawDb(dir / "prefs.sqlite3.broken-1").Text("SELECT x FROM elsewhere"), "7");
  prefs->SetInt("coins", 10);
  prefs->Save();
  prefs.reset();
  auto reopened = SqlitePreferences::OpenFile(file);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->GetInt("coins"), 10);
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.sqlite3.broken-2"));
}

TEST(PrefsFile, EachDamagedFileGetsItsOwnName) {
  TempDir dir;
  std::filesystem::path file = dir / "prefs.sqlite3";
  for (const char* bytes : {"first broken file", "second broken file"}) {
    WriteFile(file, bytes);
    EXPECT_TRUE(SqlitePreferences::OpenFile(file));
  }
  EXPECT_EQ(ReadFile(dir / "prefs.sqlite3.broken-1"), "first broken file");
  EXPECT_EQ(ReadFile(dir / "prefs.sqlite3.broken-2"), "second broken file");
}

TEST(PrefsFile, MissingFolderIsCreated) {
  TempDir dir;
  const std::filesystem::path file = dir / "data" / "lanebeat" / "prefs.sqlite3";
  auto prefs = SqlitePreferences::OpenFile(file);
  ASSERT_TRUE(prefs);
  // The folders were made and the store is on disk there, not kept in memory.
  EXPECT_TRUE(std::filesystem::is_directory(file.parent_path()));
  EXPECT_FALSE(prefs->InMemoryOnly());
  prefs->SetInt("coins", 3);
  prefs->Save();
  prefs.reset();
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(SqlitePreferences::OpenFile(file)->GetInt("coins", 0), 3);
}

TEST(PrefsFile, UnusableFolderFallsBackToMemory) {
  TempDir dir;
  // A regular file where the folder should be: no user, not even root, can create the store.
  WriteFile(dir / "data", "not a folder");
  LogCapture log;
  auto prefs = SqlitePreferences::Open(dir / "data" / "prefs.sqlite3");
  ASSERT_TRUE(prefs->InMemoryOnly());
  EXPECT_EQ(log.Count("memory only"), 1);
  EXPECT_EQ(log.lines.size(), 1u);
  prefs->SetInt("coins", 3);
  prefs->Commit();
  prefs->Save();
  EXPECT_EQ(prefs->GetInt("coins"), 3);
  EXPECT_EQ(prefs->UnsavedCount(), 1u);
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(PrefsFile, FullDiskKeepsChangesLogsOnceAndCatchesUp) {
  TempDir dir;
  std::filesystem::path file = dir / "prefs.sqlite3";
  auto prefs = SqlitePreferences::OpenFile(file);
  ASSERT_TRUE(prefs);
  prefs->SetInt("coins", 1);
  prefs->Commit();

  sqlite3_exec(prefs->Connection(), "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr);
  LogCapture log;
  const std::string big(20000, 'b');
  prefs->SetString("big", big);
  prefs->SetInt("coins", 2);
  for (int frame = 0; frame < 5; ++frame) {
    prefs->Commit();
    prefs->SetInt("frame", frame);
  }
  prefs->Save();
  EXPECT_TRUE(prefs->CommitFailing());
  EXPECT_EQ(prefs->PendingCount(), 3u);
  EXPECT_EQ(prefs->GetString("big"), big);
  EXPECT_EQ(prefs->GetInt("coins"), 2);
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.Count("failed"), 1);
  EXPECT_EQ(RawDb(file).Text("SELECT value FROM prefs WHERE key = 'coins'"), "1");

  sqlite3_exec(prefs->Connection(), "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr);
  prefs->Commit();
  prefs->Commit();
  EXPECT_FALSE(prefs->CommitFailing());
  EXPECT_EQ(prefs->PendingCount(), 0u);
  EXPECT_EQ(log.Count("prefs: commit works again"), 1);
  EXPECT_EQ(log.lines.size(), 2u);

  prefs.reset();
  auto reopened = SqlitePreferences::OpenFile(file);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->GetString("big"), big);
  EXPECT_EQ(reopened->GetInt("coins"), 2);
  EXPECT_EQ(reopened->GetInt("frame"), 4);
}

}  // namespace
}  // namespace lb
