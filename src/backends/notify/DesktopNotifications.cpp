// The schedule file (written whole to a temporary file, then renamed over the old one, so a
// crash never leaves half a schedule) and delivery through libnotify.
#include "backends/notify/DesktopNotifications.h"

#include "platform/Json.h"
#include "platform/Files.h"
#include "platform/Log.h"

#if LB_LIBNOTIFY
#include <libnotify/notify.h>
#endif

#include <algorithm>
#include <system_error>

namespace lb {

namespace {

// Keeps the pending reminders in memory and mirrors them to a JSON file that is read once, at
// construction. Scheduling, cancelling and Poll change the list first and then save it whole,
// together with the id counter. Poll compares each fire time with the clock, settles the list,
// saves, and only then calls deliver and raises the received event. The default deliver starts
// libnotify on first use and keeps a handle for each notification shown, until it is cleared or
// the service is destroyed.
constexpr int kFileVersion = 1;
// A schedule is a handful of records; anything far larger is not ours.
constexpr std::size_t kMaxFileBytes = 256 * 1024;
// Limits both loading and scheduling, so a full schedule that was saved can still be loaded.
constexpr std::size_t kMaxRecords = 64;

// Keys must match those FromJson reads. The repeat interval is stored as its number, so
// renumbering the enum would change the meaning of saved files.
nlohmann::json ToJson(const LocalNotification& n) {
  return {{"id", n.id},
          {"alertBody", n.alertBody},
          {"fireAt", n.fireAt},
          {"repeat", int(n.repeat)},
          {"userInfo", n.userInfo},
          {"soundName", n.soundName},
          {"iosHasAction", n.iosHasAction},
          {"iosAlertAction", n.iosAlertAction},
          {"iosBadgeCount", n.iosBadgeCount},
          {"androidContentTitle", n.androidContentTitle},
          {"androidTickerText", n.androidTickerText},
          {"androidLargeIcon", n.androidLargeIcon}};
}

// Throws nlohmann's type errors on a record of the wrong shape; the caller refuses the file.
LocalNotification FromJson(const nlohmann::json& j) {
  LocalNotification n;
  // The four fields read with at() are required; the others fall back to a default when absent,
  // but still throw when present with the wrong type.
  n.id = j.at("id").get<std::string>();
  n.alertBody = j.at("alertBody").get<std::string>();
  n.fireAt = j.at("fireAt").get<int64_t>();
  const int repeat = j.at("repeat").get<int>();
  // Checked before the cast, so a number outside the enum's range never becomes a RepeatInterval.
  if (repeat < 0 || repeat > int(RepeatInterval::Year)) throw std::out_of_range("repeat interval");
  n.repeat = RepeatInterval(repeat);
  n.userInfo = j.value("userInfo", std::map<std::string, std::string>{});
  n.soundName = j.value("soundName", std::string());
  n.iosHasAction = j.value("iosHasAction", false);
  n.iosAlertAction = j.value("iosAlertAction", std::string());
  n.iosBadgeCount = j.value("iosBadgeCount", 0);
  n.androidContentTitle = j.value("androidContentTitle", std::string());
  n.androidTickerText = j.value("androidTickerText", std::string());
  n.androidLargeIcon = j.value("androidLargeIcon", std::string());
  if (n.id.empty()) throw std::out_of_range("empty id");
  return n;
}

}  // namespace

DesktopNotificationService::DesktopNotificationService(std::filesystem::path file, const Clock& clock)
    : file_(std::move(file)), clock_(clock) {
  deliver = [this](const LocalNotification& n) { DeliverWithLibnotify(n); };
  Load();
}

DesktopNotificationService::~DesktopNotificationService() {
#if LB_LIBNOTIFY
  // Each handle in shown_ carries one reference owned here, dropped before libnotify is shut down.
  for (void* h : shown_) g_object_unref(G_OBJECT(h));
  if (notifyReady_) notify_uninit();
#endif
}

int64_t DesktopNotificationService::NowSeconds() const {
  return (clock_.UtcTicks() - kUnixEpochTicks) / kTicksPerSecond;
}

void DesktopNotificationService::Load() {
  std::error_code ec;
  // No file yet, as on a first start, is not damage: the schedule stays empty, with no warning and
  // nothing written.
  if (!std::filesystem::exists(file_, ec)) return;
  const auto size = std::filesystem::file_size(file_, ec);
  std::string why;
  if (ec || size > kMaxFileBytes) {
    why = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
  } else {
    JsonResult read = ReadJsonFile(file_, JsonLimits{.maxDepth = 8});
    if (!read) {
      why = read.error;
    } else {
      try {
        const nlohmann::json& doc = *read.value;
        if (doc.at("version").get<int>() != kFileVersion) throw std::out_of_range("unknown version");
        // Records gather in a local list, so a single bad one refuses the whole file instead of
        // loading part of it.
        std::vector<LocalNotification> records;
        for (const auto& j : doc.at("notifications")) records.push_back(FromJson(j));
        if (records.size() > kMaxRecords) throw std::out_of_range("too many notifications");
        pending_ = std::move(records);
        nextId_ = doc.at("nextId").get<uint64_t>();
        return;
      } catch (const std::exception& e) {
        why = e.what();
      }
    }
  }
  Log::Warning("the notification schedule ", file_.filename().string(), " is damaged (", why,
               "); starting with an empty schedule");
  // pending_ may already hold the file's records if reading nextId threw, so it is emptied before
  // the replacement is saved.
  pending_.clear();
  Save();
}

void DesktopNotificationService::Save() const {
  // Explicitly an array, so an empty schedule is written as [] and not null.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& n : pending_) list.push_back(ToJson(n));
  const nlohmann::json doc = {{"version", kFileVersion}, {"nextId", nextId_}, {"notifications", list}};
  // Whole or not at all: a crash halfway never leaves a cut schedule under its name.
  if (std::string error; !WriteFileWhole(file_, doc.dump(1) + "\n", ".tmp", error))
    Log::Error("notification schedule: ", error);
}

void DesktopNotificationService::RegisterForRemoteNotifications() {
  // The desktop has no push service: registration finishes at once with an error.
  remoteRegistrationFinished.Raise(std::string(), std::string("remote notifications are not available on the desktop"));
}

std::string DesktopNotificationService::ScheduleLocalNotification(const LocalNotification& n) {
  if (pending_.size() >= kMaxRecords) {
    Log::Warning("notification schedule full (", kMaxRecords, "); not scheduled");
    return {};
  }
  LocalNotification copy = n;
  // The caller's id is ignored. With nextId_ at 5 the record becomes "local-5" and Save stores 6,
  // so a restart does not hand out the same id again.
  copy.id = "local-" + std::to_string(nextId_++);
  pending_.push_back(copy);
  Save();
  return copy.id;
}

void DesktopNotificationService::CancelLocalNotification(const std::string& id) {
  const auto before = pending_.size();
  std::erase_if(pending_, [&](const LocalNotification& n) { return n.id == id; });
  // An unknown id leaves the file untouched.
  if (pending_.size() != before) Save();
}

void DesktopNotificationService::CancelAllLocalNotifications() {
  pending_.clear();
  Save();
}

void DesktopNotificationService::ClearNotifications() {
#if LB_LIBNOTIFY
  for (void* h : shown_) {
    notify_notification_close(NOTIFY_NOTIFICATION(h), nullptr);
    g_object_unref(G_OBJECT(h));
  }
#endif
  shown_.clear();
}

std::vector<LocalNotification> DesktopNotificationService::Pending() const {
  // Sorting a copy leaves the stored order alone; equal fire times keep their scheduling order.
  std::vector<LocalNotification> out = pending_;
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.fireAt < b.fireAt; });
  return out;
}

void DesktopNotificationService::Poll() {
  const int64_t now = NowSeconds();
  std::vector<LocalNotification> due;
  bool changed = false;
  // Careful: delivery and the listeners may schedule or cancel, so due records are copied out
  // and the list is settled before anyone is called.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->fireAt > now) {
      ++it;
      continue;
    }
    // Copied before fireAt moves on, so listeners see the time that fell due.
    due.push_back(*it);
    changed = true;
    // A single reminder leaves the list; a repeating one steps forward until it is past now. With
    // times 100, 200, 300 and now at 250, it ends at 300 and is delivered once.
    if (it->repeat == RepeatInterval::None) {
      it = pending_.erase(it);
      continue;
    }
    while (it->fireAt <= now) it->fireAt = NextFireAfter(it->fireAt, it->repeat);
    ++it;
  }
  if (!changed) return;
  // Saved before delivery, so a crash in a listener does not bring the same reminder back at the
  // next start.
  Save();
  for (const auto& n : due) {
    // An empty deliver is skipped, but the event is still raised.
    if (deliver) deliver(n);
    localNotificationReceived.Raise(n);
  }
}

#if LB_LIBNOTIFY
void DesktopNotificationService::DeliverWithLibnotify(const LocalNotification& n) {
  // Startup is tried once; after a failure later calls return quietly.
  if (!notifyTried_) {
    notifyTried_ = true;
    notifyReady_ = notify_init("Lanebeat");
    if (!notifyReady_)
      Log::Info("no desktop notifications (libnotify could not start); reminders are kept but not shown");
  }
  if (!notifyReady_) return;
  NotifyNotification* shown = notify_notification_new("Lanebeat", n.alertBody.c_str(), nullptr);
  GError* error = nullptr;
  if (!notify_notification_show(shown, &error)) {
    // No daemon listens: one line, then the game goes on without showing them.
    Log::Info("no notification daemon answers (", error ? error->message : "unknown", "); reminders are not shown");
    if (error) g_error_free(error);
    g_object_unref(G_OBJECT(shown));
    // Clearing notifyReady_ along with this keeps the destructor from shutting libnotify down
    // twice.
    notify_uninit();
    notifyReady_ = false;
    return;
  }
  // The reference passes to shown_, released by ClearNotifications or the destructor.
  shown_.push_back(shown);
}

#else
void DesktopNotificationService::DeliverWithLibnotify(const LocalNotification&) {
  // The flag limits the message to one line per service.
  if (notifyTried_) return;
  notifyTried_ = true;
  notifyReady_ = false;
  Log::Info("this build has no desktop notifications; reminders are kept but not shown");
}
#endif

}  // namespace lb
