// The desktop notification service on a temporary data folder with a hand-set clock: the
// schedule survives a relaunch, a damaged file is logged and replaced, due notifications are
// delivered once and repeating ones move past now.
#include "backends/headless/ManualClock.h"
#include "backends/notify/DesktopNotifications.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using lb::DesktopNotificationService;
using lb::LocalNotification;
using lb::RepeatInterval;

constexpr int64_t kStart = 1'800'000'000;  // Unix seconds

struct DesktopNotifications : ::testing::Test {
  lb::test::TempDir dir;
  lb::ManualClock clock{lb::kUnixEpochTicks + kStart * lb::kTicksPerSecond};
  std::filesystem::path File() const { return dir / "notifications.json"; }
  std::unique_ptr<DesktopNotificationService> Open() {
    auto s = std::make_unique<DesktopNotificationService>(File(), clock);
    s->deliver = [this](const LocalNotification& n) { delivered.push_back(n.alertBody); };
    return s;
  }
  void Advance(int64_t seconds) { clock.Advance(seconds * lb::kTicksPerSecond); }
  static LocalNotification Reminder(int64_t fireAt, RepeatInterval repeat) {
    LocalNotification n;
    n.alertBody = "Enjoy Time";
    n.fireAt = fireAt;
    n.repeat = repeat;
    n.userInfo = {{"data", "custom data"}};
    return n;
  }
  std::vector<std::string> delivered;
};

TEST_F(DesktopNotifications, ScheduleSurvivesARelaunchWithItsIdentifiers) {
  std::string first;
  {
    auto s = Open();
    first = s->ScheduleLocalNotification(Reminder(kStart + 1800, RepeatInterval::Hour));
    s->ScheduleLocalNotification(Reminder(kStart + 60, RepeatInterval::None));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "notifications.json.tmp"));
  auto s = Open();
  const auto pending = s->Pending();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].fireAt, kStart + 60);  // soonest first
  EXPECT_EQ(pending[1].id, first);
  EXPECT_EQ(pending[1].repeat, RepeatInterval::Hour);
  EXPECT_EQ(pending[1].userInfo.at("data"), "custom data");
  // A new identifier never repeats one given before the relaunch.
  EXPECT_NE(s->ScheduleLocalNotification(Reminder(kStart, RepeatInterval::None)), first);
  s->CancelLocalNotification(first);
  s.reset();
  EXPECT_EQ(Open()->Pending().size(), 2u);
}

TEST_F(DesktopNotifications, DamagedScheduleIsLoggedAndReplaced) {
  const char* damaged[] = {
      "{\"version\": 1, \"nextId\": 3, \"notifications\": [",                   // cut short
      "[1, 2, 3]",                                                              // not ours
      "{\"version\": 1, \"nextId\": 3, \"notifications\": [{\"id\": \"a\"}]}",  // record lacks fields
      "{\"version\": 1, \"nextId\": 3, \"notifications\": [{\"id\": \"a\", \"alertBody\": \"x\", "
      "\"fireAt\": 5, \"repeat\": 99}]}",                        // unknown interval
      "{\"version\": 7, \"nextId\": 3, \"notifications\": []}",  // future version
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    std::ofstream(File(), std::ios::trunc) << text;
    lb::test::LogCapture log;
    auto s = Open();
    EXPECT_TRUE(s->Pending().empty());
    EXPECT_TRUE(log.Contains("damaged"));
    // The file was replaced by an empty schedule, which reads back without complaint.
    s.reset();
    lb::test::LogCapture again;
    EXPECT_TRUE(Open()->Pending().empty());
    EXPECT_FALSE(again.Contains("damaged"));
  }
}

TEST_F(DesktopNotifications, DueNotificationsAreDeliveredOnceAndRepeatsMovePastNow) {
  auto s = Open();
  int received = 0;
  struct Counter {
    int* n;
    void On(const LocalNotification&) { ++*n; }
  } counter{&received};
  s->localNotificationReceived.Subscribe(&counter, &Counter::On);
  s->ScheduleLocalNotification(Reminder(kStart + 1800, RepeatInterval::Hour));
  s->ScheduleLocalNotification(Reminder(kStart + 10, RepeatInterval::None));
  s->Poll();
  EXPECT_TRUE(delivered.empty());
  Advance(1800);
  s->Poll();
  s->Poll();
  EXPECT_EQ(delivered.size(), 2u);
  EXPECT_EQ(received, 2);
  ASSERT_EQ(s->Pending().size(), 1u);
  EXPECT_EQ(s->Pending()[0].fireAt, kStart + 1800 + 3600);
  // Ten hours away: one reminder, and the next one falls in the coming hour.
  Advance(10 * 3600);
  s->Poll();
  EXPECT_EQ(delivered.size(), 3u);
  EXPECT_EQ(s->Pending()[0].fireAt, kStart + 1800 + 11 * 3600);
  // The moved time is what a relaunch reads.
  s.reset();
  EXPECT_EQ(Open()->Pending()[0].fireAt, kStart + 1800 + 11 * 3600);
}

// A link left at the schedule's temporary name (by anyone who could write in the data folder)
// must not make the game write, or create, the file it points to.
TEST_F(DesktopNotifications, ALinkAtTheTemporaryNameIsNeverFollowed) {
  lb::test::TempDir elsewhere;
  std::ofstream(elsewhere / "victim") << "keep me";
  const std::filesystem::path temp = dir / "notifications.json.tmp";
  for (const std::filesystem::path& target : {elsewhere / "victim", elsewhere / "created"}) {
    SCOPED_TRACE(target.string());
    std::filesystem::create_symlink(target, temp);
    Open()->ScheduleLocalNotification(Reminder(kStart + 60, RepeatInterval::None));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "created"));
    std::ifstream victim(elsewhere / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep me");
  }
  EXPECT_EQ(Open()->Pending().size(), 2u);
}

TEST(RepeatIntervals, NextFireFollowsTheCalendarForMonthsAndYears) {
  // 2026-01-31 12:00:00 UTC -> 2026-02-28 12:00:00; 2028-02-29 -> 2029-02-28.
  EXPECT_EQ(lb::NextFireAfter(1769860800, RepeatInterval::Month), 1772280000);
  EXPECT_EQ(lb::NextFireAfter(1835438400, RepeatInterval::Year), 1866974400);
  EXPECT_EQ(lb::NextFireAfter(100, RepeatInterval::Hour), 3700);
  EXPECT_EQ(lb::NextFireAfter(100, RepeatInterval::None), 100);
}

}  // namespace
