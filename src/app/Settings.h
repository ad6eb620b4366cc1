// The game's settings: assets/settings.json holds the defaults; DATA/settings.json and then
// --config FILE override them key by key. A file that cannot be read or parsed is one log line
// and changes nothing; for --config FILE the game then exits (configFailed).
#pragma once

#include "platform/Http.h"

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
  /// Bounds on every HTTP request (`http.*`).
  HttpLimits http;
  /// --config FILE was named but could not be read or parsed.
  bool configFailed = false;
};

/// Merges assets/settings.json (the first of `assetRoots` that has one), `dataDir`/settings.json
/// (when `dataDir` is not empty) and `configFile` (when not empty), in that order.
Settings LoadSettings(const std::vector<std::filesystem::path>& assetRoots, const std::filesystem::path& dataDir,
                      const std::filesystem::path& configFile);

}  // namespace lb::app
