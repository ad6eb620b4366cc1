// DATA/replays/: the best run of each song (best-SONG.lbr) and the last 20 runs (last-N.lbr,
// N counting up). Files are written whole through WriteFileWhole; one that cannot be read is
// one log line and counts as not there.
#pragma once

#include "app/ReplayFile.h"

#include <filesystem>

namespace lb::app {

inline constexpr int kKeptLastRuns = 20;
/// The largest replay file the game or the server reads.
inline constexpr std::size_t kMaxReplayFileBytes = std::size_t{256} << 10;

/// Keeps `run` in `folder` (made when missing) as the newest of the last runs, and as its
/// song's best (best-SONG.lbr) when its score beats the stored best's. A run of the daily course
/// (`dailyDay` its day) is the day's best instead: daily-DAY-SONG.lbr.
void KeepRunReplay(const std::filesystem::path& folder, const Replay& run, const std::string& dailyDay = {});
/// Reads and decodes the replay at `path`; false with `error` saying why.
bool ReadReplayFile(const std::filesystem::path& path, Replay& out, std::string& error);

}  // namespace lb::app
