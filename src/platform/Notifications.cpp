// Repeat intervals of local notifications: their names and the next time a repeat falls due.
#include "platform/Notifications.h"

#include <chrono>

namespace lb {

const char* RepeatIntervalName(RepeatInterval interval) {
  switch (interval) {
    case RepeatInterval::None: return "none";
    case RepeatInterval::Minute: return "minute";
    case RepeatInterval::Hour: return "hour";
    case RepeatInterval::Day: return "day";
    case RepeatInterval::Week: return "week";
    case RepeatInterval::Month: return "month";
    case RepeatInterval::Year: return "year";
  }
  return "none";
}

int64_t NextFireAfter(int64_t from, RepeatInterval interval) {
  using namespace std::chrono;
  switch (interval) {
    case RepeatInterval::None: return from;
    case RepeatInterval::Minute: return from + 60;
    case RepeatInterval::Hour: return from + 3600;
    case RepeatInterval::Day: return from + 86400;
    case RepeatInterval::Week: return from + 7 * 86400;
    case RepeatInterval::Month:
    case RepeatInterval::Year: {
      const sys_seconds t{seconds{from}};
      const sys_days day = floor<days>(t);
      const auto timeOfDay = t - day;
      year_month_day ymd{day};
      ymd = interval == RepeatInterval::Month ? ymd + months{1} : ymd + years{1};
      // The 31st of a short month falls on the month's last day.
      if (!ymd.ok()) ymd = ymd.year() / ymd.month() / last;
      return duration_cast<seconds>((sys_days{ymd} + timeOfDay).time_since_epoch()).count();
    }
  }
  return from;
}

}  // namespace lb
