// The audio service one world plays through: everything goes on to the shared mixer, and the
// channels this world made can be held together (paused where they are, and resumed). The
// player's world is held while a watched run is heard on the same mixer.
#pragma once

#include "platform/Audio.h"

#include <memory>
#include <vector>

namespace lb::app {

class ChannelGroup final : public Audio {
public:
  explicit ChannelGroup(Audio& inner) : inner_(inner) {}
  ~ChannelGroup() override;
  ChannelGroup(const ChannelGroup&) = delete;
  ChannelGroup& operator=(const ChannelGroup&) = delete;

  AudioClipPtr LoadResource(std::string_view path, ClipLoadMode mode) override {
    return inner_.LoadResource(path, mode);
  }
  AudioClipPtr LoadFile(const std::filesystem::path& path, ClipLoadMode mode) override {
    return inner_.LoadFile(path, mode);
  }
  AudioClipPtr LoadSong(const std::filesystem::path& path, const std::string& name, float gain,
                        double seconds = 0.0) override {
    return inner_.LoadSong(path, name, gain, seconds);
  }
  std::unique_ptr<AudioChannel> CreateChannel() override;
  std::uint64_t GetSpectrum(float* out) override { return inner_.GetSpectrum(out); }
  bool StartRecording(const std::filesystem::path& path) override { return inner_.StartRecording(path); }
  std::uint64_t FramesOutput() const override { return inner_.FramesOutput(); }

  /// Pauses every channel of the group that plays now (true), or resumes those (false).
  void Hold(bool hold);

  class Member;

private:
  friend class Member;
  Audio& inner_;
  std::vector<Member*> members_;
};

}  // namespace lb::app
