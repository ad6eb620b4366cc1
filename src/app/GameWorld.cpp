// Building the game's world and mixer.
#include "app/GameWorld.h"

#include "backends/bullet/BulletPhysicsWorld.h"
#include "platform/PhysicsComponents.h"

#include <cstdlib>

#ifndef LB_ASSET_DIR
#define LB_ASSET_DIR "assets"
#endif
#ifndef LB_GENERATED_ASSET_DIR
#define LB_GENERATED_ASSET_DIR "assets"
#endif

namespace lb::app {

std::vector<std::filesystem::path> GameAssetRoots() {
  std::vector<std::filesystem::path> roots;
  if (const char* env = std::getenv("LANEBEAT_ASSETS"); env && *env) roots.emplace_back(env);
  roots.emplace_back(LB_GENERATED_ASSET_DIR);
  roots.emplace_back(LB_ASSET_DIR);
  return roots;
}

std::unique_ptr<Mixer> MakeGameMixer() {
  MixerConfig config;
  config.resourceRoots = {std::filesystem::path(LB_GENERATED_ASSET_DIR) / "resources",
                          std::filesystem::path(LB_ASSET_DIR) / "resources"};
  return std::make_unique<Mixer>(config);
}

std::unique_ptr<World> MakeGameWorld(std::vector<std::filesystem::path> assetRoots, uint64_t seed, Audio& audio) {
  WorldConfig config;
  config.assetRoots = std::move(assetRoots);
  config.seed = seed;
  auto world = std::make_unique<World>(config);
  world->physics().SetBackend(CreateBulletPhysicsWorld());
  world->physics().backend().SetGravity({0.0f, -9.81f, 0.0f});
  world->SetAudio(&audio);
  return world;
}

}  // namespace lb::app
