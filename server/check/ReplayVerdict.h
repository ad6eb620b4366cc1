// Whether an uploaded replay holds: the file is read within bounds, must be of this game's
// version, plays on the game's own headless simulation to exactly what it claims (score,
// deaths, coins, the digest of its events), ends with the run it ranks, and was played at a
// pace a person can press. Runs in a worker process; see ForkChecker.
#pragma once

#include <string_view>

#include "Service.h"

namespace lbs {

struct CheckLimits {
  double maxRunSeconds = 3600.0;  // a longer timeline is refused before it is played
  double maxFrameSeconds = 1.0;   // a longer frame is no hitch but a forged clock
  int maxPressesPerSecond = 20;
};

/// The verdict as a worker hands it back: "1 SCORE SONG" or "0 STATUS REASON".
std::string EncodeVerdict(const RunVerdict& v);

/// Checks `file` (the replay as the game writes it). Never throws.
RunVerdict CheckReplayFile(std::string_view file, const CheckLimits& limits);

}  // namespace lbs
