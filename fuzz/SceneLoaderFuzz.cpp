// Fuzzes the scene and template loader with the game's components: the input is a scene file,
// then templates cut at NUL bytes, each a first line with its name and then its JSON. The
// scene loads through the files as the game loads its first scene (with the game's check of
// what a run needs), and a loaded scene runs a few frames (none with LB_FUZZ_LOAD_ONLY set, to
// look at the loader alone).
#include "FuzzSupport.h"

#include "backends/headless/MemoryPreferences.h"
#include "app/AllComponents.h"
#include "game/GameEvents.h"
#include "game/GameScene.h"
#include "platform/World.h"

namespace {

bool UsableName(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static lbfuzz::QuietLog quiet;
  static const bool registered = [] {
    lb::app::RegisterAllComponents();
    return true;
  }();
  (void)registered;
  namespace fs = std::filesystem;
  static const fs::path root = [] {
    // The game's layer names, so that the seeds' layers mean what they mean in the game.
    const fs::path made = lbfuzz::Scratch() / "assets";
    fs::create_directories(made);
    fs::copy_file(fs::path(LB_ASSET_DIR) / "project.json", made / "project.json");
    return made;
  }();
  std::error_code ec;
  fs::remove_all(root / "scenes", ec);
  fs::remove_all(root / "templates", ec);
  fs::create_directories(root / "scenes");
  fs::create_directories(root / "templates");

  const auto parts = lbfuzz::SplitParts(data, size, 9);
  lbfuzz::WriteFile(root / "scenes" / "Fuzz.json", parts[0]);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::size_t eol = parts[i].find('\n');
    if (eol == std::string_view::npos) continue;
    const std::string_view name = parts[i].substr(0, eol);
    if (UsableName(name))
      lbfuzz::WriteFile(root / "templates" / (std::string(name) + ".json"), parts[i].substr(eol + 1));
  }

  lb::MemoryPreferences prefs;
  lb::WorldConfig config;
  config.assetRoots = {root};
  lb::World world(config);
  world.SetPreferences(&prefs);
  world.SetSceneCheck("Fuzz", Marvolt::CheckGameScene);
  static const bool loadOnly = std::getenv("LB_FUZZ_LOAD_ONLY") != nullptr;
  if (world.LoadSceneNow("Fuzz") && !loadOnly) {
    lb::InputState input;
    for (int frame = 0; frame < 3; ++frame) world.RunFrame(input, 1.0 / 30.0);
  }
  return 0;
}
