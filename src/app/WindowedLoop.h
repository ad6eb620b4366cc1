// The game's frames in a window: real time (or the headless clock, --fixed-clock), the frame-rate
// cap, the engine's pause while the window is in the background, the 3D scene and the interface
// drawn each frame, and the screenshot of the last frame.
#pragma once

#include "app/CommandLine.h"
#include "app/FrameDriver.h"
#include "app/FrameTimes.h"
#include "platform/Audio.h"
#include "platform/Window.h"
#include "platform/World.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace lb {
class Renderer;
}

namespace lb::app {

struct WindowedSettings {
  /// Pause game time, audio and save the preferences while the window is in the background.
  bool pauseInBackground = true;
  /// False when the input comes from a script: the window is then polled for its own events.
  bool inputPollsWindow = true;
  /// Where the loop records each frame's time (start to next start); none when null.
  FrameTimes* frameTimes = nullptr;
  /// Runs the frames in place of RunFrames (the replay recorder sits in between); none: RunFrames.
  std::function<long(InputSource&, FramePacer&, const FrameLimits&)> runFrames;
  /// Where the loop puts its drawing of any world (a watched run's) while it runs; none: not kept.
  std::function<void(World&)>* drawWorld = nullptr;
};

/// A frame later than the cap's period by more than this counts as late.
inline constexpr double kLateFrameMs = 4.0;

/// The pace of a scene that sets no frame rate, on a window without vsync.
inline constexpr int kUnsyncedFrameRate = 60;

/// The frame rate the loop holds the window to now; 0 when nothing but vsync paces it.
inline int FrameCap(const World& world, const Window& window, bool uncapped) {
  if (uncapped) return 0;
  // A scene that sets no rate runs at the display's pace; where no vsync gives one (software
  // GL, a virtual X server) a short scene like the intro would otherwise spin the processor.
  if (world.targetFrameRate <= 0 && !window.VsyncOn()) return kUnsyncedFrameRate;
  return std::max(world.targetFrameRate, 0);
}

/// Runs frames until the window closes or --frames/--seconds are used up. `input` is the window
/// itself or the built-in player reading it. Logs the frame-time percentiles at the end. Returns
/// the exit code.
int RunWindowedLoop(World& world, Window& window, Renderer& renderer, InputSource& input, AudioDevice& audio,
                    const Options& options, const WindowedSettings& settings,
                    std::chrono::steady_clock::time_point processStart);

}  // namespace lb::app
