// Reading and merging the settings files.
#include "app/Settings.h"

#include "platform/Json.h"
#include "platform/Log.h"

#include <cstdint>
#include <limits>
#include <type_traits>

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

/// A window size from the settings, read without wrapping: a number outside `lo`..`hi` (or
/// not a number) keeps the default with a log line.
void ReadSize(const nlohmann::json& j, const char* key, int lo, int hi, int& out) {
  const auto s = j.find("window");
  if (s == j.end() || !s->is_object()) return;
  const auto v = s->find(key);
  if (v == s->end()) return;
  if (!v->is_number()) {
    Log::Warning("settings: window.", key, " has the wrong type; keeping ", out);
    return;
  }
  const double d = v->get<double>();
  if (!(d >= lo && d <= hi)) {
    Log::Warning("settings: window.", key, " is out of range (", v->dump(), " is not a size from ", lo, " to ", hi,
                 "); keeping ", out);
    return;
  }
  out = int(d);
}

/// window.renderScale: a number from 0.25 to 1; anything else keeps the default with a log line.
void ReadRenderScale(const nlohmann::json& j, double& out) {
  const auto s = j.find("window");
  if (s == j.end() || !s->is_object()) return;
  const auto v = s->find("renderScale");
  if (v == s->end()) return;
  if (!v->is_number() || !(v->get<double>() >= 0.25 && v->get<double>() <= 1.0)) {
    Log::Warning("settings: window.renderScale ", v->dump(), " is not a number from 0.25 to 1; keeping ", out);
    return;
  }
  out = v->get<double>();
}

template <class T>
void Read(const nlohmann::json& j, const char* section, const char* key, T& out) {
  const auto s = j.find(section);
  if (s == j.end() || !s->is_object()) return;
  const auto v = s->find(key);
  if (v == s->end()) return;
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    // A number outside T's range would not convert safely.
    const bool fits = v->is_number_integer()
                          ? (v->is_number_unsigned()
                                 ? v->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<T>::max())
                                 : v->get<std::int64_t>() >= std::int64_t(std::numeric_limits<T>::min()) &&
                                       v->get<std::int64_t>() <= std::int64_t(std::numeric_limits<T>::max()))
                          : !v->is_number_float() || (v->get<double>() >= double(std::numeric_limits<T>::min()) &&
                                                      v->get<double>() <= double(std::numeric_limits<T>::max()));
    if (!fits) {
      Log::Warning("settings: ", section, ".", key, " is out of range; keeping ", out);
      return;
    }
  }
  try {
    out = v->get<T>();
  } catch (const nlohmann::json::exception&) {
    Log::Warning("settings: ", section, ".", key, " has the wrong type; keeping ", out);
  }
}

/// A bound from `http.KEY`: a number from `lo` to `hi`, else the default stays with a log line.
template <class T>
void ReadBound(const nlohmann::json& j, const char* key, double lo, double hi, T& out) {
  const auto s = j.find("http");
  if (s == j.end() || !s->is_object()) return;
  const auto v = s->find(key);
  if (v == s->end()) return;
  const double d = v->is_number() ? v->get<double>() : -1.0;
  if (!(d >= lo && d <= hi)) {
    Log::Warning("settings: http.", key, " = ", v->dump(), " is not a number from ", lo, " to ", hi, "; keeping ", out);
    return;
  }
  out = T(d);
}

void ReadHttpLimits(const nlohmann::json& j, HttpLimits& h) {
  constexpr double kDay = 86400.0;
  ReadBound(j, "connectTimeout", 0.001, kDay, h.connectTimeout);
  ReadBound(j, "timeout", 0.001, kDay, h.textTimeout);
  ReadBound(j, "downloadTimeout", 0.001, kDay, h.downloadTimeout);
  ReadBound(j, "lowSpeedLimit", 0, 1e9, h.lowSpeedLimit);
  ReadBound(j, "lowSpeedTime", 0, kDay, h.lowSpeedTime);
  ReadBound(j, "maxRedirects", 0, 20, h.maxRedirects);
  ReadBound(j, "maxTextBytes", 1, 1e9, h.maxTextBytes);
  ReadBound(j, "maxDownloadBytes", 1, 1e10, h.maxDownloadBytes);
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
  // Past this no display is; the window is clamped further to the display when it opens.
  constexpr int kMaxWindowSide = 16384;
  ReadSize(s.all, "width", 1, kMaxWindowSide, s.windowWidth);
  ReadSize(s.all, "height", 1, kMaxWindowSide, s.windowHeight);
  Read(s.all, "window", "fullscreen", s.fullscreen);
  Read(s.all, "window", "pauseInBackground", s.pauseInBackground);
  ReadRenderScale(s.all, s.renderScale);
  ReadHttpLimits(s.all, s.http);
  if (s.windowWidth < 90 || s.windowHeight < 160) {
    Log::Warning("settings: window size ", s.windowWidth, "x", s.windowHeight, " is too small; using 540x960");
    s.windowWidth = 540;
    s.windowHeight = 960;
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
