// The reminder: each time its scene starts, every pending and shown notification of the game
// is removed and one reminder is scheduled half an hour later, repeating hourly. It also passes
// the notification operations on for buttons and listens to the notification events.
#pragma once

#include "platform/Notifications.h"
#include "platform/World.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Marvolt {

class NotificationManager : public lb::Component {
  LB_COMPONENT(NotificationManager)
public:
  /// Kinds asked for (badge 1, sound 2, alert 4); 0 when the scene sets none.
  int32_t m_notificationType = 0;
  std::vector<std::string> m_scheduledNotificationIDList;

  static void Fields(lb::FieldList<NotificationManager>& f) {
    f("m_notificationType", &NotificationManager::m_notificationType);
  }
  static void Methods(lb::MethodList<NotificationManager>& m) {
    m("RegisterForRemoteNotifications", &NotificationManager::RegisterForRemoteNotifications)(
        "UnregisterForRemoteNotifications", &NotificationManager::UnregisterForRemoteNotifications)(
        "CancelAllLocalNotifications", &NotificationManager::CancelAllLocalNotifications)(
        "ClearNotifications", &NotificationManager::ClearNotifications);
  }

  void RegisterNotificationTypes(int types);
  int EnabledNotificationTypes() const { return lb::Notifications().EnabledNotificationTypes(); }
  void RegisterForRemoteNotifications();
  void UnregisterForRemoteNotifications();
  lb::LocalNotification CreateNotification(int64_t fireAfterSec, lb::RepeatInterval repeat) const;
  std::string ScheduleLocalNotification(const lb::LocalNotification& n);
  void CancelLocalNotification(const std::string& id);
  void CancelAllLocalNotifications();
  void ClearNotifications();

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

private:
  void OnLaunchedWithLocal(const lb::LocalNotification& n) { Read(n); }
  void OnLaunchedWithRemote(const lb::LocalNotification& n) { Read(n); }
  void OnLocalReceived(const lb::LocalNotification& n) { Read(n); }
  void OnRemoteReceived(const lb::LocalNotification& n) { Read(n); }
  void OnRegistrationFinished(const std::string&, const std::string&) {}
  // A delivered notification changes nothing in the game; its contents are only looked at.
  void Read(const lb::LocalNotification& n);
  int64_t NowSeconds() const;
  lb::NotificationService* listeningTo_ = nullptr;  // the service whose events we hear
};

}  // namespace Marvolt
