// One course at any frame rate: a run started by a time-stamped tap lays the same templates at
// the same places for its first 40 segments from 15 to 240 frames a second, on each song and
// seed, and the perfect player's jumps come at the same moments to within a frame of the slower
// rate; a daily reward claimed before the run changes none of it, nor a press between frames
// (seen a frame later at some rates than at others).
#include "app/AllComponents.h"
#include "app/Autoplay.h"
#include "app/GameWorld.h"

#include "backends/headless/MemoryPreferences.h"
#include "backends/headless/NullAudioDevice.h"
#include "backends/headless/ScriptedInput.h"
#include "course/PlaneManager.h"
#include "course/PlayerController.h"
#include "course/RigidPlayerController.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "platform/EventStream.h"
#include "platform/Interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace lb;
using namespace lb::app;

namespace {

constexpr std::size_t kSegments = 40;
const int kRates[] = {15, 30, 60, 120, 144, 240};

struct Segment {
  std::string name;
  double z = 0.0;
};

/// What a run laid and did, in the order it happened.
struct RunRecord {
  std::vector<Segment> segments;  ///< the first one's z is where the run's anchor put it
  std::vector<double> jumps;      ///< game seconds
  double started = -1.0;
  double end = 0.0;  ///< when the last segment wanted was laid
  bool died = false;
};

/// Keeps the few events the comparison reads (a whole stream of 240 fps is large).
class RunSink final : public EventSink {
public:
  explicit RunSink(RunRecord& r) : r_(r) {}
  void Write(const nlohmann::ordered_json& line) override {
    const std::string event = line["event"];
    const double t = line["time"];
    if (event == "segment") r_.segments.push_back({line["template"], line["z"]});
    else if (event == "course" && !r_.segments.empty()) r_.segments.back().z = line["z"];
    else if (event == "jump") r_.jumps.push_back(t);
    else if (event == "died") r_.died = true;
    else if (event == "state" && line["new"] == "Playing" && r_.started < 0.0) r_.started = t;
  }

private:
  RunRecord& r_;
};

/// The mixer is kept across runs, with its decoded songs: decoding is most of a run's work.
Mixer& SharedMixer() {
  static std::unique_ptr<Mixer> mixer = MakeGameMixer(kHeadlessKeptSongBytes);
  return *mixer;
}

/// One headless game at `fps`: the script until the run starts, then the perfect player,
/// until the course has `kSegments` segments (or the player died, or 400 s passed).
RunRecord Play(int fps, uint64_t seed, int song, bool claimDaily, double release = 12.0) {
  RunRecord record;
  RunSink sink(record);
  MemoryPreferences prefs;
  prefs.SetInt("Selectedsong", song);
  prefs.SetInt("Unlockedhangersong" + std::to_string(song), 1);
  RegisterAllComponents();
  Marvolt::GameManager::isRestart = false;
  Marvolt::GameManager::SetGameCount(0);
  Marvolt::PlaneManager::SetCoursesLaid(0);
  Mixer& mixer = SharedMixer();
  {
    auto world = MakeGameWorld(GameAssetRoots(), seed, mixer);
    NullAudioDevice device(mixer);
    world->SetPreferences(&prefs);
    world->SetEventSink(&sink);
    Marvolt::InstallGameEventReporter(*world);
    world->hooks().endOfFrame = [&device](float dt) { device.EndFrame(dt); };
    EXPECT_TRUE(world->LoadSceneNow("GameScene"));
    const double frame = 1.0 / fps;
    InputState state;
    // The first frame lays the screens out, so the button has its place.
    world->RunFrame(state, frame);
    std::ostringstream text;
    if (claimDaily) {
      // The reward screen shakes its box and draws once a frame from the game's stream.
      const GameObject* button = world->Find("Canvas/DailyRewardBtn");
      auto rect = button ? world->interface().ScreenRect(*button) : std::nullopt;
      EXPECT_TRUE(rect);
      const glm::vec2 at = rect ? rect->Center() : glm::vec2(270, 480);
      text << "@0.5 down " << at.x << ' ' << at.y << "\n@0.6 up\n@9 down 270 480\n@9.1 up\n";
    }
    text << '@' << release - 0.5 << " down 270 600\n@" << release << " up\n";
    ScriptedInput script = ScriptedInput::FromText(text.str());
    Autoplay player(*world, nullptr, AutoplaySkill{}, seed);
    for (long f = 1; record.segments.size() < kSegments && !record.died && f < long(400 * fps); ++f) {
      const double at = world->UnscaledTimeOfNextFrame(frame);
      const bool playing = Marvolt::GameManager::Instance()->gameState() == Marvolt::GameState::Playing;
      if (playing) player.SampleAt(f, at, state);
      else script.SampleAt(f, at, state);
      world->RunFrame(state, frame);
    }
    record.end = world->time().time;
    Marvolt::RemoveGameEventReporter();
    world->SetEventSink(nullptr);
  }
  return record;
}

void ExpectSameCourse(const RunRecord& ref, const RunRecord& r, int fps) {
  EXPECT_FALSE(r.died);
  // A press between frames is seen by the frame after it, which comes sooner at a faster rate.
  EXPECT_GE(r.started + 1e-9, ref.started);
  EXPECT_LT(r.started, ref.started + 1.0 / fps);
  ASSERT_EQ(r.segments.size(), kSegments);
  ASSERT_EQ(ref.segments.size(), kSegments);
  for (std::size_t i = 0; i < kSegments; ++i) {
    SCOPED_TRACE("segment " + std::to_string(i));
    EXPECT_EQ(r.segments[i].name, ref.segments[i].name);
    EXPECT_NEAR(r.segments[i].z, ref.segments[i].z, 0.01);
  }
  // Jumps up to the end of the shorter run, less a second, so both have made them.
  const double until = std::min(r.end, ref.end) - 1.0;
  auto before = [until](const std::vector<double>& jumps) {
    std::vector<double> out;
    for (double t : jumps)
      if (t < until) out.push_back(t);
    return out;
  };
  const std::vector<double> a = before(r.jumps), b = before(ref.jumps);
  // A jump near the cut may fall on either side of it.
  ASSERT_LE(std::max(a.size(), b.size()) - std::min(a.size(), b.size()), 1u);
  ASSERT_GT(a.size(), 60u);
  // The runner's place is a function of the run's time at every rate, so the perfect player
  // takes off on the frame nearest each mark: every jump within a frame of the slower rate.
  const double frame = 1.0 / fps, slack = 1e-6;
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    ASSERT_LE(std::abs(a[i] - b[i]), frame + slack) << "jump " << i << " at " << b[i] << " s";
}

struct Case {
  int song;
  uint64_t seed;
};

class FrameRateCourse : public ::testing::TestWithParam<Case> {};

TEST_P(FrameRateCourse, TheSameTemplatesPlacesAndJumpsAtEveryRate) {
  const Case c = GetParam();
  const RunRecord ref = Play(240, c.seed, c.song, false);
  ASSERT_FALSE(ref.died) << "the perfect player died at 240 fps";
  ASSERT_DOUBLE_EQ(ref.started, 12.0);
  for (int fps : kRates) {
    if (fps == 240) continue;
    SCOPED_TRACE(std::to_string(fps) + " fps");
    ExpectSameCourse(ref, Play(fps, c.seed, c.song, false), fps);
  }
}

// Under the address sanitizer a run costs thirty times as much: one seed a song there, every
// seed in the release suite.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSeeds = 1;
#else
constexpr int kSeeds = 5;
#endif

std::vector<Case> Cases() {
  std::vector<Case> out;
  for (int song = 0; song < 3; ++song)
    for (int seed = 1; seed <= kSeeds; ++seed) out.push_back({song, uint64_t(seed)});
  return out;
}

INSTANTIATE_TEST_SUITE_P(SongsAndSeeds, FrameRateCourse, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return "song" + std::to_string(param.param.song) + "_seed" +
                                  std::to_string(param.param.seed);
                         });

// The reward screen draws from the game's stream once a frame while its box shakes; the course
// once split after it (at the 8th segment) at another frame rate.
TEST(FrameRateCourseDaily, AClaimedDailyRewardLeavesTheCourseAsItIs) {
  const RunRecord ref = Play(240, 7, 0, true);
  ASSERT_FALSE(ref.died);
  ASSERT_DOUBLE_EQ(ref.started, 12.0);
  for (int fps : {30, 60, 120}) {
    SCOPED_TRACE(std::to_string(fps) + " fps");
    ExpectSameCourse(ref, Play(fps, 7, 0, true), fps);
  }
}

// A start pressed between frames: at 15 and 144 fps the run's first frame comes up to a frame
// after the press (and after 240 fps's), yet the course is laid from the press and the runner
// runs from it, so everything lines up as before.
TEST(FrameRateCourseOffGrid, APressBetweenFramesLaysTheSameCourse) {
#if defined(__SANITIZE_ADDRESS__)
  const int songs = 1;
  const std::vector<int> rates = {15};
#else
  const int songs = 3;
  const std::vector<int> rates = {15, 30, 60, 144};
#endif
  for (int song = 0; song < songs; ++song) {
    SCOPED_TRACE("song " + std::to_string(song));
    const RunRecord ref = Play(240, 3, song, false, 12.1);
    ASSERT_FALSE(ref.died);
    for (int fps : rates) {
      SCOPED_TRACE(std::to_string(fps) + " fps");
      ExpectSameCourse(ref, Play(fps, 3, song, false, 12.1), fps);
    }
  }
}

}  // namespace
