// The loop one frame at a time (the browser's animation frames call it): each Step runs exactly
// one frame until a limit, a closed window or the game's own quit stops it, and once stopped it
// runs no frame again, whoever calls it next.
#include <gtest/gtest.h>

#include "app/FrameDriver.h"
#include "platform/GameObject.h"
#include "platform/World.h"

namespace {

/// Counts the frames paced; no real time passes.
class CountingPacer final : public lb::app::FramePacer {
public:
  double BeginFrame() override {
    ++begun;
    return 1.0 / 30.0;
  }
  void EndFrame() override { ++ended; }
  int begun = 0, ended = 0;
};

/// The game's own quit (a confirmed QUIT button), asked for inside frame `quitIn`.
class Quitter : public lb::Component {
  LB_COMPONENT(Quitter)
public:
  int64_t quitIn = -1;
  void Update() override {
    if (Time().frameCount == quitIn) world().RequestQuit();
  }
};

/// Asks to close the window on frame `closeOn`.
class ClosingInput final : public lb::InputSource {
public:
  explicit ClosingInput(long closeOn) : closeOn_(closeOn) {}
  void Sample(long frame, lb::InputState& state) override {
    state.BeginFrame();
    state.quitRequested = frame == closeOn_;
  }

private:
  long closeOn_;
};

TEST(FrameStepper, StopsAtEachKindOfEndAndRunsNothingAfter) {
  struct StepCase {
    const char* name;
    long frameLimit;
    long closeOn;  // -1: never
    long quitIn;   // the game asks to quit in this frame; -1: never
    long framesRun;
  };
  const StepCase cases[] = {
      {"frame limit", 5, -1, -1, 5},
      {"window closed before frame 3", -1, 3, -1, 3},
      {"the game quit in frame 2", -1, -1, 2, 3},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    lb::World world;
    CountingPacer pacer;
    ClosingInput input(c.closeOn);
    lb::app::FrameLimits limits;
    limits.frames = c.frameLimit;
    world.CreateGameObject("Quitter")->AddComponent<Quitter>()->quitIn = c.quitIn;
    lb::app::FrameStepper stepper(world, &input, pacer, limits);
    long steps = 0;
    while (stepper.Step()) ASSERT_LT(++steps, 100);
    EXPECT_EQ(stepper.frames(), c.framesRun);
    EXPECT_EQ(long(world.time().frameCount), c.framesRun);
    // Stopped is stopped: later calls run no frame and pace nothing.
    const int ended = pacer.ended;
    EXPECT_FALSE(stepper.Step());
    EXPECT_FALSE(stepper.Step());
    EXPECT_EQ(pacer.ended, ended);
    EXPECT_EQ(stepper.frames(), c.framesRun);
  }
}

}  // namespace
