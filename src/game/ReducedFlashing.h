// The player's reduced-flashing switch and the gate every flash of the game goes through:
// with the switch on, no more than three flashes start in any second. Shared by the kick flash
// of the spectrum walls and the death flash.
#pragma once

#include "platform/Preferences.h"

#include <deque>

namespace Marvolt {

/// Preference key of the switch (int: 1 on, 0 or absent off).
inline constexpr const char* REDUCED_FLASHING_PREF_KEY = "ReducedFlashing";
inline constexpr int REDUCED_FLASHING_OFF = 0;
inline constexpr int REDUCED_FLASHING_ON = 1;
/// Most flashes that may start within one second while the switch is on.
inline constexpr int kMaxFlashesPerSecond = 3;

inline bool IsReducedFlashing(lb::Preferences& prefs) {
  return prefs.GetInt(REDUCED_FLASHING_PREF_KEY, REDUCED_FLASHING_OFF) == REDUCED_FLASHING_ON;
}

/// Counts the flashes of one effect and refuses those that would make more than three in a
/// second while the switch is on. Times are in seconds of any clock that only runs forward.
class FlashGate {
public:
  /// Whether a flash may start at `now`; an allowed flash is counted.
  bool Allow(double now, bool reduced) {
    while (!starts_.empty() && now - starts_.front() >= 1.0) starts_.pop_front();
    if (reduced && int(starts_.size()) >= kMaxFlashesPerSecond) return false;
    starts_.push_back(now);
    if (starts_.size() > 64) starts_.pop_front();
    return true;
  }

private:
  std::deque<double> starts_;
};

}  // namespace Marvolt
