// Plays a replay on the game's own headless simulation: a fresh world on the game's assets,
// the session's stored values in memory, a clock standing at the session's start, no window,
// no sound device, no data folder and no network. The game's --replay and the leaderboard
// server's check both go through PlayReplay.
#pragma once

#include "app/FrameDriver.h"
#include "app/ReplayFile.h"
#include "platform/EventStream.h"

#include <functional>
#include <string>

namespace lb {
class NullAudioDevice;
}

namespace lb::app {

/// The frames of a replay as the loop's input and frame times.
class ReplayPlayback final : public InputSource, public FramePacer {
public:
  /// `device` takes each frame's recorded share of the sound before the frame.
  ReplayPlayback(const Replay& replay, World& world, NullAudioDevice& device)
      : replay_(replay), world_(world), device_(device) {}
  void Sample(long frame, InputState& state) override;
  double BeginFrame() override;

private:
  const Replay& replay_;
  World& world_;
  NullAudioDevice& device_;
  long next_ = 0;  ///< the frame whose time BeginFrame gives next (it comes before the input)
};

struct ReplayResult {
  ReplayOutcome reached;
  std::string song;        ///< the song of the last run ("builtin:N"); empty when no run started
  std::string dailyDay;    ///< the day whose daily course the last run ran; empty for an endless run
  std::string dailyBoard;  ///< that course's board ("daily:DAY:SONG"); empty for an endless run
  double length = 0.0;
  double gameTime = 0.0;  ///< the world's game time after the last frame
  int gameOvers = 0;
  double lastGameOver = -1.0;  ///< game time of the last game over
  long frames = 0;
  bool loaded = false;  ///< false: the game scene could not be loaded, or the song (see error)
  std::string error;    ///< why the replay's song cannot be played; empty otherwise
};

/// Plays `replay` whole; `events` (may be null) gets the event stream, `onFrame` (may be empty)
/// is called at the end of every frame.
ReplayResult PlayReplay(const Replay& replay, EventSink* events = nullptr,
                        const std::function<void(World&)>& onFrame = {});

/// The line `lanebeat --replay` ends with.
std::string ReplayLine(const ReplayResult& r);

}  // namespace lb::app
