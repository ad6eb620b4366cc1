// Plays a replay on the game's own headless simulation: a fresh world on the game's assets,
// the session's stored values in memory, a clock standing at the session's start, no window,
// no sound device, no data folder and no network. The game's --replay and the leaderboard
// server's check both go through PlayReplay.
#pragma once

#include "app/FrameDriver.h"
#include "app/NativeSetup.h"
#include "app/ReplayFile.h"
#include "app/ReplayTap.h"
#include "backends/headless/ManualClock.h"
#include "backends/headless/MemoryPreferences.h"
#include "platform/EventStream.h"

#include <functional>
#include <memory>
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

class ReplaySong;

/// A replay's world as the headless game builds its own (same physics, scene, event reporter,
/// the session's stored values in memory, its clock, the song it carries), on `audio`; the
/// game's --replay, the server's check and a watched run all play through one. The class-wide
/// game state is reset first, as a new process would have it.
class ReplayStage {
public:
  /// `device` (on `audio`'s mixer, taking by Take alone) takes each frame's recorded sound before
  /// the frame; `events` (may be null) gets the event stream; `endOfFrame` runs at each frame's end.
  ReplayStage(const Replay& replay, Audio& audio, NullAudioDevice& device, EventSink* events,
              std::function<void(World&, float)> endOfFrame);
  ~ReplayStage();
  ReplayStage(const ReplayStage&) = delete;
  ReplayStage& operator=(const ReplayStage&) = delete;

  /// False: the game scene could not be loaded, or the song (see error), and nothing plays.
  bool loaded() const { return loaded_; }
  /// Why the replay's song cannot be played; empty otherwise.
  const std::string& error() const { return error_; }
  World& world() { return *world_; }
  const ReplayTap& tap() const { return tap_; }
  /// Frames run so far.
  long frame() const { return frame_; }
  /// True once every frame has run, or the recorded game asked to quit.
  bool Done() const;
  /// The game seconds of the next frame (0 when done).
  double NextFrameSeconds() const;
  /// Runs the next frame.
  void Step();

private:
  const Replay& replay_;
  std::unique_ptr<ReplaySong> song_;  ///< made first, gone last: it puts the game's own songs back
  ReplayTap tap_;
  MemoryPreferences prefs_;
  ManualClock clock_;
  std::unique_ptr<World> world_;
  std::unique_ptr<NativeSetup> native_;
  std::unique_ptr<ReplayPlayback> playback_;
  InputState input_;
  std::string error_;
  long frame_ = 0;
  bool loaded_ = false;
  bool quit_ = false;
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

/// How a replay is heard. A check hears nothing: what a run reaches is the same whatever the
/// clips sound like (their lengths shape song time, and those are kept), and decoding the song
/// would be a good part of the check's work.
enum class ReplaySound { Decoded, Silent };

/// Plays `replay` whole; `events` (may be null) gets the event stream, `onFrame` (may be empty)
/// is called at the end of every frame.
ReplayResult PlayReplay(const Replay& replay, EventSink* events = nullptr,
                        const std::function<void(World&)>& onFrame = {}, ReplaySound sound = ReplaySound::Decoded);

/// The line `lanebeat --replay` ends with.
std::string ReplayLine(const ReplayResult& r);

}  // namespace lb::app
