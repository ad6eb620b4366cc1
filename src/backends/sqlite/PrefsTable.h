// The in-memory copy of the preferences: typed values by key, read without allocating, and the
// list of keys changed since the last commit. Both preference stores keep their values here.
// Single-threaded: the game reads and writes preferences from the main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lb {

enum class PrefKind : std::uint8_t { Int, Float, String, Unreadable };

/// One stored value. Loaded integers and floats keep their full SQLite width so that a value
/// out of the API's range reads as the default instead of being truncated. An unreadable row
/// keeps a short description of what it held in `s`, for the log.
struct PrefValue {
  PrefKind kind = PrefKind::Unreadable;
  std::int64_t i = 0;
  double f = 0.0;
  std::string s;
};

/// Hashes std::string and std::string_view alike so lookups by view allocate nothing.
struct PrefKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

/// `text` cut to 64 bytes with control bytes replaced, for log lines about stored keys.
std::string Printable(std::string_view text);

class PrefsTable {
public:
  struct Entry {
    PrefValue value;
    bool present = false;           // false: deleted, kept until the deletion is committed
    bool dirty = false;             // listed in changes
    mutable bool reported = false;  // a read that could not use the value was logged
  };
  using Map = std::unordered_map<std::string, Entry, PrefKeyHash, std::equal_to<>>;
  using Change = Map::value_type*;

  /// A table that does not track changes drops deleted keys at once (the memory-only store).
  explicit PrefsTable(bool trackChanges) : tracking(trackChanges) {}

  int GetInt(std::string_view key, int def) const;
  float GetFloat(std::string_view key, float def) const;
  std::string GetString(std::string_view key, std::string_view def) const;
  bool Has(std::string_view key) const;
  /// Keys holding a value.
  std::size_t Size() const;

  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void Delete(std::string_view key);
  void Clear();
  /// Adds a value read from disk; not a change.
  void Load(std::string key, PrefValue value);

  bool HasChanges() const { return clearAll || !changes.empty(); }
  /// True when every stored key must go before the changes are written.
  bool ClearsAll() const { return clearAll; }
  /// Entries changed since the last commit, last write per key; `present` false means delete.
  const std::vector<Change>& Changes() const { return changes; }
  std::size_t ChangeCount() const { return changes.size() + (clearAll ? 1 : 0); }
  /// The changes reached the disk: forget them and drop the deleted entries.
  void MarkCommitted();
  /// Lists every key holding a value as changed: a store made again from memory writes them all.
  void MarkAllChanged();

private:
  const Entry* Find(std::string_view key) const;
  // Logs, once per key, that a read gave its default because the value did not fit.
  void ReportUnusable(std::string_view key, const Entry& e, const char* asked) const;
  // The entry for a write of `kind`, created when absent and listed as a change.
  PrefValue& Write(std::string_view key, PrefKind kind);
  void MarkChanged(Map::value_type& item);

  Map map;
  std::vector<Change> changes;
  bool clearAll = false;
  bool tracking;
};

}  // namespace lb
