// Counters and balances kept in the preferences store: sums that hold at the int limits instead
// of wrapping, and reads that keep a stored value inside the range the game can use. Anyone may
// edit the store file, so what it holds is checked where it is read.
#pragma once

#include <climits>
#include <string_view>

#include "platform/Preferences.h"

namespace lb {

/// a + b, held at INT_MIN or INT_MAX instead of wrapping.
constexpr int SaturatingAdd(int a, int b) {
  const long long sum = static_cast<long long>(a) + b;
  return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

/// a - b, held at INT_MIN or INT_MAX instead of wrapping.
constexpr int SaturatingSub(int a, int b) {
  const long long difference = static_cast<long long>(a) - b;
  return difference > INT_MAX ? INT_MAX : difference < INT_MIN ? INT_MIN : static_cast<int>(difference);
}

/// The int stored under `key` (`def` when absent or unreadable), held inside [lo, hi]. A stored
/// value outside is logged, once per key and process, and read as the nearer end; the store keeps
/// it until the game writes the key.
int ReadIntInRange(const Preferences& prefs, std::string_view key, int def, int lo, int hi);

}  // namespace lb
