// Local notifications as the game sees them: a record to schedule, the service that schedules,
// cancels and clears them, and the events it raises (a notification that opened the game or
// arrived while it runs, remote registration). Everything happens on the main thread.
#pragma once

#include "platform/Event.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lb {

/// Kinds of notification the app asks permission for, combined by bitwise or.
enum NotificationTypeBits : int { kNotifyBadge = 1, kNotifySound = 2, kNotifyAlert = 4 };

/// How often a notification fires again after its first time; the numbers are the stored ones.
enum class RepeatInterval : int { None = 0, Minute = 1, Hour = 2, Day = 3, Week = 4, Month = 5, Year = 6 };

const char* RepeatIntervalName(RepeatInterval interval);
/// The interval after `from` (Unix seconds) at which a repeating notification fires next; months
/// and years follow the calendar in UTC. `from` itself for None.
int64_t NextFireAfter(int64_t from, RepeatInterval interval);

struct LocalNotification {
  std::string id;  ///< given by the service when scheduled
  std::string alertBody;
  int64_t fireAt = 0;  ///< Unix seconds
  RepeatInterval repeat = RepeatInterval::None;
  std::map<std::string, std::string> userInfo;
  std::string soundName;
  // Phone fields, kept so the record is whole on every platform.
  bool iosHasAction = false;
  std::string iosAlertAction;
  int iosBadgeCount = 0;
  std::string androidContentTitle;
  std::string androidTickerText;
  std::string androidLargeIcon;
};

class NotificationService {
public:
  virtual ~NotificationService() = default;
  virtual void RegisterNotificationTypes(int types) = 0;
  virtual int EnabledNotificationTypes() const = 0;
  virtual void RegisterForRemoteNotifications() = 0;
  virtual void UnregisterForRemoteNotifications() = 0;
  /// Schedules `n`; returns its identifier (empty when it could not be scheduled).
  virtual std::string ScheduleLocalNotification(const LocalNotification& n) = 0;
  virtual void CancelLocalNotification(const std::string& id) = 0;
  virtual void CancelAllLocalNotifications() = 0;
  /// Removes the app's delivered notifications from the notification area.
  virtual void ClearNotifications() = 0;
  /// Every notification still to fire, soonest first.
  virtual std::vector<LocalNotification> Pending() const = 0;

  Event<const LocalNotification&> launchedWithLocalNotification;
  Event<const LocalNotification&> launchedWithRemoteNotification;
  Event<const LocalNotification&> localNotificationReceived;
  Event<const LocalNotification&> remoteNotificationReceived;
  /// Device token and error (one of them empty).
  Event<const std::string&, const std::string&> remoteRegistrationFinished;
};

/// A service that keeps nothing: every schedule is accepted and forgotten.
class NoNotificationService final : public NotificationService {
public:
  void RegisterNotificationTypes(int) override {}
  int EnabledNotificationTypes() const override { return 0; }
  void RegisterForRemoteNotifications() override {}
  void UnregisterForRemoteNotifications() override {}
  std::string ScheduleLocalNotification(const LocalNotification&) override { return {}; }
  void CancelLocalNotification(const std::string&) override {}
  void CancelAllLocalNotifications() override {}
  void ClearNotifications() override {}
  std::vector<LocalNotification> Pending() const override { return {}; }
};

namespace detail {
inline NoNotificationService noNotifications;
inline NotificationService* currentNotifications = &noNotifications;
}  // namespace detail

/// The game's notification service; one that keeps nothing until the app sets one. Not owned.
inline NotificationService& Notifications() { return *detail::currentNotifications; }
inline void SetNotifications(NotificationService* s) {
  detail::currentNotifications = s ? s : &detail::noNotifications;
}

}  // namespace lb
