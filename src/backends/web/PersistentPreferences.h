// The preferences as the browser build keeps them: SQLite's file lives in the page's memory,
// on a folder mounted from IndexedDB, and reaches IndexedDB only when that folder is synced.
// This store passes everything to SQLite's and, after each commit that wrote changes (the end
// of the frame, or Save), syncs the folder, so a closed tab loses nothing that was committed.
#pragma once

#include "backends/web/WebPage.h"
#include "platform/Preferences.h"

namespace lb {

class PersistentPreferences final : public Preferences {
public:
  explicit PersistentPreferences(Preferences& inner) : inner_(inner) {}
  int GetInt(std::string_view key, int def = 0) const override { return inner_.GetInt(key, def); }
  float GetFloat(std::string_view key, float def = 0.0f) const override { return inner_.GetFloat(key, def); }
  std::string GetString(std::string_view key, std::string_view def = {}) const override {
    return inner_.GetString(key, def);
  }
  void SetInt(std::string_view key, int value) override {
    Changed();
    inner_.SetInt(key, value);
  }
  void SetFloat(std::string_view key, float value) override {
    Changed();
    inner_.SetFloat(key, value);
  }
  void SetString(std::string_view key, std::string_view value) override {
    Changed();
    inner_.SetString(key, value);
  }
  bool HasKey(std::string_view key) const override { return inner_.HasKey(key); }
  void DeleteKey(std::string_view key) override {
    Changed();
    inner_.DeleteKey(key);
  }
  void DeleteAll() override {
    Changed();
    inner_.DeleteAll();
  }
  void Save() override {
    inner_.Save();
    SyncWhenWritten();
  }
  void Commit() override {
    inner_.Commit();
    SyncWhenWritten();
  }
  std::size_t UnsavedCount() const override { return inner_.UnsavedCount(); }

  /// Syncs asked for since the store opened; for the page's own checks.
  long syncs() const { return syncs_; }

private:
  void Changed() { changed_ = true; }
  // A commit that failed leaves its changes pending; the sync waits for the commit that works.
  void SyncWhenWritten() {
    if (!changed_ || inner_.UnsavedCount() > 0) return;
    changed_ = false;
    ++syncs_;
    web::SyncPersistentFolder();
  }

  Preferences& inner_;
  bool changed_ = false;
  long syncs_ = 0;
};

}  // namespace lb
