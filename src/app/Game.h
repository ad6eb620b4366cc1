// Runs the game for a parsed command line: picks the backends, loads the first scene and
// drives the frames. Returns the process exit code.
#pragma once

#include "app/CommandLine.h"

#include <chrono>

namespace lb::app {

/// `processStart` is when main() began, for the start-up time to the first frame.
int RunGame(const Options& options,
            std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now());

}  // namespace lb::app
