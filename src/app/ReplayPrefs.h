// The stored values a session read, as it first read them: a replay starts the game on these
// instead of the player's store, so a run plays again the same on a machine that has none of
// it. The player's leaderboard name is never kept (it is not the run's, and a file travels).
#pragma once

#include "app/ReplayFile.h"
#include "platform/Preferences.h"

#include <set>
#include <string>

namespace lb::app {

/// Forwards everything to `inner` and notes each key's value at its first read or write.
class RecordingPreferences final : public Preferences {
public:
  explicit RecordingPreferences(Preferences& inner) : inner_(inner) {}
  int GetInt(std::string_view key, int def = 0) const override;
  float GetFloat(std::string_view key, float def = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view def = {}) const override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  void Save() override { inner_.Save(); }
  void Commit() override { inner_.Commit(); }
  std::size_t UnsavedCount() const override { return inner_.UnsavedCount(); }

  /// The values first read, in key order.
  const std::vector<ReplayPref>& firstReads() const { return firstReads_; }

private:
  /// Notes `key` as first met now; `read` is called to take its stored value when it has one.
  void Note(std::string_view key, char kind) const;

  Preferences& inner_;
  mutable std::set<std::string, std::less<>> seen_;
  mutable std::vector<ReplayPref> firstReads_;
  bool cleared_ = false;
};

/// A store holding `prefs` (tests and the replay).
void LoadReplayPrefs(const std::vector<ReplayPref>& prefs, Preferences& into);

}  // namespace lb::app
