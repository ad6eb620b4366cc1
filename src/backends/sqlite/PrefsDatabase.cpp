// Opening and checking the preferences file, loading its rows, and moving a damaged one aside.
// Every failure names the step and SQLite's message so the single log line says what went wrong.
#include "backends/sqlite/PrefsDatabase.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

#include "platform/Log.h"

namespace lb {

namespace {

// A statement stopped by its bound (below) is damage too: the file's own schema never ends.
bool IsDamage(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_INTERRUPT;
}

OpenFailure Fail(sqlite3* db, std::string_view step, int code) {
  OpenFailure f;
  f.what = std::string(step) + ": " +
           ((code & 0xff) == SQLITE_INTERRUPT ? std::string(kPastItsBound)
                                              : std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
  f.damaged = IsDamage(code);
  return f;
}

// Every statement on a store gets a bounded number of steps of SQLite's machine: a file made
// elsewhere may hold a trigger or a view that never ends (a recursive CTE), and the game must
// not hang on it. Counted in steps, not time, so a slow disk never trips it; the game's own
// statements on a store of many megabytes take a small fraction of it.
constexpr int kStepsPerCheck = 1000;
constexpr long kChecksPerStatement = 100000;  // 10^8 steps, well under a second
thread_local long tChecksLeft = kChecksPerStatement;
// The game keeps a few dozen keys; no store of its own comes near this.
constexpr std::size_t kMaxStoreRows = 100000;

int OnProgress(void*) { return --tChecksLeft < 0 ? 1 : 0; }

// Each statement starts with its whole bound; a trigger's program (reported as a "--" comment)
// runs within the bound of the statement that fired it.
int OnTrace(unsigned type, void*, void*, void* sql) {
  if (type == SQLITE_TRACE_STMT && sql && std::string_view(static_cast<const char*>(sql)).rfind("--", 0) != 0)
    tChecksLeft = kChecksPerStatement;
  return 0;
}

// Only a regular file, or nothing yet, can be a store. A FIFO, a device or a folder at the name,
// or a link that loops or leads to nothing, fails every run the same way; it is damage, so it is
// set aside and a store of the game's own takes its place. Null when the name is fine.
const char* NotAStoreFile(const std::filesystem::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return nullptr;
  if (S_ISLNK(st.st_mode) && ::stat(file.c_str(), &st) != 0) return "a symbolic link that leads to no file";
  if (S_ISREG(st.st_mode)) return nullptr;
  return S_ISDIR(st.st_mode)    ? "a folder, not a file"
         : S_ISFIFO(st.st_mode) ? "a FIFO, not a file"
                                : "not a regular file";
}

bool Prepare(sqlite3* db, const char* sql, Statement& out, int& code) {
  sqlite3_stmt* st = nullptr;
  code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  out.reset(st);
  return code == SQLITE_OK;
}

// Runs a pragma that answers one text row and returns that text ("" on error, with `code` set).
std::string PragmaText(sqlite3* db, const char* sql, int& code) {
  Statement st;
  if (!Prepare(db, sql, st, code)) return {};
  code = sqlite3_step(st.get());
  if (code != SQLITE_ROW) return {};
  code = SQLITE_OK;
  const unsigned char* text = sqlite3_column_text(st.get(), 0);
  return text ? reinterpret_cast<const char*>(text) : "";
}

bool QuickCheck(sqlite3* db, OpenFailure& failure) {
  int code = SQLITE_OK;
  std::string result = PragmaText(db, "PRAGMA quick_check", code);
  if (code != SQLITE_OK) {
    failure = Fail(db, "quick_check", code);
    return false;
  }
  if (result != "ok") {
    failure = {"quick_check: " + result, true};
    return false;
  }
  return true;
}

bool SetUpJournal(sqlite3* db, OpenFailure& failure) {
  if (sqlite3_db_readonly(db, "main") == 1) {
    failure = {"the file is read-only", false};
    return false;
  }
  int code = SQLITE_OK;
  std::string mode = PragmaText(db, "PRAGMA journal_mode=WAL", code);
  if (code != SQLITE_OK) {
    failure = Fail(db, "journal_mode", code);
    return false;
  }
  if (mode != "wal") {
    failure = {"journal_mode: WAL not available (" + mode + ")", false};
    return false;
  }
  // WAL with NORMAL keeps the file consistent after any crash and makes a commit cost no fsync;
  // Save() makes the commits durable with a checkpoint.
  const char* setup =
      "PRAGMA synchronous=NORMAL;"
      "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);";
  code = sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) {
    failure = Fail(db, "schema", code);
    return false;
  }
  return true;
}

// Reads one row; anything not matching its kind loads as unreadable, so it reads as default.
PrefValue ReadValue(sqlite3_stmt* st) {
  PrefValue v;
  const unsigned char* kindText = sqlite3_column_text(st, 1);
  std::string_view kind = kindText ? reinterpret_cast<const char*>(kindText) : "";
  int type = sqlite3_column_type(st, 2);
  if (kind == "int" && type == SQLITE_INTEGER) {
    v.kind = PrefKind::Int;
    v.i = sqlite3_column_int64(st, 2);
  } else if (kind == "float" && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
    v.kind = PrefKind::Float;
    v.f = sqlite3_column_double(st, 2);
  } else if (kind == "string" && type == SQLITE_TEXT) {
    v.kind = PrefKind::String;
    const unsigned char* text = sqlite3_column_text(st, 2);
    v.s.assign(reinterpret_cast<const char*>(text), std::size_t(sqlite3_column_bytes(st, 2)));
  } else {
    static const char* const typeNames[] = {"?", "an integer", "a real", "a text", "a blob", "NULL"};
    v.s = std::string(typeNames[type >= 1 && type <= 5 ? type : 0]) + " stored as kind '" + Printable(kind) + "'";
  }
  return v;
}

enum class PrefsObject { None, Table, View };

bool FindPrefs(sqlite3* db, PrefsObject& found, OpenFailure& failure) {
  Statement st;
  int code = SQLITE_OK;
  // A view named prefs is read like the table (its rows are the player's values) but cannot be
  // written.
  if (Prepare(db, "SELECT type FROM sqlite_schema WHERE type IN ('table', 'view') AND name = 'prefs'", st, code)) {
    code = sqlite3_step(st.get());
  }
  found = PrefsObject::None;
  if (code == SQLITE_ROW) {
    const unsigned char* type = sqlite3_column_text(st.get(), 0);
    found = type && std::string_view(reinterpret_cast<const char*>(type)) == "view" ? PrefsObject::View
                                                                                    : PrefsObject::Table;
    return true;
  }
  if (code == SQLITE_DONE) return true;
  failure = Fail(db, "schema", code);
  return false;
}

// Runs before anything is written, so that a file which is not ours is moved aside untouched.
bool LoadRows(sqlite3* db, PrefsTable& table, OpenFailure& failure, PrefsObject& found) {
  if (!FindPrefs(db, found, failure)) return false;
  if (found == PrefsObject::None) return true;
  Statement st;
  int code = SQLITE_OK;
  if (!Prepare(db, "SELECT key, kind, value FROM prefs", st, code)) {
    // The table exists but is not ours (other columns): treat the file as damaged.
    failure = Fail(db, "load", code);
    failure.damaged = failure.damaged || (code & 0xff) == SQLITE_ERROR;
    return false;
  }
  std::size_t rows = 0;
  while ((code = sqlite3_step(st.get())) == SQLITE_ROW) {
    // An endless view yields rows for few steps each: the rows have a bound of their own.
    if (++rows > kMaxStoreRows) {
      failure = {std::string("load: ") + kPastItsBound, true};
      return false;
    }
    const unsigned char* key = sqlite3_column_text(st.get(), 0);
    if (!key) continue;  // SQLite allows a NULL primary key; such a row has no name to read by
    std::string name(reinterpret_cast<const char*>(key), std::size_t(sqlite3_column_bytes(st.get(), 0)));
    table.Load(std::move(name), ReadValue(st.get()));
  }
  if (code != SQLITE_DONE) {
    failure = Fail(db, "load", code);
    return false;
  }
  return true;
}

bool LoadRows(sqlite3* db, PrefsTable& table, OpenFailure& failure) {
  PrefsObject found;
  return LoadRows(db, table, failure, found);
}

bool PrepareCommit(sqlite3* db, CommitStatements& s, OpenFailure& failure) {
  struct {
    Statement* out;
    const char* sql;
  } const list[] = {
      {&s.begin, "BEGIN IMMEDIATE"},
      {&s.commit, "COMMIT"},
      {&s.rollback, "ROLLBACK"},
      {&s.upsert,
       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&s.erase, "DELETE FROM prefs WHERE key = ?1"},
      {&s.clear, "DELETE FROM prefs"},
      {&s.checkpoint, "PRAGMA wal_checkpoint(FULL)"},
  };
  for (const auto& item : list) {
    int code = SQLITE_OK;
    if (!Prepare(db, item.sql, *item.out, code)) {
      failure = Fail(db, "prepare", code);
      return false;
    }
  }
  return true;
}

const char* VfsName(const PrefsOpenOptions& options) { return options.vfs.empty() ? nullptr : options.vfs.c_str(); }

// A store file is someone else's until proven ours: no writable schema or shadow-table tricks,
// and nothing in its schema (views, triggers, defaults) may call functions with side effects.
bool Harden(sqlite3* db, OpenFailure& failure) {
  sqlite3_extended_result_codes(db, 1);
  int defensive = 0, trusted = 1;
  if (sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive) != SQLITE_OK ||
      sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &trusted) != SQLITE_OK || defensive != 1 ||
      trusted != 0) {
    failure = {"this SQLite cannot be set to defensive mode", false};
    return false;
  }
  sqlite3_progress_handler(db, kStepsPerCheck, OnProgress, nullptr);
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, OnTrace, nullptr);
  return true;
}

// A file: URI for `file` with one query parameter; every byte outside the unreserved set is
// percent-encoded so that '?', '#' and '%' in folder names stay part of the path.
std::string FileUri(const std::filesystem::path& file, const char* parameter) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  const std::string path = (ec ? file : absolute).string();
  std::string uri = "file:";
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += char(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  uri += '?';
  uri += parameter;
  return uri;
}

// Opens `uri` read-only and loads its rows; never creates or writes anything.
bool ReadRowsFrom(const std::string& uri, const PrefsOpenOptions& options, PrefsTable& table, OpenFailure& failure) {
  sqlite3* raw = nullptr;
  int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int code = sqlite3_open_v2(uri.c_str(), &raw, flags, VfsName(options));
  DbHandle db(raw);
  if (code != SQLITE_OK) {
    failure = Fail(raw, "open read-only", code);
    return false;
  }
  return Harden(db.get(), failure) && QuickCheck(db.get(), failure) && LoadRows(db.get(), table, failure);
}

}  // namespace

int StepToDone(sqlite3_stmt* st) {
  int code = sqlite3_step(st);
  while (code == SQLITE_ROW) code = sqlite3_step(st);
  sqlite3_reset(st);
  return code == SQLITE_DONE ? SQLITE_OK : code;
}

bool OpenPrefsDatabase(const std::filesystem::path& file, OpenedStore& out, PrefsTable& table, OpenFailure& failure,
                       const PrefsOpenOptions& options) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (const char* odd = NotAStoreFile(file)) {
    failure = {std::string("open: ") + odd, true};
    return false;
  }
  bool existed = std::filesystem::exists(file, ec);

  sqlite3* raw = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  int code = sqlite3_open_v2(file.c_str(), &raw, flags, VfsName(options));
  DbHandle db(raw);
  if (code != SQLITE_OK) {
    failure = Fail(raw, "open", code);
    // A file that is there but cannot be opened is unreadable; with no file, the folder is to
    // blame and there is nothing to move aside.
    failure.damaged = failure.damaged || (existed && (code & 0xff) == SQLITE_CANTOPEN);
    return false;
  }
  if (!Harden(db.get(), failure)) return false;
  // Wait a little for another client of the file while opening; frame commits never wait.
  sqlite3_busy_timeout(db.get(), options.busyTimeoutMs);
  PrefsObject found = PrefsObject::None;
  if (!QuickCheck(db.get(), failure) || !LoadRows(db.get(), table, failure, found)) return false;
  if (found == PrefsObject::View) {
    // Left untouched, journal mode included: whoever made the view may rely on the file as is.
    failure = {"prefs is a view, which cannot be written", false, true};
    return false;
  }
  if (!SetUpJournal(db.get(), failure) || !PrepareCommit(db.get(), out.statements, failure)) {
    failure.loaded = true;
    return false;
  }
  sqlite3_busy_timeout(db.get(), 0);
  out.db = std::move(db);
  return true;
}

bool ReadPrefsFile(const std::filesystem::path& file, PrefsTable& table, OpenFailure& failure,
                   const PrefsOpenOptions& options) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    failure = {"no store file", false};
    return false;
  }
  const std::string readOnly = FileUri(file, "mode=ro");
  const std::string immutable = FileUri(file, "immutable=1");
  for (const std::string* uri : {&readOnly, &immutable}) {
    PrefsTable rows(true);
    if (!ReadRowsFrom(*uri, options, rows, failure)) {
      // Damage is damage whichever way the file is opened; only locks and companions differ.
      if (failure.damaged) return false;
      continue;
    }
    table = std::move(rows);
    return true;
  }
  return false;
}

bool ReadPrefsImage(std::span<const unsigned char> bytes, PrefsTable& table, OpenFailure& failure) {
  sqlite3* raw = nullptr;
  int code = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  DbHandle db(raw);
  if (code != SQLITE_OK) {
    failure = Fail(raw, "open", code);
    return false;
  }
  if (!Harden(db.get(), failure)) return false;
  // SQLite takes the copy and frees it with the connection.
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size() ? bytes.size() : 1));
  if (!copy) {
    failure = {"open: out of memory", false};
    return false;
  }
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  code = sqlite3_deserialize(db.get(), "main", copy, sqlite3_int64(bytes.size()), sqlite3_int64(bytes.size()),
                             SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  if (code != SQLITE_OK) {
    failure = Fail(db.get(), "open", code);
    return false;
  }
  return QuickCheck(db.get(), failure) && LoadRows(db.get(), table, failure);
}

std::filesystem::path MoveDamagedStoreAside(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target;
  for (int n = 1; n < 1000 && target.empty(); ++n) {
    fs::path candidate = file;
    candidate += ".broken-" + std::to_string(n);
    if (!fs::exists(candidate, ec) && !ec) target = candidate;
  }
  if (target.empty()) {
    Log::Error("prefs: cannot move ", file.string(), " aside: no free name");
    return {};
  }
  fs::rename(file, target, ec);
  if (ec) {
    Log::Error("prefs: cannot move ", file.string(), " aside: ", ec.message());
    return {};
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    fs::path from = file, to = target;
    from += suffix;
    to += suffix;
    if (!fs::exists(from, ec)) continue;
    // SQLite removes these when the last connection closes; they are still here when another
    // instance of the game has the file open. Left behind, the new file would share that
    // instance's WAL index and lose what is written to it, so they must go one way or the other.
    fs::rename(from, to, ec);
    if (ec && !fs::remove(from, ec)) {
      Log::Error("prefs: cannot move ", from.string(), " aside: ", ec.message());
      return {};
    }
  }
  return target;
}

}  // namespace lb
