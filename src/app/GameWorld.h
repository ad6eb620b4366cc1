// The game's world as the game program builds it: the asset folders, our mixer on the built-in
// resources, Bullet physics with gravity. The program, the benchmarks and tests start from it.
#pragma once

#include "backends/mixer/Mixer.h"
#include "platform/World.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace lb::app {

/// Folders searched for scenes and templates: $LANEBEAT_ASSETS (when set), the build's generated
/// assets, then the source assets.
std::vector<std::filesystem::path> GameAssetRoots();
/// The game's mixer, loading built-in resources from the generated and the source assets.
std::unique_ptr<Mixer> MakeGameMixer();
/// A world searching `assetRoots`, seeded with `seed`, with Bullet physics under gravity and
/// `audio` as its audio service (not owned; it must outlive the world).
std::unique_ptr<World> MakeGameWorld(std::vector<std::filesystem::path> assetRoots, uint64_t seed, Audio& audio);

}  // namespace lb::app
