// Preferences kept in memory only: never touches the disk and reports nothing unsaved. Used by
// tests; the game's own fallback is SqlitePreferences::InMemory, which counts what it could not
// save.
#pragma once

#include "backends/sqlite/PrefsTable.h"
#include "platform/Preferences.h"

namespace lb {

class MemoryPreferences final : public Preferences {
public:
  int GetInt(std::string_view key, int def = 0) const override;
  float GetFloat(std::string_view key, float def = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view def = {}) const override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  void Save() override {}
  void Commit() override {}

private:
  PrefsTable table{false};
};

}  // namespace lb
