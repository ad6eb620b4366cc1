// The SQLite preferences store: reads from the table in memory, writes gathered per frame and
// committed in one transaction with prepared statements; commit failures keep the changes, and
// a file that cannot be written is read into memory and opened for writing again later.
#include "backends/sqlite/SqlitePreferences.h"

#include <algorithm>

#include <sqlite3.h>

#include "platform/Log.h"

namespace lb {

namespace {

// The writable store in `file`, moving a damaged file aside and starting a new one. Null when
// it cannot be had; `failure` then says why, and holds the rows when they could all be read.
bool OpenWritable(const std::filesystem::path& file, const SqlitePreferences::Options& options, OpenedStore& store,
                  PrefsTable& table, OpenFailure& failure) {
  if (options.mayWrite && !options.mayWrite()) {
    failure = {"the data folder cannot be locked for writing", false};
    return false;
  }
  if (OpenPrefsDatabase(file, store, table, failure, options.open)) return true;
  if (!failure.damaged) return false;
  table = PrefsTable(true);
  std::filesystem::path aside = MoveDamagedStoreAside(file);
  if (aside.empty()) return false;
  Log::Warning("prefs: ", file.string(), " is damaged (", failure.what, "); moved it to ", aside.string(),
               " and started a new store");
  failure = {};
  return OpenPrefsDatabase(file, store, table, failure, options.open);
}

// The -wal and -shm left at the name by a store file that was deleted or replaced belong to that
// file: a new store beside them would read the old file's pages through them. Everything they
// hold is in memory too, so they go.
void RemoveLostCompanions(const std::filesystem::path& file) {
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path companion = file;
    companion += suffix;
    std::error_code ec;
    std::filesystem::remove(companion, ec);
  }
}

}  // namespace

std::unique_ptr<SqlitePreferences> SqlitePreferences::OpenFile(const std::filesystem::path& file,
                                                               const Options& options) {
  OpenedStore store;
  PrefsTable table(true);
  OpenFailure failure;
  if (!OpenWritable(file, options, store, table, failure)) {
    Log::Error("prefs: cannot open ", file.string(), ": ", failure.what);
    return nullptr;
  }
  return std::unique_ptr<SqlitePreferences>(new SqlitePreferences(file, std::move(store), std::move(table), options));
}

std::unique_ptr<SqlitePreferences> SqlitePreferences::Open(const std::filesystem::path& file, const Options& options) {
  PrefsTable table(true);
  std::string why;
  try {
    OpenedStore store;
    OpenFailure failure;
    if (OpenWritable(file, options, store, table, failure)) {
      return std::unique_ptr<SqlitePreferences>(
          new SqlitePreferences(file, std::move(store), std::move(table), options));
    }
    why = failure.what;
    // A damaged file that could not be moved aside is not read: its values are not to be trusted.
    if (!failure.loaded && !failure.damaged) {
      table = PrefsTable(true);
      OpenFailure readFailure;
      if (!ReadPrefsFile(file, table, readFailure, options.open)) table = PrefsTable(true);
    } else if (!failure.loaded) {
      table = PrefsTable(true);
    }
  } catch (const std::exception& e) {
    table = PrefsTable(true);
    why = e.what();
  }
  if (table.Size() > 0) {
    Log::Error("prefs: cannot write ", file.string(), " (", why, "); running on its ", table.Size(),
               " stored values in memory and trying to write again as it goes");
  } else {
    Log::Error("prefs: cannot open ", file.string(), " (", why,
               "); keeping preferences in memory only and trying to write again as it goes");
  }
  return std::unique_ptr<SqlitePreferences>(new SqlitePreferences(file, OpenedStore{}, std::move(table), options));
}

std::unique_ptr<SqlitePreferences> SqlitePreferences::InMemory() {
  return std::unique_ptr<SqlitePreferences>(new SqlitePreferences({}, OpenedStore{}, PrefsTable(true), Options{}));
}

SqlitePreferences::SqlitePreferences(std::filesystem::path path, OpenedStore opened, PrefsTable loaded, Options opts)
    : file(std::move(path)), store(std::move(opened)), table(std::move(loaded)), options(std::move(opts)) {}

bool SqlitePreferences::Reconnect() {
  if (!OpenAgain(false)) return false;
  Log::Info("prefs: ", file.string(), " can be written again; saving the changes kept in memory");
  return true;
}

bool SqlitePreferences::OpenAgain(bool setAsideDamage) {
  if (file.empty()) return false;
  OpenedStore fresh;
  PrefsTable scratch(true);
  OpenFailure failure;
  Options quick = options;
  // Tried at a frame's end: never wait for a lock here.
  quick.open.busyTimeoutMs = 0;
  try {
    if (setAsideDamage) {
      if (!OpenWritable(file, quick, fresh, scratch, failure)) return false;
    } else {
      if (quick.mayWrite && !quick.mayWrite()) return false;
      // A file found damaged now is left as it is: moving it aside is for the start and for a
      // store made again only.
      if (!OpenPrefsDatabase(file, fresh, scratch, failure, quick.open)) return false;
    }
  } catch (const std::exception&) {
    return false;
  }
  store = std::move(fresh);
  return true;
}

bool SqlitePreferences::StoreFileGone() const {
  // One stat of the name against the open file's inode (SQLite's own check): the data folder
  // removed, or the file deleted or replaced, while the game runs.
  int moved = 0;
  return store.db && sqlite3_file_control(store.db.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
         moved != 0;
}

void SqlitePreferences::MakeAgain(const std::string& what, bool setAside) {
  // The connection writes to a file that nobody will find again (or whose schema never ends):
  // the values in memory are the player's, so every one of them goes into the store made now.
  store = OpenedStore{};
  std::filesystem::path aside;
  if (setAside) aside = MoveDamagedStoreAside(file);  // says itself why it could not
  else RemoveLostCompanions(file);
  const std::string moved = aside.empty() ? std::string() : "; moved it to " + aside.string();
  table.MarkAllChanged();
  retrySpacing = retrySkip = 0;
  failing = false;
  if (OpenAgain(true)) {
    Log::Warning("prefs: ", file.string(), " ", what, moved, " and made it again from the values in memory");
    return;
  }
  Log::Error("prefs: ", file.string(), " ", what, moved,
             "; it cannot be made again now: keeping the preferences in memory and trying again as it goes");
}

SqlitePreferences::~SqlitePreferences() { Save(); }

int SqlitePreferences::GetInt(std::string_view key, int def) const { return table.GetInt(key, def); }
float SqlitePreferences::GetFloat(std::string_view key, float def) const { return table.GetFloat(key, def); }
std::string SqlitePreferences::GetString(std::string_view key, std::string_view def) const {
  return table.GetString(key, def);
}
void SqlitePreferences::SetInt(std::string_view key, int value) { table.SetInt(key, value); }
void SqlitePreferences::SetFloat(std::string_view key, float value) { table.SetFloat(key, value); }
void SqlitePreferences::SetString(std::string_view key, std::string_view value) { table.SetString(key, value); }
bool SqlitePreferences::HasKey(std::string_view key) const { return table.Has(key); }
void SqlitePreferences::DeleteKey(std::string_view key) { table.Delete(key); }
void SqlitePreferences::DeleteAll() { table.Clear(); }

void SqlitePreferences::Commit() {
  if (!table.HasChanges()) return;
  // The first line said that the file cannot be written; the attempts stay quiet until one works.
  if (!store.db) {
    if (retrySkip > 0) {
      --retrySkip;
      return;
    }
    if (!Reconnect()) {
      retrySpacing = std::min(std::max(1, retrySpacing * 2), kMaxRetrySpacing);
      retrySkip = retrySpacing - 1;
      return;
    }
    retrySpacing = retrySkip = 0;
  }
  if (StoreFileGone()) {
    MakeAgain("was removed or replaced while the game ran", false);
    if (!store.db) return;
  }
  int code = WriteChanges();
  if (code == SQLITE_OK) {
    table.MarkCommitted();
    unsynced = true;
    if (failing) Log::Info("prefs: commit works again");
    failing = false;
    return;
  }
  // Read the message before the rollback replaces it.
  std::string message = sqlite3_errmsg(store.db.get());
  if (!sqlite3_get_autocommit(store.db.get())) StepToDone(store.statements.rollback.get());
  if ((code & 0xff) == SQLITE_INTERRUPT) {
    // A trigger of the file's own ran past its bound: retrying would stall every frame.
    MakeAgain(std::string("is damaged (commit: ") + kPastItsBound + ")", true);
    if (store.db && WriteChanges() == SQLITE_OK) {
      table.MarkCommitted();
      unsynced = true;
    }
    return;
  }
  if (!failing) {
    Log::Error("prefs: commit to ", file.string(), " failed (", message,
               "); keeping the changes in memory and retrying each frame");
  }
  failing = true;
}

int SqlitePreferences::WriteChanges() {
  CommitStatements& s = store.statements;
  int code = StepToDone(s.begin.get());
  if (code == SQLITE_OK && table.ClearsAll()) code = StepToDone(s.clear.get());
  for (const PrefsTable::Change& change : table.Changes()) {
    if (code != SQLITE_OK) break;
    code = BindAndStep(change);
  }
  if (code == SQLITE_OK) code = StepToDone(s.commit.get());
  return code;
}

int SqlitePreferences::BindAndStep(const PrefsTable::Change& change) {
  const std::string& key = change->first;
  const PrefsTable::Entry& entry = change->second;
  // Keys and values are always bound, never pasted into SQL.
  if (!entry.present) {
    sqlite3_stmt* st = store.statements.erase.get();
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
    return StepToDone(st);
  }
  sqlite3_stmt* st = store.statements.upsert.get();
  sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
  const PrefValue& v = entry.value;
  switch (v.kind) {
    case PrefKind::Int:
      sqlite3_bind_text(st, 2, "int", 3, SQLITE_STATIC);
      sqlite3_bind_int64(st, 3, v.i);
      break;
    case PrefKind::Float:
      sqlite3_bind_text(st, 2, "float", 5, SQLITE_STATIC);
      sqlite3_bind_double(st, 3, v.f);
      break;
    case PrefKind::String:
      sqlite3_bind_text(st, 2, "string", 6, SQLITE_STATIC);
      sqlite3_bind_text(st, 3, v.s.data(), int(v.s.size()), SQLITE_STATIC);
      break;
    case PrefKind::Unreadable:
      // Only rows loaded from disk are unreadable, and they are never written back.
      return SQLITE_OK;
  }
  return StepToDone(st);
}

void SqlitePreferences::Save() {
  retrySkip = 0;
  // With nothing to commit the removal is noticed here, so that a save at the end finds it too.
  if (!table.HasChanges() && StoreFileGone()) MakeAgain("was removed or replaced while the game ran", false);
  Commit();
  // A failed commit is already logged and keeps its changes for the next attempt.
  if (!store.db || table.HasChanges() || !unsynced) return;
  Checkpoint();
}

void SqlitePreferences::Checkpoint() {
  // With synchronous=NORMAL a WAL commit reaches the OS but is not fsynced. A FULL checkpoint
  // fsyncs the WAL, copies it into the database file and fsyncs that: every commit so far is
  // then durable, including those made before this Save with nothing left pending.
  sqlite3_stmt* st = store.statements.checkpoint.get();
  int code = sqlite3_step(st);
  bool complete = code == SQLITE_ROW && sqlite3_column_int(st, 0) == 0;
  sqlite3_reset(st);
  if (complete) {
    unsynced = false;
    return;
  }
  const char* reason = code == SQLITE_ROW ? "another reader holds the file" : sqlite3_errmsg(store.db.get());
  Log::Warning("prefs: could not sync ", file.string(), " (", reason, "); trying again at the next save");
}

}  // namespace lb
