// The preferences service before a real store is set: every read gives its default and writes
// are dropped. Tests and the app always set a real store; a test may derive from it to watch a call.
#pragma once

#include "platform/Preferences.h"

namespace lb {

class NullPreferences : public Preferences {
public:
  int GetInt(std::string_view, int def) const override { return def; }
  float GetFloat(std::string_view, float def) const override { return def; }
  std::string GetString(std::string_view, std::string_view def) const override { return std::string(def); }
  void SetInt(std::string_view, int) override {}
  void SetFloat(std::string_view, float) override {}
  void SetString(std::string_view, std::string_view) override {}
  bool HasKey(std::string_view) const override { return false; }
  void DeleteKey(std::string_view) override {}
  void DeleteAll() override {}
  void Save() override {}
  void Commit() override {}
};

}  // namespace lb
