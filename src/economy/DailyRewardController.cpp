// The daily-reward timer and its packed date-time.
#include "economy/DailyRewardController.h"

#include "platform/Log.h"
#include "platform/SingleInstance.h"

#include <charconv>
#include <climits>

namespace Marvolt {

using namespace lb;

Ref<DailyRewardController> DailyRewardController::instance_;

namespace {
constexpr int64_t kTicksMask = (int64_t(1) << 62) - 1;
constexpr int64_t kWrap = int64_t(1) << 62;
// Kind bits 10: a local time. The stored number is therefore negative.
constexpr uint64_t kKindLocal = uint64_t(1) << 63;
constexpr uint64_t kKindUtc = uint64_t(1) << 62;
}  // namespace

void DailyRewardController::Awake() {
  // A copy in a later scene goes at the end of its first frame; the first controller stays.
  KeepFirstInstance(instance_, this, CopyRemoval::AtEndOfFrame);
}

void DailyRewardController::OnDestroy() { ReleaseInstance(instance_, this); }

int64_t DailyRewardController::Pack(int64_t localTicks, int64_t utcOffsetTicks) {
  int64_t utc = localTicks - utcOffsetTicks;
  if (utc < 0) utc += kWrap;
  return int64_t((uint64_t(utc) & uint64_t(kTicksMask)) | kKindLocal);
}

std::optional<int64_t> DailyRewardController::UnpackUtc(int64_t packed) {
  int64_t ticks = packed & kTicksMask;
  const uint64_t kind = uint64_t(packed) & (kKindLocal | kKindUtc);
  // A local time whose UTC moment fell before year 1 was stored with 2^62 added.
  if (kind & kKindLocal && ticks > kMaxTicks) ticks -= kWrap;
  // After the wrap a UTC moment may lie up to a day before year 1 (the largest zone offsets).
  if (ticks < -kTicksPerDay || ticks > kMaxTicks) return std::nullopt;
  return ticks;
}

std::optional<int64_t> DailyRewardController::ParseStored(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

int64_t DailyRewardController::GetNextRewardTime() const {
  const Clock& clock = world().clock();
  const std::string stored = Prefs().GetString(NextRewardTimePPK);
  // Nothing stored: a first start has a reward waiting.
  if (stored.empty()) return clock.LocalTicks();
  std::optional<int64_t> utc;
  if (auto packed = ParseStored(stored)) utc = UnpackUtc(*packed);
  if (!utc) {
    ReportBadValue(stored);
    return clock.LocalTicks();
  }
  // Read back with the offset that holds now, so the UTC moment stays put across time zones.
  return *utc + clock.UtcOffsetTicks(clock.UtcTicks());
}

void DailyRewardController::ReportBadValue(const std::string& value) const {
  if (value == loggedBadValue_) return;
  loggedBadValue_ = value;
  Log::Warning("daily reward: stored next reward time \"", value, "\" is not a valid date-time; a reward is available");
}

int64_t DailyRewardController::TimeUntilRewardTicks() const {
  const int64_t next = GetNextRewardTime();
  return next - world().clock().LocalTicks();
}

int64_t DailyRewardController::IntervalTicks() const {
  return int64_t(rewardIntervalHours) * kTicksPerHour + int64_t(rewardIntervalMinutes) * kTicksPerMinute +
         int64_t(rewardIntervalSeconds) * kTicksPerSecond;
}

int DailyRewardController::GetRandomReward() {
  if (maxRewardValue <= minRewardValue) return minRewardValue;
  // Range's upper end is excluded; the largest int cannot be made inclusive by adding one.
  const int upper = maxRewardValue == INT_MAX ? INT_MAX : maxRewardValue + 1;
  return Rand().Range(minRewardValue, upper);
}

void DailyRewardController::ResetNextRewardTime() {
  StoreNextRewardTime(world().clock().LocalTicks() + IntervalTicks());
}

void DailyRewardController::StoreNextRewardTime(int64_t localTicks) {
  const Clock& clock = world().clock();
  Prefs().SetString(NextRewardTimePPK, std::to_string(Pack(localTicks, clock.UtcOffsetTicks(clock.UtcTicks()))));
  Prefs().Save();
}

}  // namespace Marvolt
