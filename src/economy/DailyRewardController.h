// The daily-reward timer: when the player may next take a free coin reward and how large it may
// be. The next reward time lives in the preferences store as a packed 64-bit date-time (UTC
// ticks in bits 0-61, the kind "local" in bits 62-63) and reads back through the current UTC
// offset, so moving time zone does not move the reward. The first controller stays.
#pragma once

#include "platform/Clock.h"
#include "platform/World.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Marvolt {

class DailyRewardController : public lb::Component {
  LB_COMPONENT(DailyRewardController)
public:
  /// The live controller, or nullptr before one exists.
  static DailyRewardController* Instance() { return instance_.Get(); }

  bool disable = false;
  int rewardIntervalHours = 6;
  int rewardIntervalMinutes = 0;
  int rewardIntervalSeconds = 0;
  int minRewardValue = 20;
  int maxRewardValue = 50;
  static void Fields(lb::FieldList<DailyRewardController>& f) {
    f("disable", &DailyRewardController::disable)("rewardIntervalHours", &DailyRewardController::rewardIntervalHours)(
        "rewardIntervalMinutes", &DailyRewardController::rewardIntervalMinutes)(
        "rewardIntervalSeconds", &DailyRewardController::rewardIntervalSeconds)(
        "minRewardValue", &DailyRewardController::minRewardValue)("maxRewardValue",
                                                                  &DailyRewardController::maxRewardValue);
  }
  static void Methods(lb::MethodList<DailyRewardController>& m) {
    m("ResetNextRewardTime", &DailyRewardController::ResetNextRewardTime);
  }

  /// True when the wait is over (TimeUntilReward is zero or negative).
  bool CanRewardNow() const { return TimeUntilRewardTicks() <= 0; }
  /// A uniform whole number from minRewardValue to maxRewardValue, both included.
  int GetRandomReward();
  /// Starts the wait for the next reward now, and saves the store at once.
  void ResetNextRewardTime();
  /// When the next reward is available, as local ticks (now when none is stored).
  int64_t NextRewardTime() const { return GetNextRewardTime(); }
  /// NextRewardTime minus the local time now; zero or negative when a reward is available.
  lb::TimeSpan TimeUntilReward() const { return {TimeUntilRewardTicks()}; }
  int64_t TimeUntilRewardTicks() const;
  /// The wait between rewards, from the three interval fields.
  int64_t IntervalTicks() const;

  /// The stored form of a local time: UTC ticks (2^62 added when negative) with the kind bits 10.
  static int64_t Pack(int64_t localTicks, int64_t utcOffsetTicks);
  /// The UTC ticks of a stored value, or nothing when it holds no valid moment.
  static std::optional<int64_t> UnpackUtc(int64_t packed);
  /// The stored text as a signed 64-bit decimal, or nothing when it is not one.
  static std::optional<int64_t> ParseStored(std::string_view text);

  void Awake() override;
  void OnDestroy() override;

private:
  int64_t GetNextRewardTime() const;
  void StoreNextRewardTime(int64_t localTicks);
  void ReportBadValue(const std::string& value) const;

  static constexpr const char* NextRewardTimePPK = "KORVA_NEXT_DAILY_REWARD_TIME";
  static lb::Ref<DailyRewardController> instance_;
  // The last unreadable stored value that was logged, so the per-frame countdown logs it once.
  mutable std::string loggedBadValue_;
};

}  // namespace Marvolt
