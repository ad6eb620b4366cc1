// Local notifications on the desktop: the schedule is kept in a file in the data folder (so it
// survives the game), and while the game runs each due notification is shown through the
// desktop's notification daemon (libnotify) and raised as received. Main thread only.
#pragma once

#include "platform/Clock.h"
#include "platform/Notifications.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lb {

class DesktopNotificationService final : public NotificationService {
public:
  /// Reads the schedule at `file`; a damaged one is logged and replaced by an empty schedule.
  DesktopNotificationService(std::filesystem::path file, const Clock& clock);
  ~DesktopNotificationService() override;

  void RegisterNotificationTypes(int types) override { enabled_ = types; }
  int EnabledNotificationTypes() const override { return enabled_; }
  void RegisterForRemoteNotifications() override;
  void UnregisterForRemoteNotifications() override {}
  std::string ScheduleLocalNotification(const LocalNotification& n) override;
  void CancelLocalNotification(const std::string& id) override;
  void CancelAllLocalNotifications() override;
  void ClearNotifications() override;
  std::vector<LocalNotification> Pending() const override;

  /// Delivers what has fallen due; once a frame. A repeating notification moves to its next
  /// time after now (a game closed for a day shows one reminder, not twenty-four).
  void Poll();
  /// Shows one notification; libnotify by default, replaceable for tests.
  std::function<void(const LocalNotification&)> deliver;

private:
  void Load();
  void Save() const;
  int64_t NowSeconds() const;
  void DeliverWithLibnotify(const LocalNotification& n);

  std::filesystem::path file_;
  const Clock& clock_;
  std::vector<LocalNotification> pending_;
  uint64_t nextId_ = 1;
  int enabled_ = 0;
  bool notifyReady_ = false;
  bool notifyTried_ = false;
  std::vector<void*> shown_;  // NotifyNotification handles still on screen, for Clear
};

}  // namespace lb
