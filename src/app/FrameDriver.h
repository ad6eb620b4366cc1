// The outer loop both programs share: when to stop, where the frame's input comes from, and
// the one call into the world a frame. The headless game and the window differ only in what a
// FramePacer does around it (a fixed frame time, or polling, swapping and waiting out the cap).
#pragma once

#include "platform/Input.h"
#include "platform/World.h"

namespace lb::app {

/// What differs between the headless and the windowed loop, called around each frame.
class FramePacer {
public:
  virtual ~FramePacer() = default;
  /// Before the frame's input is sampled: the window polls its own events into `state` here.
  virtual void BeforeInput(InputState& /*state*/) {}
  /// Before the frame's input is sampled and the world runs it: the real seconds since the last one.
  virtual double BeginFrame() = 0;
  /// After the world has run the frame (swap, first-frame note, the frame-rate cap).
  virtual void EndFrame() {}
};

/// When the loop stops by itself. Negative values: no limit.
struct FrameLimits {
  long frames = -1;
  double seconds = -1.0;
  /// Above zero: `seconds` counts frames of this length (headless, where a frame is exact);
  /// zero: `seconds` is read from the world's game time (the window).
  double frameSeconds = 0.0;
};

/// Frames that run between two of the world's own, off its record: a watched run plays there.
class FrameInterlude {
public:
  virtual ~FrameInterlude() = default;
  /// Runs, when due, frames of its own numbered from `frame`, at most `most` (negative: no
  /// limit); how many (they count toward the limits). Sets `quit` when the window was closed.
  virtual long RunBetween(long frame, long most, bool& quit) = 0;
};

/// The loop one frame at a time, for a caller that is itself called once a frame (the browser's
/// animation frames). RunFrames is this stepped until it stops.
class FrameStepper {
public:
  /// `interlude` (may be null) gets its turn after each frame.
  FrameStepper(World& world, InputSource* input, FramePacer& pacer, const FrameLimits& limits,
               FrameInterlude* interlude = nullptr)
      : world_(world), input_(input), pacer_(pacer), limits_(limits), interlude_(interlude) {}
  /// Runs the next frame; false (running none) once a limit is reached, the window was closed or
  /// the game asked to quit.
  bool Step();
  /// The frames run so far.
  long frames() const { return frame_; }
  /// Frames the limits leave (negative: no limit).
  long FramesLeft() const;

private:
  World& world_;
  InputSource* input_;
  FramePacer& pacer_;
  FrameLimits limits_;
  FrameInterlude* interlude_;
  InputState state_;
  long frame_ = 0;
  bool stopped_ = false;
};

/// Runs frames until a limit is reached, the window is closed or the game asks to quit. The
/// input comes from `input` (none: an empty input every frame); `interlude` (may be null) gets
/// its turn after each frame. Returns the frames run.
long RunFrames(World& world, InputSource* input, FramePacer& pacer, const FrameLimits& limits,
               FrameInterlude* interlude = nullptr);

}  // namespace lb::app
