// The daily course: one course a day and song that every player runs. Its seed is FNV-1a (64
// bit) over "lanebeat daily DAY SONG" (DAY the UTC date as YYYY-MM-DD, SONG the song's id as a
// replay names it), so the server derives the same seed from a replay and never takes a claimed
// one. The day is the UTC date at the session's start: a replay's clock stands there.
#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Marvolt {

struct DailyCourse {
  std::string day;   ///< "YYYY-MM-DD", UTC
  std::string song;  ///< "builtin:N" or "imported:HASH"
  uint64_t seed = 0;
};

/// The UTC date of `utcTicks` as "YYYY-MM-DD".
std::string UtcDay(int64_t utcTicks);
/// The seed of the course of `day` on `song`.
uint64_t DailySeed(std::string_view day, std::string_view song);
/// The file in DATA/replays/ that keeps the day's best run on `song`: daily-DAY-SONG.lbr, the
/// song's id with every character but letters and digits as '-' ("daily-2027-01-03-builtin-0.lbr").
std::string DailyReplayName(std::string_view day, std::string_view song);
/// The board name of a daily course ("daily:DAY:SONG"), as the server ranks it.
std::string DailyBoard(std::string_view day, std::string_view song);

/// The daily mode of the session: armed by the DAILY RUN button until the run it started is
/// cleaned away. Class-wide, as the course's numbering is; a fresh game starts disarmed.
class DailyRun {
public:
  /// The day of this session, taken from `clock` the first time it is asked for.
  static const std::string& SessionDay(const lb::Clock& clock);
  static void Arm(DailyCourse course) { active_ = std::move(course); }
  static void Disarm() { active_.reset(); }
  /// The daily course the next run lays, or null outside the daily mode.
  static const DailyCourse* Active() { return active_ ? &*active_ : nullptr; }
  /// As a new process has it (the replay and tests start games one after another).
  static void ResetSession() {
    active_.reset();
    sessionDay_.clear();
  }

private:
  static inline std::optional<DailyCourse> active_;
  static inline std::string sessionDay_;
};

}  // namespace Marvolt
