// The daily-reward timer: the packed date-time (a known value, the wrap below year 1, values
// that hold no moment), the reward cycle on a hand-set clock, a move of time zone, unreadable
// stored values, the interval fields and the reward range.
#include "support/GameFixture.h"

#include "backends/headless/ManualClock.h"
#include "economy/DailyRewardController.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <set>

using namespace lb;
using Marvolt::DailyRewardController;

namespace {

constexpr const char* kKey = "KORVA_NEXT_DAILY_REWARD_TIME";
const int64_t kNoonUtc = TicksFromCivil({2026, 12, 23, 12, 0, 0, 0});

TEST(PackedDateTime, KnownValue) {
  // Local 12:00 one hour east of UTC is 11:00 UTC; the kind bits 10 make the number negative.
  EXPECT_EQ(DailyRewardController::Pack(kNoonUtc, kTicksPerHour), -8584035832854775808);
  EXPECT_EQ(DailyRewardController::UnpackUtc(-8584035832854775808), kNoonUtc - kTicksPerHour);
}

TEST(PackedDateTime, UtcBeforeYearOneWrapsAndReadsBack) {
  // 00:30 local on 1 January of year 1, one hour east: half an hour before the first tick.
  const int64_t packed = DailyRewardController::Pack(30 * kTicksPerMinute, kTicksPerHour);
  EXPECT_EQ(packed, -4611686036427387904);
  EXPECT_EQ(DailyRewardController::UnpackUtc(packed), -30 * kTicksPerMinute);
}

TEST(PackedDateTime, ParsingIsStrictDecimal) {
  EXPECT_EQ(DailyRewardController::ParseStored("-8584035832854775808"), -8584035832854775808);
  for (const char* bad : {"", "abc", "12x", " 12", "1.5", "99999999999999999999", "--1"})
    EXPECT_FALSE(DailyRewardController::ParseStored(bad).has_value()) << bad;
  // Ticks past the year 9999 (kind bits 00) name no moment.
  EXPECT_FALSE(DailyRewardController::UnpackUtc(kMaxTicks + 1).has_value());
}

class CapturedLog : public LogSink {
public:
  void Write(LogLevel, std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

class DailyRewardTest : public lbtest::GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    world->SetClock(&clock);
  }
  DailyRewardController& Build(const nlohmann::json& fields = nlohmann::json::object()) {
    nlohmann::json c = {{"type", "DailyRewardController"}};
    c.update(fields);
    EXPECT_TRUE(world->LoadSceneData("Daily", {{"objects", {{{"name", "Daily"}, {"components", {c}}}}}}));
    Frame();
    return *DailyRewardController::Instance();
  }
  ManualClock clock{kNoonUtc, 2 * kTicksPerHour};
};

TEST_F(DailyRewardTest, EmptyStoreHasARewardWaiting) {
  DailyRewardController& d = Build();
  EXPECT_TRUE(d.CanRewardNow());
  EXPECT_EQ(d.TimeUntilReward().ticks, 0);
  EXPECT_EQ(d.NextRewardTime(), kNoonUtc + 2 * kTicksPerHour);
}

TEST_F(DailyRewardTest, ResetWaitsSixHoursThenFrees) {
  DailyRewardController& d = Build();
  d.ResetNextRewardTime();
  EXPECT_EQ(d.TimeUntilReward().ticks, 6 * kTicksPerHour);
  EXPECT_FALSE(d.CanRewardNow());
  // Saved at once, in the packed form.
  EXPECT_EQ(prefs.GetString(kKey),
            std::to_string(DailyRewardController::Pack(kNoonUtc + 8 * kTicksPerHour, 2 * kTicksPerHour)));
  clock.Advance(6 * kTicksPerHour - 1);
  EXPECT_FALSE(d.CanRewardNow());
  EXPECT_EQ(d.TimeUntilReward().ticks, 1);
  clock.Advance(1);
  EXPECT_TRUE(d.CanRewardNow());
}

TEST_F(DailyRewardTest, TimeZoneMoveKeepsTheUtcMoment) {
  DailyRewardController& d = Build();
  d.ResetNextRewardTime();
  const int64_t before = d.NextRewardTime();
  clock.SetOffsetTicks(3 * kTicksPerHour);  // one hour further east
  EXPECT_EQ(d.NextRewardTime(), before + kTicksPerHour);
  EXPECT_EQ(d.TimeUntilReward().ticks, 6 * kTicksPerHour);
}

TEST_F(DailyRewardTest, StoredTimeSurvivesANewWorld) {
  Build().ResetNextRewardTime();
  MakeWorld();
  world->SetClock(&clock);
  clock.Advance(kTicksPerHour);
  EXPECT_EQ(Build().TimeUntilReward().ticks, 5 * kTicksPerHour);
}

TEST_F(DailyRewardTest, UnreadableValueCountsAsEmptyAndIsLoggedOncePerValue) {
  CapturedLog log;
  Log::AddSink(&log);
  prefs.SetString(kKey, "tomorrow");
  DailyRewardController& d = Build();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(d.CanRewardNow());
  // Kind bits 01 (a UTC time) are read too: an hour from now.
  prefs.SetString(kKey, std::to_string((int64_t(1) << 62) | (kNoonUtc + kTicksPerHour)));
  EXPECT_FALSE(d.CanRewardNow());
  prefs.SetString(kKey, "12abc");
  EXPECT_TRUE(d.CanRewardNow());
  EXPECT_TRUE(d.CanRewardNow());
  Log::RemoveSink(&log);
  int mentions = 0;
  for (const auto& l : log.lines) mentions += l.find("daily reward") != std::string::npos;
  EXPECT_EQ(mentions, 2);
  // The next reset replaces the bad value.
  d.ResetNextRewardTime();
  EXPECT_FALSE(d.CanRewardNow());
}

TEST_F(DailyRewardTest, IntervalFieldsAddUp) {
  DailyRewardController& d = Build(
      {{"rewardIntervalHours", 0}, {"rewardIntervalMinutes", 1}, {"rewardIntervalSeconds", 30}});
  EXPECT_EQ(d.IntervalTicks(), 90 * kTicksPerSecond);
  d.ResetNextRewardTime();
  EXPECT_EQ(d.TimeUntilReward().TotalSeconds(), 90.0);
}

TEST_F(DailyRewardTest, RandomRewardCoversBothEnds) {
  DailyRewardController& d = Build();
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(d.GetRandomReward());
  EXPECT_EQ(*seen.begin(), 20);
  EXPECT_EQ(*seen.rbegin(), 50);
  EXPECT_EQ(seen.size(), 31u);
}

TEST_F(DailyRewardTest, FirstControllerStaysAndACopyGoes) {
  DailyRewardController& first = Build();
  GameObject* copy = world->CreateGameObject("Copy");
  copy->AddComponent<DailyRewardController>();
  EXPECT_EQ(DailyRewardController::Instance(), &first);
  Frame();
  EXPECT_EQ(world->Find("Copy"), nullptr);
  EXPECT_EQ(DailyRewardController::Instance(), &first);
}

}  // namespace
