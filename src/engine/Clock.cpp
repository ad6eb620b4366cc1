// Calendar arithmetic on ticks (days counted from 0001-01-01 through 400-year eras) and the
// system clock behind std::chrono and the C library's time zone.
#include "platform/Clock.h"

#include <chrono>
#include <ctime>

namespace lb {

namespace {
// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kEpochDays = kUnixEpochTicks / kTicksPerDay;

// Days since 1970-01-01 of a civil date. Years are shifted to start in March so that the leap
// day is the last day of the shifted year.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}
}  // namespace

CivilTime CivilFromTicks(int64_t ticks) {
  CivilTime c;
  const int64_t days = ticks / kTicksPerDay;
  int64_t rest = ticks % kTicksPerDay;
  CivilFromDays(days - kEpochDays, c.year, c.month, c.day);
  c.hour = int(rest / kTicksPerHour);
  rest %= kTicksPerHour;
  c.minute = int(rest / kTicksPerMinute);
  rest %= kTicksPerMinute;
  c.second = int(rest / kTicksPerSecond);
  c.subsecondTicks = rest % kTicksPerSecond;
  return c;
}

int64_t TicksFromCivil(const CivilTime& c) {
  const int64_t days = DaysFromCivil(c.year, c.month, c.day) + kEpochDays;
  return days * kTicksPerDay + c.hour * kTicksPerHour + c.minute * kTicksPerMinute + c.second * kTicksPerSecond +
         c.subsecondTicks;
}

int64_t Clock::LocalTicks() const {
  const int64_t utc = UtcTicks();
  return utc + UtcOffsetTicks(utc);
}

int64_t SystemClock::UtcTicks() const {
  using namespace std::chrono;
  const auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return kUnixEpochTicks + since / 100;
}

int64_t SystemClock::UtcOffsetTicks(int64_t utcTicks) const {
  const std::time_t t = std::time_t((utcTicks - kUnixEpochTicks) / kTicksPerSecond);
  std::tm local{};
  // Without a time zone the device keeps UTC.
  if (!localtime_r(&t, &local)) return 0;
  return int64_t(local.tm_gmtoff) * kTicksPerSecond;
}

}  // namespace lb
