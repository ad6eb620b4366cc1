// The shared outer loop: limits, input, the world's frame and the quit checks, in the same
// order for the headless game and the window.
#include "app/FrameDriver.h"

#include <algorithm>
#include <climits>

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
  if (interlude_ && !stopped_) {
    bool quit = false;
    frame_ += interlude_->RunBetween(frame_, FramesLeft(), quit);
    if (quit) stopped_ = true;
  }
  return true;
}

long FrameStepper::FramesLeft() const {
  long most = limits_.frames >= 0 ? limits_.frames - frame_ : -1;
  if (limits_.seconds >= 0 && limits_.frameSeconds > 0)
    most = std::min(most < 0 ? LONG_MAX : most, long(limits_.seconds / limits_.frameSeconds + 1e-9) + 1 - frame_);
  return std::max(most, -1L);
}

long RunFrames(World& world, InputSource* input, FramePacer& pacer, const FrameLimits& limits,
               FrameInterlude* interlude) {
  FrameStepper stepper(world, input, pacer, limits, interlude);
  while (stepper.Step()) {
  }
  return stepper.frames();
}

}  // namespace lb::app
