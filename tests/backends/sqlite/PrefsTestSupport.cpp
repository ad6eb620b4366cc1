// Temporary folders, log capture and raw SQLite access for the preferences tests.
#include "PrefsTestSupport.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

namespace lb::test {

RawDb::RawDb(const std::filesystem::path& file) {
  // A failed open usually still leaves a handle, which supplies the message here and is released
  // by Close.
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db);
}

RawDb::~RawDb() { Close(); }

void RawDb::Close() {
  sqlite3_close(db);
  // Closing a null handle does nothing, so Close may be called again, as the destructor does after
  // an early close.
  db = nullptr;
}

bool RawDb::Exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
  // SQLite allocated the message, so it is printed before it is freed.
  ADD_FAILURE() << sql << ": " << (error ? error : "?");
  sqlite3_free(error);
  return false;
}

std::string RawDb::Text(const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    // The error becomes the result, so a caller's comparison fails and shows it.
    return std::string("<error: ") + sqlite3_errmsg(db) + ">";
  }
  std::string result = "<none>";
  if (sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(st, 0);
    // The text belongs to the statement, so it is copied before the finalize below.
    result = text ? reinterpret_cast<const char*>(text) : "<null>";
  }
  sqlite3_finalize(st);
  return result;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace lb::test
