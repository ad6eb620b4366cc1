// A run of the daily course as the game records it: the game's program, headless, with DAILY
// RUN pressed through its input script and the novice built-in player running to the first
// game over, gives back the replay it kept as the day's best.
#pragma once

#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lb::test {

/// The daily replay `game` records on `day` (YYYY-MM-DD; empty: today); empty when it kept none.
inline std::string RecordDailyRun(const std::string& game, const std::string& day = {}) {
  TempDir dir;
  // The button's centre on the 540x960 screen the headless game has.
  std::ofstream(dir / "press.txt") << "10 down 270 330\n11 up\n";
  const std::string cmd = game + " --headless --autoplay-skill novice --seed 6 --seconds 61 --input " +
                          (dir / "press.txt").string() + (day.empty() ? "" : " --clock-at " + day) + " --data-dir " +
                          dir.Path().string() + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir / "replays", ec))
    if (e.path().filename().string().rfind("daily-", 0) == 0) {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      return s.str();
    }
  return {};
}

}  // namespace lb::test
