// The once-a-second gate per kind of line and its count of lines left out.
#include "LogThrottle.h"

namespace lbs {
namespace {
// Write and Tell share one record per kind, holding the time of its last written line and the
// count held back since. Tell matters once a kind falls silent, when no later Write would report
// its count.
constexpr auto kWindow = std::chrono::seconds(1);
}  // namespace

void LogThrottle::Write(LogLevel level, std::string_view kind, std::string_view line, Clock::time_point now) {
  if (!Log::Enabled(level)) return;
  auto it = kinds.find(kind);
  if (it == kinds.end()) it = kinds.emplace(std::string(kind), Kind{}).first;
  Kind& k = it->second;
  k.level = level;
  // A default time_point means nothing of this kind was written yet, so its first line passes
  // whatever the clock reads.
  if (k.last != Clock::time_point{} && now - k.last < kWindow) {
    ++k.leftOut;
    return;
  }
  if (k.leftOut > 0) WriteCount(kind, k);
  Log::Write(level, line);
  k.last = now;
}

void LogThrottle::Tell(Clock::time_point now) {
  for (auto& [kind, k] : kinds)
    if (k.leftOut > 0 && now - k.last >= kWindow) WriteCount(kind, k);
}

void LogThrottle::WriteCount(std::string_view kind, Kind& k) {
  std::string line = "\"event\":\"lines_left_out\",\"kind\":";
  AppendJsonString(line, kind);
  line += ",\"left_out\":" + std::to_string(k.leftOut);
  Log::Write(k.level, line);
  k.leftOut = 0;
}

}  // namespace lbs
