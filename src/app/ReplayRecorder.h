// Records the session as the shared frame loop runs it: sits between the loop and the real
// input and pacer, keeps each frame as the world got it, and at every game over hands a whole
// replay of the session so far to `onRun`. The window's frame times are rounded to 1 ms
// (the rest carried to the next frame, so game time keeps to the clock) so they code small.
#pragma once

#include "app/FrameDriver.h"
#include "app/ReplayFile.h"
#include "app/ReplayPrefs.h"
#include "app/ReplayTap.h"
#include "platform/Audio.h"

#include <functional>

namespace lb::app {

class ReplayRecorder final : public InputSource, public FramePacer {
public:
  /// `base` holds the header (seed, version, clock, settings); `input` may be null; `sound` is
  /// the mixer whose output the device takes (null: none is kept).
  ReplayRecorder(World& world, Replay base, InputSource* input, FramePacer& pacer, const ReplayTap& tap,
                 const RecordingPreferences* prefs, bool roundFrameTimes, const Audio* sound);

  void Sample(long frame, InputState& state) override;
  void SampleAt(long frame, double seconds, InputState& state) override;
  void BeforeInput(InputState& state) override { pacer_.BeforeInput(state); }
  double BeginFrame() override;
  void EndFrame() override;

  /// Called with the replay of the session up to each game over.
  std::function<void(const Replay&)> onRun;
  /// At the session's end: a run still going is kept as it stands.
  void Finish();
  /// The replay of everything recorded so far.
  Replay Snapshot() const;

private:
  World& world_;
  Replay replay_;
  InputSource* input_;
  FramePacer& pacer_;
  const ReplayTap& tap_;
  const RecordingPreferences* prefs_;
  bool round_;
  double carry_ = 0.0;
  double pendingDt_ = 0.0;  ///< the frame's time, known before its input
  const Audio* sound_;
  std::uint64_t soundTaken_ = 0;    ///< the mixer's output when the frame before began
  std::uint32_t pendingAudio_ = 0;  ///< the output taken since, known with the frame's time
  int gameOversSent_ = 0;
};

/// What every replay of a session starts with: the game, the seed, the first scene, the
/// settings that shape the course and the clock as the session began.
Replay SessionReplayBase(std::uint64_t seed, World& world, const std::string& firstScene);

/// The frame as a replay keeps it; `texts` gets the typed text, if any.
ReplayFrame FrameOf(const InputState& state, double dt, glm::ivec2 screen, std::vector<std::string>& texts,
                    std::uint32_t audio = 0);
/// The input a replay frame stands for, over `state` (kept from the frame before).
void ApplyFrame(const ReplayFrame& f, const std::vector<std::string>& texts, InputState& state);

}  // namespace lb::app
