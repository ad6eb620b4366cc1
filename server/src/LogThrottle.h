// Lines a flood would repeat (one per refused connection, one per failed accept): at most one a
// second of each kind is written; the rest are counted, and the count is told in one line once
// the second is over, so a flood costs a line a second instead of a line a connection.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "Log.h"

namespace lbs {

class LogThrottle {
public:
  using Clock = std::chrono::steady_clock;
  /// Writes `line` unless a line of `kind` was written less than a second ago; then counts it.
  void Write(LogLevel level, std::string_view kind, std::string_view line, Clock::time_point now);
  /// Writes the count of each kind whose second is over. Called once a turn.
  void Tell(Clock::time_point now);

private:
  struct Kind {
    Clock::time_point last{};
    size_t leftOut = 0;
    LogLevel level = LogLevel::Info;
  };
  static void WriteCount(std::string_view kind, Kind& k);
  // Keyed by a fixed text of the caller's (never by an address), so it stays a few entries.
  std::map<std::string, Kind, std::less<>> kinds;
};

}  // namespace lbs
