// The files the command line asks the game to write (--events, --record, --screenshot): none
// of them may lie inside the data folder, whatever it is called there, and each must be
// creatable before the game starts, so that a typo can neither destroy the player's files nor
// fail after a long run.
#pragma once

#include "app/CommandLine.h"

#include <filesystem>
#include <string>

namespace lb::app {

/// Where inside `dataFolder` writing `output` would land, relative to the folder ("." for the
/// folder itself); empty when outside it. Both are resolved first: symbolic links (also one at
/// the output's own name that leads to nothing yet) and ".."; a file that does not exist yet is
/// its folder's real path and its name. An existing file with more than one link also counts as
/// inside when one of its names is in the folder.
std::string DataFileAt(const std::filesystem::path& output, const std::filesystem::path& dataFolder);

/// Checks the outputs named in `o` against the data folder and, for a screenshot that the run
/// will write, that its file can be created. False after one error line for the first refused.
bool CheckOutputPaths(const Options& o, const std::filesystem::path& dataFolder);

}  // namespace lb::app
