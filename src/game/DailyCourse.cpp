// The daily seed and the session's day.
#include "game/DailyCourse.h"

#include <cctype>
#include <cstdio>

namespace Marvolt {

// Builds the strings and the seed that identify one daily course from a day and a song id. Only
// SessionDay keeps state, so equal inputs give equal results elsewhere.
std::string UtcDay(int64_t utcTicks) {
  const lb::CivilTime t = lb::CivilFromTicks(utcTicks);
  char s[16];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d", t.year, t.month, t.day);
  return s;
}

uint64_t DailySeed(std::string_view day, std::string_view song) {
  uint64_t h = 0xcbf29ce484222325ull;
  const auto mix = [&h](std::string_view s) {
    // Bytes are read as unsigned, so one above 127 is not sign-extended and the xor touches only
    // the low eight bits.
    for (unsigned char c : s) {
      h ^= c;
      h *= 0x100000001b3ull;
    }
  };
  mix("lanebeat daily ");
  mix(day);
  mix(" ");
  mix(song);
  return h;
}

std::string DailyBoard(std::string_view day, std::string_view song) {
  return "daily:" + std::string(day) + ":" + std::string(song);
}

std::string DailyReplayName(std::string_view day, std::string_view song) {
  std::string name = "daily-" + std::string(day) + "-";
  for (char c : song.substr(0, 64)) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '-');
  return name + ".lbr";
}

const std::string& DailyRun::SessionDay(const lb::Clock& clock) {
  // Filled once, so a session that runs past midnight UTC keeps its first day until ResetSession.
  if (sessionDay_.empty()) sessionDay_ = UtcDay(clock.UtcTicks());
  return sessionDay_;
}

}  // namespace Marvolt
