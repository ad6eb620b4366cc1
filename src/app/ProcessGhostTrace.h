// Plays a replay into a ghost track in a process of its own: the game's program again, as
// `--headless --replay IN --ghost-track OUT`, in a temporary folder. The live game's class-wide
// state (its managers, its events) cannot hold a second game, and a child costs it nothing but
// a poll a frame. The child gets a CPU limit, no more file than a track needs, and a deadline.
#pragma once

#include "course/GhostTrack.h"

#include <string>

namespace lb::app {

/// A tracer running `program` (the game's executable) for each replay.
Marvolt::GhostTracer ProcessGhostTracer(std::string program);

/// This process's own executable ("/proc/self/exe" resolved); empty when it cannot be told.
std::string OwnProgram();

}  // namespace lb::app
