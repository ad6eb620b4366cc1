// The wall clock and the local calendar: moments as 100 ns ticks since 0001-01-01 00:00 UTC
// (proleptic Gregorian), the local UTC offset at a moment, and civil dates from ticks. Game time
// never comes from here; only what must follow the device's calendar (daily rewards) does.
#pragma once

#include <cstdint>

namespace lb {

/// Ticks per unit of time (one tick is 100 ns).
inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
inline constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
/// The last tick of 9999-12-31, the latest moment a tick count may hold.
inline constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;
/// The Unix epoch (1970-01-01 00:00 UTC) in ticks.
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

/// A length of time in ticks, with its components as a countdown shows them.
struct TimeSpan {
  int64_t ticks = 0;
  /// Whole days; the components below carry the same sign as `ticks`.
  int64_t Days() const { return ticks / kTicksPerDay; }
  /// Hours component, -23..23 (whole days are not included).
  int Hours() const { return int(ticks / kTicksPerHour % 24); }
  /// Minutes component, -59..59.
  int Minutes() const { return int(ticks / kTicksPerMinute % 60); }
  /// Seconds component, -59..59; the sub-second rest is dropped.
  int Seconds() const { return int(ticks / kTicksPerSecond % 60); }
  /// The whole span in seconds.
  double TotalSeconds() const { return double(ticks) / double(kTicksPerSecond); }
  friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

/// A date and time of day on the proleptic Gregorian calendar.
struct CivilTime {
  int year = 1, month = 1, day = 1;  ///< month 1-12, day 1-31
  int hour = 0, minute = 0, second = 0;
  int64_t subsecondTicks = 0;  ///< 0 .. kTicksPerSecond - 1
  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

/// The calendar date and time of a tick count (0 .. kMaxTicks); no time zone is applied.
CivilTime CivilFromTicks(int64_t ticks);
/// The tick count of a calendar date and time; fields outside their range are not checked.
int64_t TicksFromCivil(const CivilTime& civil);

class Clock {
public:
  virtual ~Clock() = default;
  /// The current moment as UTC ticks.
  virtual int64_t UtcTicks() const = 0;
  /// The local time zone's offset from UTC at the UTC moment `utcTicks` (east positive), in ticks.
  virtual int64_t UtcOffsetTicks(int64_t utcTicks) const = 0;

  /// The current local time as ticks (UTC plus the offset now).
  int64_t LocalTicks() const;
  /// A UTC moment as local ticks, with the offset that holds at that moment.
  int64_t ToLocal(int64_t utcTicks) const { return utcTicks + UtcOffsetTicks(utcTicks); }
  /// Today's local date and time.
  CivilTime LocalNow() const { return CivilFromTicks(LocalTicks()); }
};

/// The device's clock and time zone (std::chrono, localtime_r).
class SystemClock final : public Clock {
public:
  int64_t UtcTicks() const override;
  int64_t UtcOffsetTicks(int64_t utcTicks) const override;
};

}  // namespace lb
