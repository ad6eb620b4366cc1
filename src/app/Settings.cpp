// Reading and merging the settings files.
#include "app/Settings.h"

#include "platform/Log.h"

#include <fstream>

namespace lb::app {

namespace {

/// Merges the file into `into`; false when it is absent. A bad file logs and merges nothing.
bool MergeFile(const std::filesystem::path& path, nlohmann::json& into, bool mustExist) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (mustExist) Log::Error("settings: cannot read ", path.string());
    return false;
  }
  std::ifstream in(path);
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::Error("settings: ", path.string(), " is not a JSON object; ignored");
    return true;
  }
  into.merge_patch(j);
  return true;
}

template <class T> void Read(const nlohmann::json& j, const char* section, const char* key, T& out) {
  const auto s = j.find(section);
  if (s == j.end() || !s->is_object()) return;
  const auto v = s->find(key);
  if (v == s->end()) return;
  try {
    out = v->get<T>();
  } catch (const nlohmann::json::exception&) {
    Log::Warning("settings: ", section, ".", key, " has the wrong type; keeping ", out);
  }
}

}  // namespace

Settings LoadSettings(const std::vector<std::filesystem::path>& assetRoots, const std::filesystem::path& dataDir,
                      const std::filesystem::path& configFile) {
  Settings s;
  for (const auto& root : assetRoots)
    if (MergeFile(root / "settings.json", s.all, false)) break;
  if (!dataDir.empty()) MergeFile(dataDir / "settings.json", s.all, false);
  if (!configFile.empty()) MergeFile(configFile, s.all, true);
  Read(s.all, "window", "width", s.windowWidth);
  Read(s.all, "window", "height", s.windowHeight);
  Read(s.all, "window", "fullscreen", s.fullscreen);
  Read(s.all, "window", "pauseInBackground", s.pauseInBackground);
  if (s.windowWidth < 90 || s.windowHeight < 160) {
    Log::Warning("settings: window size ", s.windowWidth, "x", s.windowHeight, " is too small; using 540x960");
    s.windowWidth = 540;
    s.windowHeight = 960;
  }
  return s;
}

}  // namespace lb::app
