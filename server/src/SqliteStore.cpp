// SQLite storage: table scores(region, name, score, updated), primary key (region, name), and
// runs(id, score, bytes) for the replays of checked runs. A
// batch of uploads is one transaction; the index follows each statement and is rolled back with
// the transaction when the commit fails, so memory never ranks what the file does not hold.
#include "SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <ctime>

#include "Log.h"

namespace lbs {

// On failure the half-built store dies with `s`, so its destructor releases whatever was opened by
// then.
std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string& error) {
  std::unique_ptr<SqliteStore> s(new SqliteStore());
  s->path = path;
  // NOMUTEX leaves the connection without a lock of its own, so one store must not be used by two
  // threads at once.
  if (sqlite3_open_v2(path.c_str(), &s->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    error = "cannot open SQLite file " + path + ": " + (s->db ? sqlite3_errmsg(s->db) : "out of memory");
    return nullptr;
  }
  // The in-memory order is only right while this process is the file's one writer.
  s->lockFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // The open has no O_CREAT and relies on SQLite having made the file just above. LOCK_NB makes a
  // second server fail at once instead of hanging, and the lock lasts as long as lockFd stays
  // open.
  if (s->lockFd < 0 || ::flock(s->lockFd, LOCK_EX | LOCK_NB) != 0) {
    error = "SQLite file " + path + " is in use by another server process (use --redis to share a board)";
    return nullptr;
  }
  // Only outside readers and tools (a backup, the sqlite3 shell) take locks on our file; wait
  // for them briefly, since the whole event loop waits with us.
  sqlite3_busy_timeout(s->db, 250);
  // With WAL and synchronous=NORMAL a commit survives a crash of the process; a power cut may lose
  // the latest commits but does not corrupt the file.
  if (!s->Exec("PRAGMA journal_mode=WAL") || !s->Exec("PRAGMA synchronous=NORMAL") ||
      !s->Exec("CREATE TABLE IF NOT EXISTS scores(region TEXT NOT NULL, name TEXT NOT NULL, "
               "score INTEGER NOT NULL, updated INTEGER NOT NULL, PRIMARY KEY(region, name))") ||
      !s->Exec("CREATE TABLE IF NOT EXISTS runs(id TEXT PRIMARY KEY, score INTEGER NOT NULL, bytes BLOB NOT NULL)")) {
    error = "cannot set up SQLite file " + path + ": " + sqlite3_errmsg(s->db);
    return nullptr;
  }
  // Both steps need the tables created above, since SQLite resolves table names when it compiles a
  // statement.
  if (!s->Prepare(error) || !s->Load(error)) return nullptr;
  return s;
}

SqliteStore::~SqliteStore() {
  // Statements go first: sqlite3_close refuses to close a connection that still has any.
  // Finalizing null does nothing, so a store that failed early passes through here too.
  sqlite3_finalize(upsert);
  sqlite3_finalize(putRun);
  sqlite3_finalize(getRun);
  if (db) sqlite3_close(db);
  // Closed after the database, because closing any descriptor of a file drops the POSIX locks this
  // process holds on it, SQLite's included.
  if (lockFd >= 0) ::close(lockFd);
}

bool SqliteStore::Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool SqliteStore::Prepare(std::string& error) {
  // Only a strictly higher score replaces a row. With 500 stored, 501 overwrites it, while 499 or
  // another 500 changes neither score nor time, yet the step still ends in SQLITE_DONE.
  const char* sql =
      "INSERT INTO scores(region, name, score, updated) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(region, name) DO UPDATE SET score = excluded.score, updated = excluded.updated "
      "WHERE excluded.score > scores.score";
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr) != SQLITE_OK) {
    error = std::string("cannot prepare upload statement: ") + sqlite3_errmsg(db);
    return false;
  }
  // Unlike the scores, a tie replaces: a second run with an equal score overwrites the stored
  // bytes.
  const char* put =
      "INSERT INTO runs(id, score, bytes) VALUES(?1, ?2, ?3) ON CONFLICT(id) DO UPDATE SET score = excluded.score, "
      "bytes = excluded.bytes WHERE excluded.score >= runs.score";
  if (sqlite3_prepare_v3(db, put, -1, SQLITE_PREPARE_PERSISTENT, &putRun, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db, "SELECT bytes FROM runs WHERE id = ?1", -1, SQLITE_PREPARE_PERSISTENT, &getRun, nullptr) !=
          SQLITE_OK) {
    error = std::string("cannot prepare run statements: ") + sqlite3_errmsg(db);
    return false;
  }
  return true;
}

// True means the statement ran, not that this run was stored: a lower score than the kept one also
// returns true. SQLITE_STATIC makes SQLite read the op's own memory, so `op` must stay unchanged
// until the bindings are cleared.
bool SqliteStore::PutRun(const StoreOp& op) {
  sqlite3_bind_text(putRun, 1, op.runId.data(), static_cast<int>(op.runId.size()), SQLITE_STATIC);
  sqlite3_bind_int64(putRun, 2, op.score);
  sqlite3_bind_blob(putRun, 3, op.runBytes.data(), static_cast<int>(op.runBytes.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(putRun);
  sqlite3_reset(putRun);
  sqlite3_clear_bindings(putRun);
  if (rc != SQLITE_DONE) Log::Write(LogLevel::Error, std::string("SQLite cannot keep a run: ") + sqlite3_errmsg(db));
  return rc == SQLITE_DONE;
}

std::optional<std::string> SqliteStore::GetRun(const std::string& id) {
  sqlite3_bind_text(getRun, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
  std::optional<std::string> out;
  if (sqlite3_step(getRun) == SQLITE_ROW) {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(getRun, 0));
    // Copied before the reset below, which invalidates `p`. An empty blob comes back as a null
    // pointer and becomes an empty string; no value at all means no row was found.
    out = std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(getRun, 0)));
  }
  sqlite3_reset(getRun);
  sqlite3_clear_bindings(getRun);
  return out;
}

bool SqliteStore::Load(std::string& error) {
  sqlite3_stmt* all = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT region, name, score FROM scores", -1, &all, nullptr) != SQLITE_OK) {
    error = std::string("cannot read scores: ") + sqlite3_errmsg(db);
    return false;
  }
  int rc;
  size_t rows = 0;
  while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
    auto text = [&](int col) {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(all, col));
      return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(all, col)));
    };
    // The primary key yields a (region, name) pair once, so rows can go in as they come, in any
    // order.
    index.Put(text(0), text(1), sqlite3_column_int64(all, 2));
    ++rows;
  }
  sqlite3_finalize(all);
  // The loop also ends on a read error. Starting with a partly filled index would give wrong
  // places, so that fails the load.
  if (rc != SQLITE_DONE) {
    error = std::string("cannot read scores: ") + sqlite3_errmsg(db);
    return false;
  }
  Log::Write(LogLevel::Info, "loaded " + std::to_string(rows) + " scores from " + path);
  return true;
}

// The first write opens the transaction, so a batch of reads never takes the write lock. A ranking
// sees the uploads placed before it in the same batch.
void SqliteStore::Run(std::span<const StoreOp> ops, std::span<StoreResult> results) {
  struct Undo {
    size_t op;
    std::optional<int64_t> old;
    bool changed;
  };
  std::vector<Undo> undo;
  bool inTransaction = false;
  bool failed = false;
  for (size_t i = 0; i < ops.size(); ++i) {
    const StoreOp& op = ops[i];
    StoreResult& r = results[i];
    if (op.kind == StoreOp::Kind::Upload) {
      // With a limit of 3 and three regions present, an upload to a fourth is refused while the
      // three still accept new names. Regions opened earlier in this batch count.
      if (op.regionLimit > 0 && index.Size(op.region) == 0 &&
          index.RegionCount() >= static_cast<size_t>(op.regionLimit)) {
        r.regionsFull = true;
        r.error = "too many regions";
        continue;
      }
      // After one failed BEGIN the rest of the batch's writes fail without retrying, as each retry
      // could stall the event loop for the busy timeout again.
      if (!inTransaction && !failed) {
        inTransaction = Exec("BEGIN IMMEDIATE");
        failed = !inTransaction;
        if (failed)
          Log::Write(LogLevel::Error, std::string("SQLite cannot take the write lock: ") + sqlite3_errmsg(db));
      }
      if (failed) {
        r.ok = false;
        r.error = "storage unavailable";
        continue;
      }
      sqlite3_bind_text(upsert, 1, op.region.data(), static_cast<int>(op.region.size()), SQLITE_STATIC);
      sqlite3_bind_text(upsert, 2, op.name.data(), static_cast<int>(op.name.size()), SQLITE_STATIC);
      sqlite3_bind_int64(upsert, 3, op.score);
      sqlite3_bind_int64(upsert, 4, static_cast<sqlite3_int64>(std::time(nullptr)));
      int rc = sqlite3_step(upsert);
      sqlite3_reset(upsert);
      sqlite3_clear_bindings(upsert);
      if (rc != SQLITE_DONE) {
        Log::Write(LogLevel::Error, std::string("SQLite upload failed: ") + sqlite3_errmsg(db));
        r.ok = false;
        r.error = "storage unavailable";
        continue;
      }
      std::optional<int64_t> old = index.ScoreOf(op.region, op.name);
      // The old score is read before Offer can overwrite it. Uploads that changed nothing are
      // recorded too, since a failed commit must fail their results as well.
      undo.push_back({i, old, index.Offer(op.region, op.name, op.score)});
      r.ok = true;
    } else if (op.kind == StoreOp::Kind::PutRun) {
      if (!inTransaction && !failed) {
        inTransaction = Exec("BEGIN IMMEDIATE");
        failed = !inTransaction;
      }
      r.ok = !failed && PutRun(op);
      if (!r.ok) r.error = "storage unavailable";
    } else if (op.kind == StoreOp::Kind::GetRun) {
      r.run = GetRun(op.runId);
      r.ok = true;
    } else if (op.kind == StoreOp::Kind::Ranking) {
      r.ok = true;
      r.top = index.Top(op.region, op.top);
      if (!op.name.empty()) r.own = index.EntryOf(op.region, op.name);
    } else {
      r.ok = true;
      r.regionTotal = static_cast<int64_t>(index.RegionCount());
      for (const std::string& region :
           index.Regions(static_cast<size_t>(op.regionOffset), static_cast<size_t>(op.regionCount)))
        r.regions.push_back({region, index.Top(region, op.top)});
    }
  }
  // Until this succeeds, an ok already set on a write is provisional.
  if (inTransaction && !Exec("COMMIT")) {
    Log::Write(LogLevel::Error, std::string("SQLite commit failed: ") + sqlite3_errmsg(db));
    Exec("ROLLBACK");
    for (size_t i = 0; i < ops.size(); ++i)
      if (ops[i].kind == StoreOp::Kind::PutRun) {
        results[i].ok = false;
        results[i].error = "storage unavailable";
      }
    // Careful: undo newest first, so a name uploaded twice in the batch ends at its first value.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
      const StoreOp& op = ops[it->op];
      // Say a name had 100 and the batch brought 150, then 200: undoing gives 150, then 100. A
      // name that had no score before is removed.
      if (it->changed) {
        if (it->old) index.Put(op.region, op.name, *it->old);
        else index.Remove(op.region, op.name);
      }
      results[it->op].ok = false;
      results[it->op].error = "storage unavailable";
    }
  }
}

std::string SqliteStore::Describe() const { return "SQLite file " + path; }

}  // namespace lbs
