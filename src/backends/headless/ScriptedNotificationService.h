// A scripted notification service for headless runs and tests: schedules are kept in memory,
// every call is recorded by name, and the script raises deliveries itself (Deliver).
#pragma once

#include "platform/Notifications.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lb {

class ScriptedNotificationService final : public NotificationService {
public:
  /// The calls made, in order ("RegisterNotificationTypes:0", "ClearNotifications", ...).
  std::vector<std::string> calls;

  void RegisterNotificationTypes(int types) override {
    calls.push_back("RegisterNotificationTypes:" + std::to_string(types));
    enabled_ = types;
  }
  int EnabledNotificationTypes() const override { return enabled_; }
  void RegisterForRemoteNotifications() override { calls.push_back("RegisterForRemoteNotifications"); }
  void UnregisterForRemoteNotifications() override { calls.push_back("UnregisterForRemoteNotifications"); }
  std::string ScheduleLocalNotification(const LocalNotification& n) override {
    calls.push_back("ScheduleLocalNotification");
    pending_.push_back(n);
    pending_.back().id = "scripted-" + std::to_string(++lastId_);
    return pending_.back().id;
  }
  void CancelLocalNotification(const std::string& id) override {
    calls.push_back("CancelLocalNotification:" + id);
    std::erase_if(pending_, [&](const LocalNotification& n) { return n.id == id; });
  }
  void CancelAllLocalNotifications() override {
    calls.push_back("CancelAllLocalNotifications");
    pending_.clear();
  }
  void ClearNotifications() override { calls.push_back("ClearNotifications"); }
  std::vector<LocalNotification> Pending() const override { return pending_; }

  /// Raises a pending notification as received while the game runs; false when there is none.
  bool Deliver(const std::string& id) {
    for (const auto& n : pending_) {
      if (n.id == id) {
        const LocalNotification copy = n;
        localNotificationReceived.Raise(copy);
        return true;
      }
    }
    return false;
  }

private:
  std::vector<LocalNotification> pending_;
  int enabled_ = 0;
  int lastId_ = 0;
};

}  // namespace lb
