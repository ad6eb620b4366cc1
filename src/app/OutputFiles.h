// The files the command line asks the game to write (--events, --record, --screenshot): none
// of them may be one of the data folder's own files, and each must be creatable before the
// game starts, so that a typo can neither destroy the player's store nor fail after a long run.
#pragma once

#include "app/CommandLine.h"

#include <filesystem>
#include <string>

namespace lb::app {

/// The data folder's own files, which no output may replace.
inline constexpr const char* kDataFolderFiles[] = {"prefs.sqlite3",     "prefs.sqlite3-wal", "prefs.sqlite3-journal",
                                                   "prefs.sqlite3-shm", "lanebeat.log",      "lanebeat.log.1",
                                                   "lanebeat.lock",     "settings.json"};

/// The name of the data folder's file that `output` would overwrite (same resolved path: the
/// real path of its folder and its name, or the same file where both exist); empty when none.
std::string DataFileAt(const std::filesystem::path& output, const std::filesystem::path& dataFolder);

/// Checks the outputs named in `o` against the data folder and, for a screenshot that the run
/// will write, that its file can be created. False after one error line for the first refused.
bool CheckOutputPaths(const Options& o, const std::filesystem::path& dataFolder);

}  // namespace lb::app
