// Preferences in an SQLite file (DATA/prefs.sqlite3): table prefs(key, kind, value) holding
// INTEGER, REAL or TEXT values. Reads come from an in-memory copy loaded at open; writes are
// gathered and committed in one transaction per frame (WAL, synchronous=NORMAL), Save() makes
// them durable. A failing disk keeps everything in memory and retries; a damaged file is moved
// aside; when no file can be used at all, Open() hands back memory-only preferences.
#pragma once

#include <filesystem>
#include <memory>

#include "backends/sqlite/PrefsDatabase.h"
#include "backends/sqlite/PrefsTable.h"
#include "platform/Preferences.h"

namespace lb {

class SqlitePreferences final : public Preferences {
public:
  /// The store in `file`, or MemoryPreferences (with a log line) when no file can be used.
  /// Never throws and never returns null.
  static std::unique_ptr<Preferences> Open(const std::filesystem::path& file);
  /// The store in `file`, moving a damaged file aside first; null (logged) when none can be used.
  static std::unique_ptr<SqlitePreferences> OpenFile(const std::filesystem::path& file);

  /// Commits what is still pending and makes it durable.
  ~SqlitePreferences() override;

  int GetInt(std::string_view key, int def = 0) const override;
  float GetFloat(std::string_view key, float def = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view def = {}) const override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  void Save() override;
  void Commit() override;

  /// Changes not yet on disk (a delete-all counts as one); zero after a successful commit.
  std::size_t PendingCount() const { return table.ChangeCount(); }
  /// True while commits keep failing (logged once when it starts and once when it ends).
  bool CommitFailing() const { return failing; }
  /// The connection, owned by this store; for tests and tools that inspect the file.
  sqlite3* Connection() const { return store.db.get(); }

private:
  SqlitePreferences(std::filesystem::path file, OpenedStore store, PrefsTable table);
  int WriteChanges();
  int BindAndStep(const PrefsTable::Change& change);
  void Checkpoint();

  std::filesystem::path file;
  OpenedStore store;
  PrefsTable table;
  bool failing = false;
  bool unsynced = false;  // commits since the last durable point
};

}  // namespace lb
