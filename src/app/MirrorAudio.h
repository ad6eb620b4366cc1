// The audio of a watched run: the run's world plays on a mixer of its own, pulled exactly one
// frame's samples a frame by a null device as a replay is played headless (its course follows
// the music's position, so that position must keep to the run's own frames), and everything it
// plays is echoed on the game's mixer, which the player hears. The echo is kept near the run's
// position; what the game reads (positions, the spectrum) always comes from the run's mixer.
#pragma once

#include "platform/Audio.h"

#include <map>
#include <memory>
#include <vector>

namespace lb::app {

class MirrorAudio final : public Audio {
public:
  /// `run` is the watched world's own mixer, `echo` the one the player hears.
  MirrorAudio(Audio& run, Audio& echo) : run_(run), echo_(echo) {}
  ~MirrorAudio() override;
  MirrorAudio(const MirrorAudio&) = delete;
  MirrorAudio& operator=(const MirrorAudio&) = delete;

  AudioClipPtr LoadResource(std::string_view path, ClipLoadMode mode) override;
  AudioClipPtr LoadFile(const std::filesystem::path& path, ClipLoadMode mode) override;
  AudioClipPtr LoadSong(const std::filesystem::path& path, const std::string& name, float gain,
                        double seconds = 0.0) override;
  std::unique_ptr<AudioChannel> CreateChannel() override;
  std::uint64_t GetSpectrum(float* out) override { return run_.GetSpectrum(out); }
  bool StartRecording(const std::filesystem::path&) override { return false; }
  std::uint64_t FramesOutput() const override { return run_.FramesOutput(); }

  /// Silences the echo (the part of a session before the watched run), or lets it be heard.
  void SetSilenced(bool silenced);
  /// Moves every echo that strays more than `tolerance` seconds from the run's position back to it.
  void Follow(double tolerance);

  class Pair;

private:
  friend class Pair;
  /// The echo's copy of a clip the run's mixer loaded (null when there is none).
  AudioClipPtr EchoOf(const AudioClipPtr& clip) const;
  AudioClipPtr Keep(AudioClipPtr run, AudioClipPtr echo);

  Audio& run_;
  Audio& echo_;
  std::map<const AudioClip*, std::pair<std::weak_ptr<const AudioClip>, AudioClipPtr>> echoes_;
  std::vector<Pair*> pairs_;
  bool silenced_ = false;
};

}  // namespace lb::app
