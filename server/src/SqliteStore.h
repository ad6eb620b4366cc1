// The default backend: one SQLite file in WAL mode, written through prepared statements, with
// the ranking order held in memory (RankIndex) and updated with every committed upload. One
// server process owns the file (it is locked); several processes share a Redis instead.
#pragma once

#include <memory>
#include <string>

#include "RankIndex.h"
#include "Store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lbs {

class SqliteStore : public Store {
public:
  /// Opens (creating) the file and loads the index. Null with `error` set on failure.
  static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string& error);
  ~SqliteStore() override;

  void Run(std::span<const StoreOp> ops, std::span<StoreResult> results) override;
  std::string Describe() const override;

private:
  SqliteStore() = default;
  bool Prepare(std::string& error);
  bool Load(std::string& error);
  bool Exec(const char* sql);
  bool PutRun(const StoreOp& op);
  std::optional<std::string> GetRun(const std::string& id);

  std::string path;
  int lockFd = -1;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* putRun = nullptr;
  sqlite3_stmt* getRun = nullptr;
  RankIndex index;
};

}  // namespace lbs
