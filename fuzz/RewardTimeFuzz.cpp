// Fuzzes the daily reward's stored date-time: any text under the key reads as a moment or as
// "reward available", never overflows, and a moment read back stores and reads again as the
// same moment in any time zone.
#include "FuzzSupport.h"

#include "backends/headless/ManualClock.h"
#include "backends/headless/MemoryPreferences.h"
#include "economy/DailyRewardController.h"

#include <fuzzer/FuzzedDataProvider.h>

using Marvolt::DailyRewardController;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static lbfuzz::QuietLog quiet;
  FuzzedDataProvider in(data, size);
  // The zone and the clock come first so that the rest of the input is the stored text.
  const int64_t offset = in.ConsumeIntegralInRange<int64_t>(-14 * lb::kTicksPerHour, 14 * lb::kTicksPerHour);
  const int64_t now = in.ConsumeIntegralInRange<int64_t>(lb::kTicksPerDay, lb::kMaxTicks - 2 * lb::kTicksPerDay);
  const std::string text = in.ConsumeRemainingBytesAsString();

  if (auto packed = DailyRewardController::ParseStored(text)) {
    LB_FUZZ_CHECK(std::to_string(*packed) == text || text.front() == '0' || text.rfind("-0", 0) == 0);
    if (auto utc = DailyRewardController::UnpackUtc(*packed)) {
      LB_FUZZ_CHECK(*utc >= -lb::kTicksPerDay && *utc <= lb::kMaxTicks);
      const auto again = DailyRewardController::UnpackUtc(DailyRewardController::Pack(*utc + offset, offset));
      LB_FUZZ_CHECK(again && *again == *utc);
    }
  }

  // The same text through the controller as the game runs it.
  lb::ManualClock clock(now, offset);
  lb::MemoryPreferences prefs;
  lb::World world;
  world.SetClock(&clock);
  world.SetPreferences(&prefs);
  prefs.SetString("KORVA_NEXT_DAILY_REWARD_TIME", text);
  auto* controller = world.CreateGameObject("Reward")->AddComponent<DailyRewardController>();
  const int64_t wait = controller->TimeUntilRewardTicks();
  LB_FUZZ_CHECK(controller->CanRewardNow() == (wait <= 0));
  controller->ResetNextRewardTime();
  LB_FUZZ_CHECK(controller->TimeUntilRewardTicks() == controller->IntervalTicks());
  return 0;
}
