// Opening the preferences database file: checks, WAL set-up, schema, loading the rows, the
// prepared statements of a commit, and moving a damaged file aside. Used by SqlitePreferences.
// Reading the rows without writing (a read-only or locked file, a store image in memory) lives
// here too, so that tools and fuzzers go through the same code as the game.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include <sqlite3.h>

#include "backends/sqlite/PrefsTable.h"

namespace lb {

struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using DbHandle = std::unique_ptr<sqlite3, DbClose>;
using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

/// The statements one commit runs; all belong to the connection they were prepared on.
struct CommitStatements {
  Statement begin, commit, rollback, upsert, erase, clear, checkpoint;
};

/// Why a store could not be opened. `damaged` means the file itself is bad (not a database,
/// corrupt, unreadable, not our schema) and should be moved aside; otherwise the file may be
/// fine (busy, disk full, read-only) and must be left alone.
struct OpenFailure {
  std::string what;
  bool damaged = false;
  bool loaded = false;  // every row was read before the failure: the table holds them all
};

/// An open, checked store: the connection, its commit statements and the rows it holds.
struct OpenedStore {
  DbHandle db;
  CommitStatements statements;
};

/// How a store file is opened. The defaults are the game's.
struct PrefsOpenOptions {
  /// The SQLite VFS by name; empty for SQLite's default. Tests inject disk faults through one.
  std::string vfs;
  /// How long opening waits for a lock held by another connection.
  int busyTimeoutMs = 1000;
};

/// Opens `file` (creating it and its folder when absent), runs quick_check, switches to WAL with
/// synchronous=NORMAL and loads every row into `table`. On failure fills `failure`, returns false;
/// rows loaded before a failure stay in `table` (a file that reads but cannot be written).
bool OpenPrefsDatabase(const std::filesystem::path& file, OpenedStore& out, PrefsTable& table, OpenFailure& failure,
                       const PrefsOpenOptions& options = {});

/// Loads every row of `file` into `table` without writing anything and without creating the
/// file: read-only first, then immutable (no locks and no companion files) for a file that is
/// locked by another process or lies in a folder where SQLite cannot make its -shm. A file
/// opened immutable is read as its main file stands. False (with `failure`) when nothing reads.
bool ReadPrefsFile(const std::filesystem::path& file, PrefsTable& table, OpenFailure& failure,
                   const PrefsOpenOptions& options = {});

/// Loads every row of a store image (the bytes of a whole database file) into `table`, with the
/// same checks as a file; nothing is written. For tools and the fuzzer of stored values.
bool ReadPrefsImage(std::span<const unsigned char> bytes, PrefsTable& table, OpenFailure& failure);

/// Renames `file` and its -wal, -shm and -journal companions to `file`.broken-<n>; returns the
/// new name of the main file, or an empty path (and logs) when the move failed.
std::filesystem::path MoveDamagedStoreAside(const std::filesystem::path& file);

/// How a failure reads when a statement ran past the bound every statement on a store has (an
/// endless trigger or view in a file made elsewhere): SQLite then answers SQLITE_INTERRUPT.
inline constexpr const char* kPastItsBound = "a statement of the store's own schema ran past its bound";

/// Runs one statement to completion and resets it; returns SQLITE_OK or the error code.
int StepToDone(sqlite3_stmt* st);

}  // namespace lb
