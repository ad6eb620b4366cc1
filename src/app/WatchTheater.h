// Plays a recorded run back in the game: between two of the player's frames the player's
// world stands still (its class-wide state parked, its sound held) while the run plays on a
// world of its own on the same mixer, drawn in the window, at 1x or 2x; Escape, the X button
// or the run's end bring the player back to where they were. The player's input never reaches
// the run; the watched world keeps its values in memory and has no network and no data folder.
#pragma once

#include "app/ChannelGroup.h"
#include "app/MirrorAudio.h"
#include "app/FrameDriver.h"
#include "app/ReplayFile.h"
#include "platform/Audio.h"
#include "platform/Interface.h"
#include "platform/RunWatch.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lb {
class NullAudioDevice;
}

namespace lb::app {

class ReplayStage;

/// Replay frames run per frame while the part before the watched run is skipped: several
/// seconds of the recorded session a frame, while the window keeps drawing.
inline constexpr int kSkipFramesPerFrame = 400;
/// Real seconds the end of the run stays on screen before the player is back.
inline constexpr double kWatchEndHold = 1.0;

class WatchTheater final : public RunWatcher, public FrameInterlude {
public:
  /// `home` is the player's world and `homeAudio` the group it plays through; `mixer` the
  /// game's mixer, on which the watched run is heard.
  WatchTheater(World& home, ChannelGroup& homeAudio, Audio& mixer);
  ~WatchTheater() override;

  std::string Watch(std::string replay, std::string_view from) override;
  bool Watching() const override { return pending_ || stage_; }
  /// The loop's turn: while Watching, the viewer's frames from the loop's input and pacer.
  long RunBetween(long frame, long most, bool& quit) override;
  /// One of the viewer's frames while Watching (a watch asked for begins here): the viewer's
  /// controls, then the run's frames that `delta` real seconds cover, then the drawing.
  void ViewerFrame(const InputState& viewer, double delta);
  /// Ends a watch at once (the window closed).
  void Leave();
  /// Where the overlay's button `name` ("CloseBtn", "SpeedBtn") lies on the viewer's screen;
  /// nothing until the watched run shows.
  std::optional<PixelRect> ButtonRect(std::string_view name);
  /// The speed the run plays at (1 or 2) and whether the watched run itself is on screen yet.
  int speed() const { return speed_; }
  bool showing() const { return stage_ && visible_; }

  /// The loop the watched run's frames use: the player's own input (never the built-in player,
  /// which reads the player's world), the pacer under the recorder, the window's drawing of a
  /// world (none headless) and the audio device.
  void SetLoop(InputSource* viewer, FramePacer* pacer, std::function<void(World&)> draw, AudioDevice* device);

  /// Why `replay` cannot be watched in this game, for the player; empty when it can.
  static std::string Refusal(const Replay& replay, std::string_view error, bool songKnown);

private:
  struct Parked;
  void Begin();
  void End(bool complete);
  void Frame(const InputState& viewer, double delta);
  /// Runs the session's frames before the watched run, a slice; false when it never comes.
  bool SkipAhead();
  /// Runs the frames the viewer's `delta` real seconds cover at the speed.
  void PlayOn(double delta);
  bool Control(const InputState& viewer);
  void ShowOverlay(bool shown);
  void SetSpeed(int speed);

  World& home_;
  ChannelGroup& homeAudio_;
  Audio& mixer_;
  InputSource* viewer_ = nullptr;
  FramePacer* pacer_ = nullptr;
  std::function<void(World&)> draw_;
  AudioDevice* device_ = nullptr;

  bool pending_ = false;
  Replay replay_;
  std::string from_;
  std::unique_ptr<Parked> parked_;
  std::unique_ptr<Audio> runMixer_;  ///< the watched world's own, pulled a frame at a time
  std::unique_ptr<NullAudioDevice> runDevice_;
  std::unique_ptr<MirrorAudio> audio_;
  std::unique_ptr<ReplayStage> stage_;
  Ref<GameObject> overlay_;
  int speed_ = 1;
  bool visible_ = false;   ///< past the part before the watched run
  double owed_ = 0.0;      ///< game seconds the run is behind the viewer's clock
  double endHold_ = -1.0;  ///< real seconds left on the run's end; negative while it plays
};

}  // namespace lb::app
