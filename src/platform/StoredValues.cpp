// Range checks of stored values, with one log line per key that was out of range.
#include "platform/StoredValues.h"

#include <mutex>
#include <set>
#include <string>

#include "platform/Log.h"

namespace lb {

int ReadIntInRange(const Preferences& prefs, std::string_view key, int def, int lo, int hi) {
  const int value = prefs.GetInt(key, def);
  if (value >= lo && value <= hi) return value;
  const int held = value < lo ? lo : hi;
  static std::mutex mutex;
  static std::set<std::string, std::less<>> reported;
  std::lock_guard<std::mutex> lock(mutex);
  if (reported.insert(std::string(key)).second) {
    Log::Warning("prefs: key ", key, " holds ", value, ", outside ", lo, "..", hi, "; the game reads ", held);
  }
  return held;
}

}  // namespace lb
