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
/// Decoded song passes a headless run keeps, so a looping song is decoded once: decoding is
/// most of a headless run's work, and three songs of ~100 s take about 110 MB as float.
inline constexpr std::size_t kHeadlessKeptSongBytes = std::size_t{256} << 20;
/// The game's mixer, loading built-in resources from the `resources` folder of each asset root,
/// keeping up to `keepDecodedBytes` of decoded songs (see MixerConfig).
std::unique_ptr<Mixer> MakeGameMixer(std::size_t keepDecodedBytes = 0);
/// A world searching `assetRoots`, seeded with `seed`, with Bullet physics under gravity and
/// `audio` as its audio service (not owned; it must outlive the world).
std::unique_ptr<World> MakeGameWorld(std::vector<std::filesystem::path> assetRoots, uint64_t seed, Audio& audio);

}  // namespace lb::app
