// The reminder's schedule on scene start, and the notification events heard while enabled.
#include "services/NotificationManager.h"

#include "platform/Clock.h"
#include "platform/Log.h"

namespace Marvolt {

// Keeps one repeating reminder scheduled and passes notification operations on to the engine's
// notification service, emitting an event for each schedule, cancel and clear. Start wipes what is
// shown and pending before it schedules again, and keeps the new id in
// m_scheduledNotificationIDList. Due times are whole Unix seconds read from the world's clock.
// OnEnable and OnDisable pair their subscriptions through listeningTo_, and a notification that
// arrives only reaches a debug log line.
int64_t NotificationManager::NowSeconds() const {
  return (world().clock().UtcTicks() - lb::kUnixEpochTicks) / lb::kTicksPerSecond;
}

void NotificationManager::RegisterNotificationTypes(int types) { lb::Notifications().RegisterNotificationTypes(types); }
void NotificationManager::RegisterForRemoteNotifications() { lb::Notifications().RegisterForRemoteNotifications(); }
void NotificationManager::UnregisterForRemoteNotifications() { lb::Notifications().UnregisterForRemoteNotifications(); }

// Only builds the value; nothing is pending until ScheduleLocalNotification gets it. The delay
// becomes an absolute due time here: with the clock at 1000000, a delay of 1800 gives a fireAt of
// 1001800.
lb::LocalNotification NotificationManager::CreateNotification(int64_t fireAfterSec, lb::RepeatInterval repeat) const {
  lb::LocalNotification n;
  n.alertBody = "Enjoy Time";
  n.fireAt = NowSeconds() + fireAfterSec;
  n.repeat = repeat;
  n.userInfo = {{"data", "custom data"}};
  n.soundName = "Notification.mp3";
  n.iosHasAction = true;
  n.iosAlertAction = "Enjoy Time";
  n.iosBadgeCount = 1;
  n.androidContentTitle = "content title";
  n.androidTickerText = "ticker ticks over here";
  n.androidLargeIcon = "NotificationLargeIcon";
  return n;
}

// The service hands out the id, and CancelLocalNotification needs that same id to withdraw this
// one notification.
std::string NotificationManager::ScheduleLocalNotification(const lb::LocalNotification& n) {
  std::string id = lb::Notifications().ScheduleLocalNotification(n);
  // The event gives the due time from now, not the wall clock's: an event file stays the same
  // from run to run of one seed. The absolute time is in the schedule itself.
  EmitEvent("notification", {{"op", "schedule"},
                             {"id", id},
                             {"fireAt", n.fireAt - NowSeconds()},
                             {"repeat", lb::RepeatIntervalName(n.repeat)}});
  return id;
}

void NotificationManager::CancelLocalNotification(const std::string& id) {
  lb::Notifications().CancelLocalNotification(id);
  EmitEvent("notification", {{"op", "cancel"}, {"id", id}});
}

void NotificationManager::CancelAllLocalNotifications() {
  lb::Notifications().CancelAllLocalNotifications();
  EmitEvent("notification", {{"op", "cancelAll"}});
}

void NotificationManager::ClearNotifications() {
  lb::Notifications().ClearNotifications();
  EmitEvent("notification", {{"op", "clear"}});
}

void NotificationManager::OnEnable() {
  lb::NotificationService& s = lb::Notifications();
  // Remembered so that OnDisable unsubscribes from the very object subscribed to here, whatever
  // lb::Notifications() returns by then.
  listeningTo_ = &s;
  s.launchedWithLocalNotification.Subscribe(this, &NotificationManager::OnLaunchedWithLocal);
  s.launchedWithRemoteNotification.Subscribe(this, &NotificationManager::OnLaunchedWithRemote);
  s.localNotificationReceived.Subscribe(this, &NotificationManager::OnLocalReceived);
  s.remoteNotificationReceived.Subscribe(this, &NotificationManager::OnRemoteReceived);
  s.remoteRegistrationFinished.Subscribe(this, &NotificationManager::OnRegistrationFinished);
}

void NotificationManager::OnDisable() {
  // Null means nothing is subscribed, so a repeated call does nothing.
  if (!listeningTo_) return;
  lb::NotificationService& s = *listeningTo_;
  s.launchedWithLocalNotification.Unsubscribe(this, &NotificationManager::OnLaunchedWithLocal);
  s.launchedWithRemoteNotification.Unsubscribe(this, &NotificationManager::OnLaunchedWithRemote);
  s.localNotificationReceived.Unsubscribe(this, &NotificationManager::OnLocalReceived);
  s.remoteNotificationReceived.Unsubscribe(this, &NotificationManager::OnRemoteReceived);
  s.remoteRegistrationFinished.Unsubscribe(this, &NotificationManager::OnRegistrationFinished);
  listeningTo_ = nullptr;
}

void NotificationManager::Start() {
  // The kinds are bits added together: 3 asks for badge and sound, 7 for alerts as well.
  RegisterNotificationTypes(m_notificationType);
  ClearNotifications();
  m_scheduledNotificationIDList.clear();
  // Must come before the new schedule: afterwards it would cancel the fresh reminder too, and
  // without it each scene start would add another hourly one.
  CancelAllLocalNotifications();
  // 1800 seconds is half an hour, so with the hourly repeat the reminder is due 30, 90 and 150
  // minutes after the start, and so on.
  m_scheduledNotificationIDList.push_back(
      ScheduleLocalNotification(CreateNotification(1800, lb::RepeatInterval::Hour)));
}

void NotificationManager::Read(const lb::LocalNotification& n) {
  lb::Log::Debug("notification ", n.id, " with ", n.userInfo.size(), " user-info entries");
}

}  // namespace Marvolt
