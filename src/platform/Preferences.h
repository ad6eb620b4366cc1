// The persistent key/value preferences store: integers, floats and strings by key. Reads come
// from memory; a write is visible at once and reaches the disk at the end of its frame
// (Commit) or at once with Save().
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lb {

class Preferences {
public:
  virtual ~Preferences() = default;
  /// Value stored under `key` as an int; `def` when absent or stored as another kind.
  virtual int GetInt(std::string_view key, int def = 0) const = 0;
  /// Value stored under `key` as a float; `def` when absent or stored as another kind.
  virtual float GetFloat(std::string_view key, float def = 0.0f) const = 0;
  /// Value stored under `key` as a string; `def` when absent or stored as another kind.
  virtual std::string GetString(std::string_view key, std::string_view def = {}) const = 0;
  /// Writes replace the key's value and kind; visible at once, on disk after Commit or Save.
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  /// True when the key holds a value of any kind.
  virtual bool HasKey(std::string_view key) const = 0;
  /// Removes the key; nothing happens when it is absent.
  virtual void DeleteKey(std::string_view key) = 0;
  /// Removes every key.
  virtual void DeleteAll() = 0;
  /// Commits pending writes at once with a full sync.
  virtual void Save() = 0;
  /// Commits pending writes (called by the engine at the end of each frame). Cheap when none.
  virtual void Commit() = 0;
  /// Changes that are not on disk (after Save(): those that could not be written). A store
  /// that keeps nothing by design, such as one for tests, reports none.
  virtual std::size_t UnsavedCount() const { return 0; }
};


}  // namespace lb
