// Helpers shared by the preferences tests: a temporary folder, a log capture, and direct
// SQLite access to inspect a store file as any other client would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "platform/Log.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace lb::test {

/// A plain SQLite connection to a file (no WAL set-up of its own), closed on destruction.
class RawDb {
public:
  explicit RawDb(const std::filesystem::path& file);
  ~RawDb();
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  /// Runs SQL; false and a test failure on error.
  bool Exec(const std::string& sql);
  /// First column of the first row as text ("<none>" when no row, "<null>" for NULL).
  std::string Text(const std::string& sql);
  sqlite3* Get() const { return db; }
  /// Closes the connection early (the destructor then does nothing).
  void Close();

private:
  sqlite3* db = nullptr;
};

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace lb::test
