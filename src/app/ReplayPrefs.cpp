// First reads are taken from the store itself before the game sees the value, so a key the game
// reads with another kind than it was stored keeps its stored kind.
#include "app/ReplayPrefs.h"

namespace lb::app {

namespace {
constexpr std::string_view kNeverKept[] = {"PlayerName"};
}

void RecordingPreferences::Note(std::string_view key, char kind) const {
  if (cleared_ || seen_.count(key)) return;
  seen_.emplace(key);
  for (std::string_view k : kNeverKept)
    if (k == key) return;
  if (!inner_.HasKey(key)) return;
  ReplayPref p;
  p.key = std::string(key);
  p.kind = kind;
  if (kind == 'i') p.i = inner_.GetInt(key);
  else if (kind == 'f') p.f = inner_.GetFloat(key);
  else p.s = inner_.GetString(key);
  firstReads_.push_back(std::move(p));
}

int RecordingPreferences::GetInt(std::string_view key, int def) const {
  Note(key, 'i');
  return inner_.GetInt(key, def);
}
float RecordingPreferences::GetFloat(std::string_view key, float def) const {
  Note(key, 'f');
  return inner_.GetFloat(key, def);
}
std::string RecordingPreferences::GetString(std::string_view key, std::string_view def) const {
  Note(key, 's');
  return inner_.GetString(key, def);
}
bool RecordingPreferences::HasKey(std::string_view key) const {
  // Only whether it is there matters to the game; its kind is learnt at the first read.
  if (!inner_.HasKey(key)) Note(key, 'i');
  return inner_.HasKey(key);
}
void RecordingPreferences::SetInt(std::string_view key, int value) {
  seen_.emplace(key);
  inner_.SetInt(key, value);
}
void RecordingPreferences::SetFloat(std::string_view key, float value) {
  seen_.emplace(key);
  inner_.SetFloat(key, value);
}
void RecordingPreferences::SetString(std::string_view key, std::string_view value) {
  seen_.emplace(key);
  inner_.SetString(key, value);
}
void RecordingPreferences::DeleteKey(std::string_view key) {
  seen_.emplace(key);
  inner_.DeleteKey(key);
}
void RecordingPreferences::DeleteAll() {
  cleared_ = true;
  inner_.DeleteAll();
}

void LoadReplayPrefs(const std::vector<ReplayPref>& prefs, Preferences& into) {
  for (const ReplayPref& p : prefs) {
    if (p.kind == 'i') into.SetInt(p.key, p.i);
    else if (p.kind == 'f') into.SetFloat(p.key, p.f);
    else into.SetString(p.key, p.s);
  }
}

}  // namespace lb::app
