// Runs the game for a parsed command line: picks the backends, loads the first scene and
// drives the frames. Returns the process exit code.
#pragma once

#include "app/CommandLine.h"

namespace lb::app {

int RunGame(const Options& options);

}  // namespace lb::app
