// Building the game's world and mixer.
#include "app/GameWorld.h"

#include "backends/bullet/BulletPhysicsWorld.h"
#include "platform/Log.h"
#include "platform/PhysicsComponents.h"

#include <cstdlib>
#include <optional>
#include <system_error>

#ifndef LB_ASSET_DIR
#define LB_ASSET_DIR "assets"
#endif
#ifndef LB_GENERATED_ASSET_DIR
#define LB_GENERATED_ASSET_DIR "assets"
#endif
// Where an installed game keeps its assets, relative to the folder of the program itself.
#ifndef LB_INSTALLED_ASSET_DIR
#define LB_INSTALLED_ASSET_DIR "../share/lanebeat/assets"
#endif

namespace lb::app {

std::optional<std::filesystem::path> InstalledAssetDir(const std::filesystem::path& program) {
  std::error_code error;
  // The program's own file name is dropped first, then the `..` is folded away as text:
  // /opt/game/bin/lanebeat gives /opt/game/share/lanebeat/assets.
  std::filesystem::path dir = (program.parent_path() / LB_INSTALLED_ASSET_DIR).lexically_normal();
  // The game scene stands for the whole install. With the error code passed in, a missing or
  // unreadable path doesn't throw but counts as not installed.
  if (!std::filesystem::is_regular_file(dir / "scenes" / "GameScene.json", error)) return std::nullopt;
  return dir;
}

std::vector<std::filesystem::path> GameAssetRoots() {
  std::vector<std::filesystem::path> roots;
  // An empty variable counts as unset. This root comes first and adds to the ones below rather
  // than replacing them.
  if (const char* env = std::getenv("LANEBEAT_ASSETS"); env && *env) roots.emplace_back(env);
  // An installed game uses its own copy only: the build tree it came from may be gone, or newer.
  std::error_code error;
  // The link names the running binary whatever the working directory is; if it can't be read, the
  // build's folders are used.
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (auto installed = error ? std::nullopt : InstalledAssetDir(program)) {
    roots.push_back(*installed);
    return roots;
  }
  roots.emplace_back(LB_GENERATED_ASSET_DIR);
  roots.emplace_back(LB_ASSET_DIR);
  return roots;
}

std::unique_ptr<Mixer> MakeGameMixer(std::size_t keepDecodedBytes) {
  MixerConfig config;
  config.keepDecodedBytes = keepDecodedBytes;
  for (const std::filesystem::path& root : GameAssetRoots()) config.resourceRoots.push_back(root / "resources");
  return std::make_unique<Mixer>(config);
}

std::unique_ptr<World> MakeGameWorld(std::vector<std::filesystem::path> assetRoots, uint64_t seed, Audio& audio) {
  WorldConfig config;
  // Logged before the move below, which gives the list away.
  for (const std::filesystem::path& root : assetRoots) Log::Debug("assets from ", root.string());
  config.assetRoots = std::move(assetRoots);
  config.seed = seed;
  auto world = std::make_unique<World>(config);
  // Gravity is set on the backend itself, so the Bullet world has to be installed first.
  world->physics().SetBackend(CreateBulletPhysicsWorld());
  world->physics().backend().SetGravity({0.0f, -9.81f, 0.0f});
  world->SetAudio(&audio);
  return world;
}

}  // namespace lb::app
