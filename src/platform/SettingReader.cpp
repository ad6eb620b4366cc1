// The one reader of the settings table: checks a merged document once (one warning per bad
// value), then answers each key with its value or the table's default.
#include "platform/Log.h"
#include "platform/SettingTable.h"

#include <cassert>
#include <cmath>
#include <sstream>
#include <type_traits>
#include <vector>

namespace lb {

namespace {

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::vector<std::string> Levels(std::string_view key) { return Split(key, '.'); }

std::string Figure(double d) {
  if (d == std::floor(d) && std::abs(d) < 1e15) return std::to_string(static_cast<long long>(d));
  std::ostringstream out;
  out << d;
  return out.str();
}

bool OneOf(std::string_view choices, const std::string& text) {
  for (const std::string& choice : Split(choices, '|'))
    if (choice == text) return true;
  return false;
}

bool Fits(const SettingRow& row, const nlohmann::json& v) {
  switch (row.kind) {
    case SettingKind::Flag: return v.is_boolean();
    case SettingKind::Whole:
    case SettingKind::Number: return v.is_number() && v.get<double>() >= row.lo && v.get<double>() <= row.hi;
    case SettingKind::Text: return v.is_string();
    case SettingKind::Name: return v.is_string() && !v.get_ref<const std::string&>().empty();
    case SettingKind::Address: {
      if (!v.is_string()) return false;
      // A host after the scheme: "http://" or "http:///" alone names no server.
      const std::string& s = v.get_ref<const std::string&>();
      const std::size_t scheme = s.starts_with("http://") ? 7 : s.starts_with("https://") ? 8 : 0;
      return scheme && s.find_first_not_of('/', scheme) != std::string::npos;
    }
    case SettingKind::Choice: return v.is_string() && OneOf(row.choices, v.get<std::string>());
  }
  return false;
}

std::string Wanted(const SettingRow& row) {
  switch (row.kind) {
    case SettingKind::Flag: return "true or false";
    case SettingKind::Whole: return "a whole number from " + Figure(row.lo) + " to " + Figure(row.hi);
    case SettingKind::Number: return "a number from " + Figure(row.lo) + " to " + Figure(row.hi);
    case SettingKind::Text: return "text";
    case SettingKind::Name: return "text that is not empty";
    case SettingKind::Address: return "an http:// or https:// address";
    case SettingKind::Choice: {
      std::string list(row.choices);
      for (char& c : list)
        if (c == '|') c = '/';
      return "one of " + list;
    }
  }
  return "";
}

/// What a bad value of the file shows in its warning: its JSON, cut short when long.
std::string Shown(const nlohmann::json& v) {
  std::string text = v.dump();
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

/// The object that holds the key's last level, or nullptr when a level is absent or not an
/// object. Checking (a document that is not const) removes such a level with one warning.
template <class Json>
Json* Holder(Json& all, const std::vector<std::string>& levels) {
  constexpr bool check = !std::is_const_v<Json>;
  Json* node = &all;
  std::string path;
  for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
    path += (i ? "." : "") + levels[i];
    const auto it = node->find(levels[i]);
    if (it == node->end()) return nullptr;
    if (!it->is_object()) {
      if constexpr (check) {
        Log::Warning("settings: ", path, " must be an object; using the defaults under it");
        node->erase(it);
      }
      return nullptr;
    }
    node = &*it;
  }
  return node;
}

}  // namespace

const SettingRow& SettingRowOf(std::string_view key) {
  for (const SettingRow& row : SettingRows())
    if (row.key == key) return row;
  assert(!"SettingRowOf: a key the settings table does not have");
  return SettingRows().front();
}

void CheckSettings(nlohmann::json& all) {
  if (!all.is_object()) return;
  for (const SettingRow& row : SettingRows()) {
    const std::vector<std::string> levels = Levels(row.key);
    nlohmann::json* holder = Holder(all, levels);
    if (!holder) continue;
    const auto it = holder->find(levels.back());
    if (it == holder->end() || Fits(row, *it)) continue;
    const std::string keeping = row.fallback == "null" ? "ignored" : "keeping " + std::string(row.fallback);
    Log::Warning("settings: ", row.key, " = ", Shown(*it), " is not ", Wanted(row), "; ", keeping);
    holder->erase(it);
  }
}

std::optional<nlohmann::json> GivenSetting(const nlohmann::json& all, std::string_view key) {
  const SettingRow& row = SettingRowOf(key);
  if (!all.is_object()) return std::nullopt;
  const std::vector<std::string> levels = Levels(key);
  // Read only: a value CheckSettings would have removed is passed over in silence (it was
  // warned about when the document was checked).
  const nlohmann::json* node = Holder(all, levels);
  if (!node) return std::nullopt;
  const auto it = node->find(levels.back());
  if (it == node->end() || !Fits(row, *it)) return std::nullopt;
  return *it;
}

nlohmann::json Setting(const nlohmann::json& all, std::string_view key) {
  if (auto given = GivenSetting(all, key)) return *std::move(given);
  return nlohmann::json::parse(SettingRowOf(key).fallback);
}

bool SettingFlag(const nlohmann::json& all, std::string_view key) { return Setting(all, key).get<bool>(); }

double SettingNumber(const nlohmann::json& all, std::string_view key) { return Setting(all, key).get<double>(); }

std::int64_t SettingWhole(const nlohmann::json& all, std::string_view key) {
  return static_cast<std::int64_t>(SettingNumber(all, key));
}

std::string SettingText(const nlohmann::json& all, std::string_view key) {
  const nlohmann::json v = Setting(all, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

std::string SettingsMarkdown() {
  std::ostringstream out;
  out << "| Setting | Holds | Default | Read by | What it does |\n|---|---|---|---|---|\n";
  for (const SettingRow& row : SettingRows()) {
    out << "| `" << row.key << "` | " << Wanted(row) << " | ";
    if (row.fallback == "null") out << "none";
    else out << "`" << row.fallback << "`";
    out << " | " << row.readBy << " | " << row.meaning << " |\n";
  }
  return out.str();
}

}  // namespace lb
