// The shared outer loop: limits, input, the world's frame and the quit checks, in the same
// order for the headless game and the window.
#include "app/FrameDriver.h"

namespace lb::app {

namespace {

bool LimitReached(const World& world, const FrameLimits& limits, long frame) {
  if (limits.frames >= 0 && frame >= limits.frames) return true;
  if (limits.seconds < 0) return false;
  // A sum of frame times drifts; headless the frame number times the frame time does not.
  if (limits.frameSeconds > 0) return double(frame) * limits.frameSeconds > limits.seconds + 1e-9;
  return world.time().time > limits.seconds;
}

}  // namespace

bool FrameStepper::Step() {
  if (stopped_ || LimitReached(world_, limits_, frame_)) return false;
  pacer_.BeforeInput(state_);
  // The frame's length is known before its input, so a script timed in seconds is read
  // against the clock of the frame it goes into.
  const double delta = pacer_.BeginFrame();
  if (input_) input_->SampleAt(frame_, world_.UnscaledTimeOfNextFrame(delta), state_);
  else state_.BeginFrame();
  if (state_.quitRequested) {
    stopped_ = true;
    return false;
  }
  world_.RunFrame(state_, delta);
  pacer_.EndFrame();
  ++frame_;
  // A quit the player confirmed in the game ends the loop like closing the window.
  if (world_.quitRequested()) stopped_ = true;
  return true;
}

long RunFrames(World& world, InputSource* input, FramePacer& pacer, const FrameLimits& limits) {
  FrameStepper stepper(world, input, pacer, limits);
  while (stepper.Step()) {
  }
  return stepper.frames();
}

}  // namespace lb::app
