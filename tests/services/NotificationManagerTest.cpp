// The reminder on the game scene with the scripted notification service: each scene start
// leaves exactly one reminder, due half an hour after that start and repeating hourly, and a
// cancel takes off the one reminder it names.
#include "support/GameFixture.h"

#include "backends/headless/ManualClock.h"
#include "backends/headless/ScriptedNotificationService.h"
#include "services/NotificationManager.h"

using namespace Marvolt;
using namespace lbtest;

namespace {

// Unix seconds. The service's fireAt values are checked in this unit, while the manual clock
// counts ticks from its own epoch.
constexpr int64_t kStart = 1'800'000'000;

class NotificationManagerTest : public GameFixture {
protected:
  void SetUp() override {
    // The base set-up has to come first, because the lines below already use world.
    GameFixture::SetUp();
    lb::SetNotifications(&service);
    world->SetClock(&clock);
  }
  void TearDown() override {
    // The base teardown runs while the service is still installed, as a world takes its listener
    // off the service when it goes.
    GameFixture::TearDown();
    lb::SetNotifications(nullptr);
  }
  // Service and clock are lent by address, and C++ destroys them before the members of the base
  // class.
  lb::ScriptedNotificationService service;
  lb::ManualClock clock{lb::kUnixEpochTicks + kStart * lb::kTicksPerSecond};
};

TEST_F(NotificationManagerTest, TwoStartsLeaveOneReminderDueAfterTheSecond) {
  Load();
  Frame();
  // The whole call log is compared, so order counts: the old reminders are cancelled before the
  // new one is scheduled.
  EXPECT_EQ(service.calls, (std::vector<std::string>{"RegisterNotificationTypes:0", "ClearNotifications",
                                                     "CancelAllLocalNotifications", "ScheduleLocalNotification"}));
  clock.Advance(10 * lb::kTicksPerMinute);
  MakeWorld();
  // A new world needs the clock again, but the service lives on and still holds the first start's
  // reminder.
  world->SetClock(&clock);
  Load();
  Frame();
  const auto pending = service.Pending();
  ASSERT_EQ(pending.size(), 1u);
  // 1,800,000,000 + 600 + 1800 = 1,800,002,400; a reminder left from the first start would show
  // 1,800,001,800.
  EXPECT_EQ(pending[0].fireAt, kStart + 600 + 1800);
  EXPECT_EQ(pending[0].repeat, lb::RepeatInterval::Hour);
  EXPECT_EQ(pending[0].alertBody, "Enjoy Time");
  EXPECT_EQ(pending[0].userInfo, (std::map<std::string, std::string>{{"data", "custom data"}}));
  EXPECT_EQ(pending[0].soundName, "Notification.mp3");
  EXPECT_EQ(world->FindObjectOfType<NotificationManager>()->m_scheduledNotificationIDList,
            (std::vector<std::string>{pending[0].id}));
  const auto ops = events.Named("notification");
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.back()["op"], "schedule");
  // The event counts from the second start, so the ten minutes before it are not included.
  EXPECT_EQ(ops.back()["fireAt"], 1800);  // seconds from the start
  EXPECT_EQ(ops.back()["repeat"], "hour");
}

TEST_F(NotificationManagerTest, ADeliveryWhileRunningChangesNothingAndListenersLeaveWithTheScene) {
  Load();
  Frame();
  const auto id = service.Pending().at(0).id;
  const auto callsBefore = service.calls.size();
  ASSERT_TRUE(service.Deliver(id));
  Frame();
  EXPECT_EQ(service.calls.size(), callsBefore);
  // The reminder repeats, so delivering it does not take it off the pending list.
  EXPECT_EQ(service.Pending().size(), 1u);
  EXPECT_EQ(service.localNotificationReceived.SubscriberCount(), 1u);
  world.reset();
  EXPECT_EQ(service.localNotificationReceived.SubscriberCount(), 0u);
  // Deliver returns true with no subscribers left, so its result does not tell whether a listener
  // ran.
  EXPECT_TRUE(service.Deliver(id));  // nobody hears it, nothing breaks
}

TEST_F(NotificationManagerTest, CancellingOneReminderLeavesTheOthers) {
  Load();
  Frame();
  NotificationManager& manager = *world->FindObjectOfType<NotificationManager>();
  const std::string first = service.Pending().at(0).id;
  // Due 60 seconds after the unmoved clock, against 1800 for the first, so the due time also shows
  // which one survived.
  const std::string second = manager.ScheduleLocalNotification(
      manager.CreateNotification(60, lb::RepeatInterval::None));
  ASSERT_EQ(service.Pending().size(), 2u);
  manager.CancelLocalNotification(first);
  const auto pending = service.Pending();
  // Stops the test here on a wrong count, since the next lines read pending[0].
  ASSERT_EQ(pending.size(), 1u) << "the cancel reached no notification";
  EXPECT_EQ(pending[0].id, second);
  EXPECT_EQ(pending[0].fireAt, kStart + 60);
  const auto ops = events.Named("notification");
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.back()["op"], "cancel");
  EXPECT_EQ(ops.back()["id"], first);
  // A name that is not scheduled cancels nothing.
  manager.CancelLocalNotification("no-such-reminder");
  EXPECT_EQ(service.Pending().size(), 1u);
}

}  // namespace
