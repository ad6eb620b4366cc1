// The calendar on ticks (known dates, leap days, the ends of the range), the system clock
// against the C library, and its time-zone offset.
#include "backends/headless/ManualClock.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace lb;

namespace {

struct DateCase {
  CivilTime civil;
  int64_t ticks;
};

class CivilDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(CivilDates, TicksAndDateAgreeBothWays) {
  const DateCase& c = GetParam();
  EXPECT_EQ(TicksFromCivil(c.civil), c.ticks);
  EXPECT_EQ(CivilFromTicks(c.ticks), c.civil);
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, CivilDates,
    ::testing::Values(DateCase{{1, 1, 1, 0, 0, 0, 0}, 0}, DateCase{{1970, 1, 1, 0, 0, 0, 0}, kUnixEpochTicks},
                      DateCase{{2000, 2, 29, 12, 0, 0, 0}, 630874224000000000},
                      DateCase{{1900, 3, 1, 0, 0, 0, 0}, 599317056000000000},  // 1900 has no 29 February
                      DateCase{{2024, 3, 1, 12, 34, 56, 0}, 638448932960000000},
                      DateCase{{9999, 12, 31, 23, 59, 59, kTicksPerSecond - 1}, kMaxTicks}));

TEST(TimeSpan, ComponentsOfACountdown) {
  const TimeSpan t{25 * kTicksPerHour + 3 * kTicksPerMinute + 4 * kTicksPerSecond + 5};
  EXPECT_EQ(t.Days(), 1);
  EXPECT_EQ(t.Hours(), 1);
  EXPECT_EQ(t.Minutes(), 3);
  EXPECT_EQ(t.Seconds(), 4);
  const TimeSpan late{-(90 * kTicksPerSecond)};
  EXPECT_EQ(late.Minutes(), -1);
  EXPECT_EQ(late.Seconds(), -30);
}

TEST(SystemClock, ReadsTheWallClock) {
  SystemClock clock;
  const int64_t before = (int64_t(std::time(nullptr)) - 1) * kTicksPerSecond + kUnixEpochTicks;
  const int64_t now = clock.UtcTicks();
  const int64_t after = (int64_t(std::time(nullptr)) + 1) * kTicksPerSecond + kUnixEpochTicks;
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

TEST(SystemClock, OffsetFollowsTheTimeZone) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  // POSIX zone strings count west as positive: "XYZ-3" is three hours east of UTC.
  setenv("TZ", "XYZ-3", 1);
  tzset();
  SystemClock clock;
  const int64_t utc = clock.UtcTicks();
  EXPECT_EQ(clock.UtcOffsetTicks(utc), 3 * kTicksPerHour);
  EXPECT_EQ(clock.ToLocal(utc) - utc, 3 * kTicksPerHour);
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(ManualClock, LocalDateUsesItsOffset) {
  // 23:30 UTC on 23 December is already the 24th two hours east.
  ManualClock clock(TicksFromCivil({2026, 12, 23, 23, 30, 0, 0}), 2 * kTicksPerHour);
  EXPECT_EQ(clock.LocalNow().day, 24);
  EXPECT_EQ(clock.LocalNow().hour, 1);
  clock.SetOffsetTicks(-kTicksPerHour);
  EXPECT_EQ(clock.LocalNow().day, 23);
}

}  // namespace
