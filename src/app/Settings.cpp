// Reading and merging the settings files.
#include "app/Settings.h"

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/SettingTable.h"

namespace lb::app {

namespace {

/// Merges the file into `into`; false when it is absent. A bad file (unreadable, not an object,
/// too large or too deep) logs, merges nothing and sets `bad`.
bool MergeFile(const std::filesystem::path& path, nlohmann::json& into, bool mustExist, bool* bad = nullptr) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (mustExist) Log::Error("settings: cannot read ", path.string());
    if (mustExist && bad) *bad = true;
    return false;
  }
  JsonResult r = ReadJsonFile(path, SettingsJsonLimits());
  // A --config the game cannot use ends the game, so its line does not say "ignored".
  if (bad && (!r || !r.value->is_object())) {
    Log::Error("settings: ", path.string(), " ", r ? std::string("is not a JSON object") : r.error);
    *bad = true;
    return true;
  }
  MergeSettingsJson(into, std::move(r), path.string());
  return true;
}

void ReadHttpLimits(const nlohmann::json& j, HttpLimits& h) {
  h.connectTimeout = SettingNumber(j, "http.connectTimeout");
  h.textTimeout = SettingNumber(j, "http.timeout");
  h.downloadTimeout = SettingNumber(j, "http.downloadTimeout");
  h.lowSpeedLimit = long(SettingWhole(j, "http.lowSpeedLimit"));
  h.lowSpeedTime = long(SettingWhole(j, "http.lowSpeedTime"));
  h.maxRedirects = int(SettingWhole(j, "http.maxRedirects"));
  h.maxTextBytes = std::size_t(SettingWhole(j, "http.maxTextBytes"));
  h.maxDownloadBytes = std::size_t(SettingWhole(j, "http.maxDownloadBytes"));
}

}  // namespace

JsonLimits SettingsJsonLimits() {
  JsonLimits limits;
  limits.maxBytes = std::size_t(1) << 20;
  limits.maxDepth = kMaxSettingsDepth;
  return limits;
}

bool MergeSettingsJson(nlohmann::json& into, JsonResult parsed, std::string_view source) {
  if (!parsed) {
    Log::Error("settings: ", source, " ", parsed.error, "; ignored");
    return false;
  }
  if (!parsed.value->is_object()) {
    Log::Error("settings: ", source, " is not a JSON object; ignored");
    return false;
  }
  // Recursive, but the parse limit bounds its depth.
  into.merge_patch(*parsed.value);
  return true;
}

bool MergeSettingsText(nlohmann::json& into, std::string_view text, std::string_view source) {
  return MergeSettingsJson(into, ParseJson(text, SettingsJsonLimits()), source);
}

void ReadSettingsKeys(Settings& s) {
  // The table's ranges keep each value to what SDL and libcurl take.
  CheckSettings(s.all);
  s.windowWidth = int(SettingWhole(s.all, "window.width"));
  s.windowHeight = int(SettingWhole(s.all, "window.height"));
  s.fullscreen = SettingFlag(s.all, "window.fullscreen");
  s.pauseInBackground = SettingFlag(s.all, "window.pauseInBackground");
  s.renderScale = SettingNumber(s.all, "window.renderScale");
  ReadHttpLimits(s.all, s.http);
  if (s.windowWidth < 90 || s.windowHeight < 160) {
    const nlohmann::json defaults;
    const int width = int(SettingWhole(defaults, "window.width"));
    const int height = int(SettingWhole(defaults, "window.height"));
    Log::Warning("settings: window size ", s.windowWidth, "x", s.windowHeight, " is too small; using ", width, "x",
                 height);
    s.windowWidth = width;
    s.windowHeight = height;
  }
}

Settings LoadSettings(const std::vector<std::filesystem::path>& assetRoots, const std::filesystem::path& dataDir,
                      const std::filesystem::path& configFile) {
  Settings s;
  for (const auto& root : assetRoots)
    if (MergeFile(root / "settings.json", s.all, false)) break;
  if (!dataDir.empty()) MergeFile(dataDir / "settings.json", s.all, false);
  if (!configFile.empty()) MergeFile(configFile, s.all, true, &s.configFailed);
  ReadSettingsKeys(s);
  return s;
}

}  // namespace lb::app
