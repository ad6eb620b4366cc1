// The same run at every frame rate: a run started by one tap and given no further input must
// land, go on and end at the same moments from 10 to 240 frames a second, and with frame times
// that jitter as a window's do; the shuttling enemy's legs must take the same time as well.
#include "CourseFixture.h"

#include "course/MovingHazards.h"
#include "course/PlaneManager.h"

#include <map>
#include <random>

using namespace Marvolt;
using namespace lbtest;

namespace {

/// A clock: a nominal rate, and how far each frame time may stray from it.
struct Rate {
  double fps;
  double jitter = 0.0;   ///< each frame lasts (1 + jitter * u) / fps, u uniform in [-1, 1]
  bool hitches = false;  ///< and every 37th frame stalls for 0.1 s more
};

std::string Name(const Rate& r) {
  std::string s = std::to_string(int(r.fps)) + "fps";
  if (r.jitter > 0.0) s += "_jitter" + std::to_string(int(r.jitter * 100));
  if (r.hitches) s += "_hitches";
  return s;
}

void PrintTo(const Rate& r, std::ostream* os) { *os << Name(r); }

/// The frame times of one rate, the same sequence on every run.
class FrameClock {
public:
  explicit FrameClock(const Rate& r) : rate_(r), gen_(7) {}
  double Next() {
    double dt = 1.0 / rate_.fps;
    if (rate_.jitter > 0.0) dt *= 1.0 + rate_.jitter * std::uniform_real_distribution<double>(-1.0, 1.0)(gen_);
    if (rate_.hitches && ++count_ % 37 == 0) dt += 0.1;
    return dt;
  }
  /// The longest frame this clock gives (the timing tolerance of one frame).
  double Longest() const { return (1.0 + rate_.jitter) / rate_.fps + (rate_.hitches ? 0.1 : 0.0); }

private:
  Rate rate_;
  std::mt19937 gen_;
  int count_ = 0;
};

/// What a run did, in seconds since play began.
struct RunResult {
  bool landed = false;              ///< stood on the first segment's left lane after the first jump
  double lowestAfterLanding = 1e9;  ///< lowest height between landing and the end (or 6 s)
  double end = -1.0;                ///< when the run ended; -1 when it did not within the run's time
  std::string cause;
  float endZ = 0.0f;
};

class FrameRateRun : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    world->physics().SetBackend(lb::CreateBulletPhysicsWorld());
    Load();
  }

  /// Lays the course ahead from one template only, so the run meets a known obstacle.
  void CourseOf(const std::string& segment) {
    lb::GameObject* tpl = world->Template(segment);
    ASSERT_NE(tpl, nullptr);
    PlaneManager::Instance()->planeHolderTemplateList = {tpl};
  }

  void Step(FrameClock& clock) {
    world->RunFrame(input, clock.Next());
    input.BeginFrame();
  }

  /// Waits, taps the play area once (down for one frame, up the next) and lets the run go.
  RunResult Run(const Rate& rate, double seconds) {
    FrameClock clock(rate);
    while (world->time().time < 0.5) Step(clock);
    input.pointerDown = input.pointerHeld = true;
    input.pointerPosition = {270, 480};
    Step(clock);
    input.pointerUp = true;
    input.pointerHeld = false;
    Step(clock);
    RunResult r;
    if (gm().gameState() != GameState::Playing || !gm().playerController) {
      ADD_FAILURE() << "the tap did not start a run";
      return r;
    }
    const double start = events.Named("state").back()["time"].get<double>();
    auto* rpc = gm().playerController->GetComponent<RigidPlayerController>();
    while (world->time().time - start < seconds) {
      Step(clock);
      const double t = world->time().time - start;
      if (gm().gameState() != GameState::Playing) {
        r.end = events.Named("died").back()["time"].get<double>() - start;
        r.cause = events.Named("died").back()["cause"];
        r.endZ = PlayerPos().z;
        break;
      }
      const glm::vec3 p = PlayerPos();
      // Half a second after the jump's end it must stand on the first segment's left lane.
      if (!r.landed && t >= gm().jumpTime + 0.5) {
        rpc->CheckOnGround();
        r.landed = rpc->onGround && std::abs(p.x + 15.0f) < 0.01f && p.y > 2.0f && p.y < 4.0f && p.z < 300.0f;
      }
      if (r.landed && t < 6.0) r.lowestAfterLanding = std::min(r.lowestAfterLanding, double(p.y));
    }
    return r;
  }

  glm::vec3 PlayerPos() { return gm().playerController->transform()->position(); }
};

const Rate kRates[] = {{10},
                       {15},
                       {20},
                       {24},
                       {30},
                       {31},
                       {45},
                       {60},
                       {90},
                       {120},
                       {144},
                       {240},
                       // A window: capped at 30 with a busy machine, and uncapped.
                       {30, 0.4, true},
                       {60, 0.5},
                       {200, 0.6, true}};

struct RateCourse {
  const char* segment;
  bool ends;  ///< whether a run that never jumps again ends on this course
  const char* cause;
};
// A spike on the left lane, a block that holds the player back, and a clear course.
const RateCourse kCourses[] = {
    {"seg_spikes", true, "deathplane"}, {"seg_blocks", true, "stuck"}, {"seg_open", false, ""}};
constexpr double kRunSeconds = 20.0;

class FrameRates : public FrameRateRun, public ::testing::WithParamInterface<Rate> {
protected:
  /// One run on a fresh game scene whose course is made of `c`'s segment.
  RunResult RunOn(const RateCourse& c, const Rate& rate) {
    ResetGameStatics();
    MakeWorld();
    events.lines.clear();
    world->physics().SetBackend(lb::CreateBulletPhysicsWorld());
    Load();
    CourseOf(c.segment);
    return Run(rate, kRunSeconds);
  }
  void ResetGameStatics() {
    GameManager::isRestart = false;
    GameManager::SetGameCount(0);
  }
  /// The run at the finest steady rate, once per course.
  RunResult Reference(const RateCourse& c) {
    static std::map<std::string, RunResult> cache;
    auto it = cache.find(c.segment);
    if (it == cache.end()) it = cache.emplace(c.segment, RunOn(c, {240})).first;
    return it->second;
  }
};

TEST_P(FrameRates, ARunOfOneTapLandsAndEndsAtTheSameMoment) {
  const Rate rate = GetParam();
  for (const RateCourse& c : kCourses) {
    SCOPED_TRACE(c.segment);
    const RunResult ref = Reference(c);
    ASSERT_EQ(ref.end >= 0.0, c.ends) << "the reference run ended (" << ref.cause << ") at " << ref.end << " s";
    const RunResult r = RunOn(c, rate);
    EXPECT_TRUE(r.landed);
    // Standing on a 4-unit slab, it never sinks through it (the capsule's centre rests at 3).
    EXPECT_GT(r.lowestAfterLanding, 2.0);
    if (!c.ends) {
      EXPECT_LT(r.end, 0.0) << "ended (" << r.cause << ") at " << r.end << " s, z " << r.endZ;
      continue;
    }
    EXPECT_EQ(r.cause, c.cause) << "at " << r.end << " s, z " << r.endZ;
    // Contacts are seen at physics steps, so one frame means the longer of a frame and a step.
    // The player is placed once a frame, up to a frame's run past the touching point, and that
    // overlap is seen at the next frame's steps: which of the two a hazard costs depends on where
    // it lies on the frame grid.
    const double frame = std::max(FrameClock(rate).Longest(), double(world->time().fixedDeltaTime));
    const double placed = FrameClock(rate).Longest();
    EXPECT_NEAR(r.end, ref.end, frame + placed + 1.0 / 240.0) << "z " << r.endZ << " (reference z " << ref.endZ << ")";
  }
}

TEST_P(FrameRates, AnEnemyLegTakesItsMovingTime) {
  const Rate rate = GetParam();
  lb::GameObject* seg = world->Instantiate(world->Template("seg_enemy"), {0, 0, 5000}, glm::quat(1, 0, 0, 0));
  ASSERT_NE(seg, nullptr);
  auto* enemy = seg->GetComponentInChildren<MovingEnemy>();
  ASSERT_NE(enemy, nullptr);
  const float legTime = enemy->movingEnemyMovingTime;
  const float pause = enemy->delayBetweenTransform;
  const float span = glm::length(enemy->pos2->position() - enemy->pos1->position());
  // Each leg: when its first and last moving frames began and ended, and where it stopped.
  struct Leg {
    double begin = -1.0, end = -1.0;
    float endZ = 0.0f;
  };
  std::vector<Leg> legs;
  FrameClock clock(rate);
  float lastZ = enemy->movingEnemy->position().z;
  bool moving = false;
  while (world->time().time < 2.0 * (legTime + pause) + 1.0) {
    const double before = world->time().time;
    world->RunFrame(input, clock.Next());
    const double after = world->time().time;
    const float z = enemy->movingEnemy->position().z;
    const bool moved = std::abs(z - lastZ) > 1e-4f;
    // A frame's move covers the time from the frame before it to this one.
    if (moved && !moving) legs.push_back({before, after, z});
    if (moved) {
      legs.back().end = after;
      legs.back().endZ = z;
    }
    moving = moved;
    lastZ = z;
  }
  ASSERT_GE(legs.size(), 2u);
  const float ends[] = {enemy->pos2->position().z, enemy->pos1->position().z};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(legs[i].end - legs[i].begin, legTime, 0.02 * legTime);
    EXPECT_NEAR(legs[i].endZ, ends[i], 0.01f * span);
  }
  // The pause between the legs lasts its time, to within a frame.
  EXPECT_NEAR(legs[1].begin - legs[0].end, pause, clock.Longest() + 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Clock, FrameRates, ::testing::ValuesIn(kRates),
                         [](const ::testing::TestParamInfo<Rate>& test) { return Name(test.param); });

}  // namespace
