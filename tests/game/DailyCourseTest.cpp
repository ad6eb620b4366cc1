// The daily course's day, seed and file name, which the game, its replays and the server must
// agree on, and the ghost track a replay is played into.
#include "backends/headless/ManualClock.h"
#include "course/GhostTrack.h"
#include "game/DailyCourse.h"

#include <gtest/gtest.h>

namespace Marvolt {
namespace {

int64_t At(int year, int month, int day, int hour, int minute = 0) {
  return lb::TicksFromCivil(lb::CivilTime{year, month, day, hour, minute, 0, 0});
}

TEST(DailyCourse, TheDayIsTheUtcDateAndTheSeedIsPinned) {
  EXPECT_EQ(UtcDay(At(2027, 1, 3, 0)), "2027-01-03");
  EXPECT_EQ(UtcDay(At(2027, 1, 3, 23, 59)), "2027-01-03");
  EXPECT_EQ(UtcDay(At(2027, 1, 3, 24)), "2027-01-04");
  EXPECT_EQ(UtcDay(At(999, 12, 31, 12)), "0999-12-31");
  // Clients and servers of one day must lay one course: the formula is part of the protocol.
  EXPECT_EQ(DailySeed("2027-01-03", "builtin:0"), 0x1b063e4e80d8adccull);
  EXPECT_NE(DailySeed("2027-01-03", "builtin:1"), DailySeed("2027-01-03", "builtin:0"));
  EXPECT_NE(DailySeed("2027-01-04", "builtin:0"), DailySeed("2027-01-03", "builtin:0"));
  EXPECT_EQ(DailyBoard("2027-01-03", "builtin:0"), "daily:2027-01-03:builtin:0");
  EXPECT_EQ(DailyReplayName("2027-01-03", "imported:ab/../c"), "daily-2027-01-03-imported-ab----c.lbr");
}

TEST(DailyCourse, TheSessionKeepsTheDayItBeganOnUntilAFreshGame) {
  DailyRun::ResetSession();
  lb::ManualClock clock(At(2027, 1, 3, 23, 59));
  EXPECT_EQ(DailyRun::SessionDay(clock), "2027-01-03");
  // Past midnight the session keeps its day: its replay's clock stands at the session's start.
  clock.Advance(lb::kTicksPerHour);
  EXPECT_EQ(DailyRun::SessionDay(clock), "2027-01-03");
  DailyRun::ResetSession();
  EXPECT_EQ(DailyRun::SessionDay(clock), "2027-01-04");
  DailyRun::ResetSession();
}

TEST(GhostTrack, LooksUpBetweenSamplesAndCodesAsText) {
  GhostTrack t;
  t.score = 42;
  t.Add(0.0f, {0.0f, 0.0f, 0.0f});
  t.Add(1.0f, {2.0f, 4.0f, 10.0f});
  t.Add(2.0f, {2.0f, 4.0f, 20.0f});
  EXPECT_EQ(t.At(-1.0f), glm::vec3(0.0f));
  EXPECT_EQ(t.At(0.5f), glm::vec3(1.0f, 2.0f, 5.0f));
  EXPECT_EQ(t.At(1.5f), glm::vec3(2.0f, 4.0f, 15.0f));
  EXPECT_EQ(t.At(9.0f), glm::vec3(2.0f, 4.0f, 20.0f));
  GhostTrack back;
  std::string error;
  ASSERT_TRUE(GhostTrack::Decode(t.Encode(), back, error)) << error;
  EXPECT_EQ(back.score, 42);
  EXPECT_EQ(back.Points(), 3u);
  EXPECT_EQ(back.At(1.5f), t.At(1.5f));
  struct Bad {
    const char* text;
    const char* error;
  };
  for (const Bad& b :
       {Bad{"", "not a ghost track"}, Bad{"LBGT 2 0\n", "not a ghost track"},
        Bad{"LBGT 1 0\n1 0 0 0\n0.5 0 0 0\n", "backwards"}, Bad{"LBGT 1 0\n1 0 zero 0\n", "cannot be read"}}) {
    SCOPED_TRACE(b.text);
    GhostTrack out;
    EXPECT_FALSE(GhostTrack::Decode(b.text, out, error));
    EXPECT_NE(error.find(b.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace Marvolt
