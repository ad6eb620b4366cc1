// The game's settings: assets/settings.json holds the defaults; DATA/settings.json and then
// --config FILE override them key by key. A file that cannot be read or parsed is one log line
// and changes nothing; so does one larger than 1 MiB or nested deeper than 64 levels. For
// --config FILE the game then exits (configFailed).
#pragma once

#include "platform/Http.h"
#include "platform/Json.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <vector>

namespace lb::app {

struct Settings {
  nlohmann::json all = nlohmann::json::object();  ///< every merged key, for later features
  int windowWidth = 540;
  int windowHeight = 960;
  bool fullscreen = false;
  /// The engine pauses while the window is in the background.
  bool pauseInBackground = true;
  /// The share of the window's width and height the 3D scene renders at (0.25 to 1), for
  /// large windows on slow graphics; the interface stays at full resolution.
  double renderScale = 1.0;
  /// Bounds on every HTTP request (`http.*`).
  HttpLimits http;
  /// --config FILE was named but could not be read or parsed.
  bool configFailed = false;
};

/// Arrays and objects nested deeper than this make a settings file unreadable.
inline constexpr int kMaxSettingsDepth = 64;
/// The caps every settings text is read under (1 MiB, kMaxSettingsDepth levels).
JsonLimits SettingsJsonLimits();

/// Merges a parsed settings document into `into`, key by key. A failed parse or a document
/// that is not an object logs one error line naming `source` and merges nothing (false).
bool MergeSettingsJson(nlohmann::json& into, JsonResult parsed, std::string_view source);
/// Parses `text` under SettingsJsonLimits() and merges it as above. Never throws.
bool MergeSettingsText(nlohmann::json& into, std::string_view text, std::string_view source);
/// Checks `s.all` against the settings table (one warning per bad value, which keeps its default)
/// and fills the typed settings from it.
void ReadSettingsKeys(Settings& s);

/// Merges assets/settings.json (the first of `assetRoots` that has one), `dataDir`/settings.json
/// (when `dataDir` is not empty) and `configFile` (when not empty), in that order.
Settings LoadSettings(const std::vector<std::filesystem::path>& assetRoots, const std::filesystem::path& dataDir,
                      const std::filesystem::path& configFile);

}  // namespace lb::app
