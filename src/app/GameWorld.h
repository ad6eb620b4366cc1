// The game's world as the game program builds it: the asset folders, our mixer on the built-in
// resources, Bullet physics with gravity. The program, the benchmarks and tests start from it.
#pragma once

#include "backends/mixer/Mixer.h"
#include "platform/World.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace lb::app {

/// The assets of an installed game beside `program` (bin/lanebeat -> share/lanebeat/assets), when
/// they are there.
std::optional<std::filesystem::path> InstalledAssetDir(const std::filesystem::path& program);
/// Folders searched for scenes and templates: $LANEBEAT_ASSETS (when set), then the installed
/// assets when the program runs from an install, else the build's generated assets and the
/// source assets.
std::vector<std::filesystem::path> GameAssetRoots();
/// The game's mixer, loading built-in resources from the `resources` folder of each asset root.
std::unique_ptr<Mixer> MakeGameMixer();
/// A world searching `assetRoots`, seeded with `seed`, with Bullet physics under gravity and
/// `audio` as its audio service (not owned; it must outlive the world).
std::unique_ptr<World> MakeGameWorld(std::vector<std::filesystem::path> assetRoots, uint64_t seed, Audio& audio);

}  // namespace lb::app
