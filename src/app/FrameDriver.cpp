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

long RunFrames(World& world, InputSource* input, FramePacer& pacer, const FrameLimits& limits,
               FrameInterlude* interlude) {
  InputState state;
  long frame = 0;
  for (; !LimitReached(world, limits, frame); ++frame) {
    pacer.BeforeInput(state);
    // The frame's length is known before its input, so a script timed in seconds is read
    // against the clock of the frame it goes into.
    const double delta = pacer.BeginFrame();
    if (input) input->SampleAt(frame, world.UnscaledTimeOfNextFrame(delta), state);
    else state.BeginFrame();
    if (state.quitRequested) break;
    world.RunFrame(state, delta);
    pacer.EndFrame();
    // A quit the player confirmed in the game ends the loop like closing the window.
    if (world.quitRequested()) return frame + 1;
    if (interlude) {
      bool quit = false;
      long most = limits.frames >= 0 ? limits.frames - (frame + 1) : -1;
      if (limits.seconds >= 0 && limits.frameSeconds > 0)
        most = std::min(most < 0 ? LONG_MAX : most, long(limits.seconds / limits.frameSeconds + 1e-9) - frame);
      frame += interlude->RunBetween(frame + 1, std::max(most, -1L), quit);
      if (quit) return frame + 1;
    }
  }
  return frame;
}

}  // namespace lb::app
