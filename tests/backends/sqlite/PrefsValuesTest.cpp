// Values, kinds and defaults of both stores, persistence across reopening, and the form the
// values take in the file as other SQLite clients see it.
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "PrefsTestSupport.h"
#include "backends/headless/MemoryPreferences.h"
#include "backends/sqlite/SqlitePreferences.h"

namespace lb {
namespace {

using test::RawDb;
using test::TempDir;

// Sqlite reads the values back from the object that took the writes, before any commit.
// SqliteReopened commits and reads through a second store on the same file. KindCaseName indexes
// its names by these enumerators, so the order here and there must match.
enum class Store { Memory, Sqlite, SqliteReopened };

// What the four reads give for the case's key after its writes (defaults: -7, -7.5, "def").
struct KindCase {
  const char* name;
  // The key the reads use. It must be the one that write uses, as nothing else ties the two
  // together.
  std::string key;
  std::function<void(Preferences&)> write;
  int asInt;
  float asFloat;
  std::string asString;
  bool has;
};

// Ends a quoted literal early, so a store that pasted keys into its SQL text would fail the case
// using it. It must stay above kKindCases, which copies it during initialisation, in order of
// definition.
const std::string kInjection = "x'); DROP TABLE prefs; --";

const KindCase kKindCases[] = {
    {"Absent", "k", [](Preferences&) {}, -7, -7.5f, "def", false},
    {"Int", "k", [](Preferences& p) { p.SetInt("k", 42); }, 42, -7.5f, "def", true},
    {"IntMin", "k", [](Preferences& p) { p.SetInt("k", INT_MIN); }, INT_MIN, -7.5f, "def", true},
    {"IntMax", "k", [](Preferences& p) { p.SetInt("k", INT_MAX); }, INT_MAX, -7.5f, "def", true},
    {"Float", "k", [](Preferences& p) { p.SetFloat("k", 0.1f); }, -7, 0.1f, "def", true},
    {"String", "k", [](Preferences& p) { p.SetString("k", "h\xC3\xA9llo"); }, -7, -7.5f, "h\xC3\xA9llo", true},
    {"EmptyStringIsAValue", "k", [](Preferences& p) { p.SetString("k", ""); }, -7, -7.5f, "", true},
    {"StringWithNul", "k", [](Preferences& p) { p.SetString("k", std::string("a\0b", 3)); }, -7, -7.5f,
     std::string("a\0b", 3), true},
    {"LaterKindReplaces", "k",
     [](Preferences& p) {
       // The kind changes under one key: the int read must fall back to -7, not still find 1.
       p.SetInt("k", 1);
       p.SetString("k", "now text");
     },
     -7, -7.5f, "now text", true},
    {"Deleted", "k",
     [](Preferences& p) {
       p.SetInt("k", 1);
       p.DeleteKey("k");
     },
     -7, -7.5f, "def", false},
    {"DeletedThenWritten", "k",
     [](Preferences& p) {
       p.SetInt("k", 1);
       p.DeleteKey("k");
       p.SetFloat("k", 2.5f);
     },
     -7, 2.5f, "def", true},
    {"DeleteAllThenWritten", "k",
     [](Preferences& p) {
       p.SetInt("k", 1);
       p.SetInt("other", 2);
       p.DeleteAll();
       // When reopened, the clear and this write arrive in one commit, so 3 survives only if the
       // clear is applied first.
       p.SetInt("k", 3);
     },
     3, -7.5f, "def", true},
    {"EmptyKey", "", [](Preferences& p) { p.SetInt("", 5); }, 5, -7.5f, "def", true},
    {"KeyLooksLikeSql", kInjection, [](Preferences& p) { p.SetString(kInjection, "v"); }, -7, -7.5f, "v", true},
};

class PrefsKinds : public ::testing::TestWithParam<std::tuple<Store, KindCase>> {
protected:
  // Each call within a test uses the same path, so a second call opens the file the first one
  // wrote.
  std::unique_ptr<Preferences> Make() {
    if (std::get<0>(GetParam()) == Store::Memory) return std::make_unique<MemoryPreferences>();
    return SqlitePreferences::OpenFile(dir / "prefs.sqlite3");
  }
  TempDir dir;
};

TEST_P(PrefsKinds, ReadsGiveTheValueOfItsKindOrTheDefault) {
  const auto& [store, c] = GetParam();
  auto prefs = Make();
  ASSERT_TRUE(prefs);
  c.write(*prefs);
  if (store == Store::SqliteReopened) {
    // The commit cannot be left to closing: Make() on the next line runs before the assignment
    // destroys the old store, so the new one opens first.
    prefs->Commit();
    prefs = Make();
    ASSERT_TRUE(prefs);
  }
  EXPECT_EQ(prefs->GetInt(c.key, -7), c.asInt);
  // Exact comparison holds even for 0.1f: SQLite keeps reals as 8-byte doubles, and a float
  // survives widening and narrowing unchanged.
  EXPECT_EQ(prefs->GetFloat(c.key, -7.5f), c.asFloat);
  EXPECT_EQ(prefs->GetString(c.key, "def"), c.asString);
  EXPECT_EQ(prefs->HasKey(c.key), c.has);
}

// Gives names such as SqliteReopened_IntMin. GoogleTest wants them unique and made of letters,
// digits and underscores, which limits what a case may be called.
std::string KindCaseName(const ::testing::TestParamInfo<PrefsKinds::ParamType>& info) {
  const char* stores[] = {"Memory", "Sqlite", "SqliteReopened"};
  return std::string(stores[int(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(All, PrefsKinds,
                         ::testing::Combine(::testing::Values(Store::Memory, Store::Sqlite, Store::SqliteReopened),
                                            ::testing::ValuesIn(kKindCases)),
                         KindCaseName);


class SqlitePrefsTest : public ::testing::Test {
protected:
  std::unique_ptr<SqlitePreferences> Open() { return SqlitePreferences::OpenFile(file); }
  TempDir dir;
  // Built from dir, so it must be declared after it: members are initialised in declaration order.
  std::filesystem::path file = dir / "prefs.sqlite3";
};

TEST_F(SqlitePrefsTest, ValuesAreStoredAsTheirSqliteType) {
  struct Case {
    const char* key;
    std::function<void(Preferences&)> write;
    const char* kind;
    const char* type;
    const char* value;
  } const cases[] = {
      {"i", [](Preferences& p) { p.SetInt("i", -42); }, "int", "integer", "-42"},
      {"f", [](Preferences& p) { p.SetFloat("f", 0.5f); }, "float", "real", "0.5"},
      {"s", [](Preferences& p) { p.SetString("s", "abc"); }, "string", "text", "abc"},
  };
  auto prefs = Open();
  ASSERT_TRUE(prefs);
  for (const Case& c : cases) c.write(*prefs);
  prefs->Commit();
  RawDb raw(file);
  for (const Case& c : cases) {
    std::string where = std::string(" FROM prefs WHERE key = '") + c.key + "'";
    EXPECT_EQ(raw.Text("SELECT kind" + where), c.kind) << c.key;
    // The value read as text looks the same for the integer -42 and the string '-42'; only typeof
    // tells them apart.
    EXPECT_EQ(raw.Text("SELECT typeof(value)" + where), c.type) << c.key;
    // 0.5 is exact in binary and prints as written; 0.1f would come back with extra digits.
    EXPECT_EQ(raw.Text("SELECT value" + where), c.value) << c.key;
  }
}

TEST_F(SqlitePrefsTest, RowsFromOtherClientsReadByKindAndRange) {
  {
    RawDb raw(file);
    // The value column has no declared type, so SQLite converts nothing: '12' stays text, 3 an
    // integer and 2.0 a real. 1e999 overflows to infinity. A TEXT primary key admits NULL, so the
    // last row checks that opening copes with one.
    raw.Exec(
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
        "INSERT INTO prefs VALUES ('big', 'int', 1099511627776),"
        " ('small', 'int', -1099511627776), ('huge', 'float', 1e300), ('inf', 'float', 1e999), ('whole', 'float', 3),"
        " ('textint', 'int', '12'), ('nullint', 'int', NULL), ('blob', 'blob', x'00'),"
        " ('realint', 'int', 2.0), (NULL, 'int', 1)");
  }
  // 1099511627776 is 2^40, whose low 32 bits are zero: a read that cut it down would give 0, not
  // -7. 1e300 is finite but beyond float, so it gives the default, while a stored infinity passes
  // through. An integer serves a float key, yet 2.0 does not serve an int key. HasKey is true
  // throughout, since it asks for the row and not for a usable value.
  struct Case {
    const char* key;
    int asInt;
    float asFloat;
    bool has;
  } const cases[] = {
      {"big", -7, -7.5f, true},     {"small", -7, -7.5f, true}, {"huge", -7, -7.5f, true},
      {"inf", -7, INFINITY, true},  {"whole", -7, 3.0f, true},  {"textint", -7, -7.5f, true},
      {"nullint", -7, -7.5f, true}, {"blob", -7, -7.5f, true},  {"realint", -7, -7.5f, true},
  };
  auto prefs = Open();
  ASSERT_TRUE(prefs);
  for (const Case& c : cases) {
    EXPECT_EQ(prefs->GetInt(c.key, -7), c.asInt) << c.key;
    EXPECT_EQ(prefs->GetFloat(c.key, -7.5f), c.asFloat) << c.key;
    // No row has a string kind, so even 'textint', whose value is text, gives the default.
    EXPECT_EQ(prefs->GetString(c.key, "def"), "def") << c.key;
    EXPECT_EQ(prefs->HasKey(c.key), c.has) << c.key;
  }
  // Such a row is replaced like any other.
  prefs->SetInt("big", 1);
  prefs->Commit();
  EXPECT_EQ(RawDb(file).Text("SELECT typeof(value) || value FROM prefs WHERE key = 'big'"), "integer1");
}

TEST_F(SqlitePrefsTest, WritesReachTheFileAtCommitLastWritePerKey) {
  auto prefs = Open();
  ASSERT_TRUE(prefs);
  RawDb raw(file);
  prefs->SetInt("a", 1);
  prefs->SetInt("a", 2);
  prefs->SetString("b", "x");
  prefs->DeleteKey("b");
  EXPECT_EQ(prefs->GetInt("a"), 2);
  // Pending changes count by key, not by call: four calls leave a's last value and b's deletion.
  EXPECT_EQ(prefs->PendingCount(), 2u);
  // The second connection sees no rows yet, though the store already answers 2 for a.
  EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), "0");

  prefs->Commit();
  EXPECT_EQ(prefs->PendingCount(), 0u);
  EXPECT_EQ(raw.Text("SELECT group_concat(key || '=' || value) FROM prefs"), "a=2");

  prefs->DeleteKey("a");
  prefs->SetInt("c", 3);
  prefs->Commit();
  EXPECT_EQ(raw.Text("SELECT group_concat(key || '=' || value) FROM prefs"), "c=3");
}

TEST_F(SqlitePrefsTest, DeleteAllRemovesEveryStoredKey) {
  auto prefs = Open();
  ASSERT_TRUE(prefs);
  prefs->SetInt("a", 1);
  prefs->SetInt("b", 2);
  prefs->Commit();
  prefs->DeleteAll();
  // The stored rows are still in the file here; the pending clear has to hide them from reads.
  EXPECT_FALSE(prefs->HasKey("a"));
  prefs->SetInt("c", 3);
  prefs->Commit();
  EXPECT_EQ(RawDb(file).Text("SELECT group_concat(key) FROM prefs"), "c");
}

TEST_F(SqlitePrefsTest, ClosingCommitsWhatIsPending) {
  // The temporary store is destroyed at the end of this statement, so its destructor alone must
  // write the value before the next line looks.
  Open()->SetString("name", "RUNNER");
  EXPECT_EQ(RawDb(file).Text("SELECT value FROM prefs WHERE key = 'name'"), "RUNNER");
}

TEST_F(SqlitePrefsTest, SaveCheckpointsEarlierCommitsIntoTheMainFile) {
  auto prefs = Open();
  ASSERT_TRUE(prefs);
  prefs->SetInt("coins", 42);
  prefs->Commit();
  // Copying the main file alone shows what a crash of the machine would leave without the WAL.
  auto MainFileValue = [&] {
    std::filesystem::path copy = dir / "copy.sqlite3";
    // The lambda runs twice, and without overwriting the second copy would throw.
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    return RawDb(copy).Text("SELECT value FROM prefs WHERE key = 'coins'");
  };
  // The store must stay open here: SQLite checkpoints when the last connection closes, which would
  // move 42 into the main file without Save.
  EXPECT_NE(MainFileValue(), "42");
  prefs->Save();
  EXPECT_EQ(MainFileValue(), "42");
}

}  // namespace
}  // namespace lb

namespace lb {
namespace {

// Text, a number past 32 bits, NaN (which SQLite keeps as NULL) or a real in an int key read as
// the default; each key says so once in the log, however often it is read.
TEST(PrefsUnusableValues, AreLoggedOncePerKey) {
  test::TempDir dir;
  const std::filesystem::path file = dir / "prefs.sqlite3";
  test::RawDb(file).Exec(
      "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
      "INSERT INTO prefs VALUES ('KORVA_COINS', 'int', 'lots'), ('HIGHSCORE', 'int', 1099511627776),"
      " ('GAMEOVER_COUNT', 'int', 0.0 / 0.0), ('BestScore', 'int', 12.5), ('Score', 'int', 3)");
  auto prefs = SqlitePreferences::OpenFile(file);
  ASSERT_TRUE(prefs);
  // Capture starts after opening, so the line count below covers the reads alone.
  test::LogCapture log;
  for (int read = 0; read < 3; ++read) {
    for (const char* key : {"KORVA_COINS", "HIGHSCORE", "GAMEOVER_COUNT", "BestScore", "Score"}) prefs->GetInt(key, -1);
  }
  // The log is not cleared after the 15 reads above, so these repeats must add nothing either.
  EXPECT_EQ(prefs->GetInt("KORVA_COINS", -1), -1);
  EXPECT_EQ(prefs->GetInt("HIGHSCORE", -1), -1);
  EXPECT_EQ(prefs->GetInt("Score", -1), 3);
  // Four unusable keys give one line each; Score holds a proper 3 and gives none.
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.Count("KORVA_COINS holds a text stored as kind 'int'"), 1);
  EXPECT_EQ(log.Count("HIGHSCORE holds the integer 1099511627776"), 1);
  EXPECT_EQ(log.Count("GAMEOVER_COUNT holds NULL"), 1);
  EXPECT_EQ(log.Count("BestScore holds a real"), 1);
}

}  // namespace
}  // namespace lb
