// Preferences in an SQLite file (DATA/prefs.sqlite3): table prefs(key, kind, value) holding
// INTEGER, REAL or TEXT values. Reads come from an in-memory copy loaded at open; writes are
// gathered and committed in one transaction per frame (WAL, synchronous=NORMAL), Save() makes
// them durable. A failing disk keeps everything in memory and retries; a damaged file is moved
// aside; a file that reads but cannot be written runs on its values in memory and is opened for
// writing again at each commit that has something to write.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "backends/sqlite/PrefsDatabase.h"
#include "backends/sqlite/PrefsTable.h"
#include "platform/Preferences.h"

namespace lb {

class SqlitePreferences final : public Preferences {
public:
  /// While the file cannot be written, frame commits try to open it again at growing spacings:
  /// the next commit, then two later, four, ... up to this many commits (about a second at the
  /// game's 30 frames a second). Save() always tries at once.
  static constexpr int kMaxRetrySpacing = 32;

  struct Options {
    PrefsOpenOptions open;
    /// Asked before each attempt to open the file for writing (at the start and at the commits
    /// that follow a failed one); false keeps the store in memory for now. The game passes its
    /// hold on the data folder's lock here.
    std::function<bool()> mayWrite;
  };

  /// The store in `file`. Never throws and never returns null: a file that cannot be written
  /// gives its values in memory, and with nothing readable the store starts empty in memory;
  /// either way one log line says so and later commits try to open the file for writing
  /// (spaced as kMaxRetrySpacing says; an open costs a check of the whole file).
  static std::unique_ptr<SqlitePreferences> Open(const std::filesystem::path& file, const Options& options = {});
  /// The store in `file`, moving a damaged file aside first; null (logged) when it cannot be
  /// opened for writing.
  static std::unique_ptr<SqlitePreferences> OpenFile(const std::filesystem::path& file, const Options& options = {});
  /// A store that lives in memory only and never touches a file; every change stays unsaved.
  static std::unique_ptr<SqlitePreferences> InMemory();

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
  std::size_t UnsavedCount() const override { return PendingCount(); }

  /// Changes not yet on disk (a delete-all counts as one); zero after a successful commit.
  std::size_t PendingCount() const { return table.ChangeCount(); }
  /// True while commits keep failing (logged once when it starts and once when it ends).
  bool CommitFailing() const { return failing; }
  /// True while the file is not open for writing and the values live in memory only.
  bool InMemoryOnly() const { return !store.db; }
  /// The connection, owned by this store (null while in memory only); for tests and tools.
  sqlite3* Connection() const { return store.db.get(); }

private:
  SqlitePreferences(std::filesystem::path file, OpenedStore store, PrefsTable table, Options options);
  // Opens the file for writing again; false (quietly) while it still cannot be.
  bool Reconnect();
  // The same without a line; `setAsideDamage` moves a damaged file aside and starts a new one.
  bool OpenAgain(bool setAsideDamage);
  // True when the open store file no longer stands at its name (deleted, its folder removed,
  // or replaced by another file).
  bool StoreFileGone() const;
  // Drops the connection and makes the store again from the values in memory (after moving the
  // file aside when `setAside`), with one line saying `what` happened to it.
  void MakeAgain(const std::string& what, bool setAside);
  int WriteChanges();
  int BindAndStep(const PrefsTable::Change& change);
  void Checkpoint();

  std::filesystem::path file;  // empty: memory only for good
  OpenedStore store;
  PrefsTable table;
  Options options;
  bool failing = false;
  bool unsynced = false;  // commits since the last durable point
  // While in memory only: commits to skip before the next attempt to open the file, and the
  // current spacing of the attempts (doubling up to kMaxRetrySpacing commits).
  int retrySkip = 0;
  int retrySpacing = 0;
};

}  // namespace lb
