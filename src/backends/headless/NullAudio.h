// The audio service before a real one is set: no clips load, channels keep their settings and
// play nothing, and the spectrum is silence. Tests of game logic run on it.
#pragma once

#include "platform/Audio.h"

#include <algorithm>

namespace lb {

// Keeps the state of sound without the sound: a channel is stopped, playing or paused, held in two
// flags that are never both true. No time passes in it, so a started clip plays until it is
// paused, stopped or replaced. The service hands out such channels while its loaders return null,
// so a channel has a clip only if the caller got one elsewhere.
class NullAudioChannel final : public AudioChannel {
public:
  void SetClip(AudioClipPtr clip) override {
    clip_ = std::move(clip);
    playing_ = paused_ = false;
  }
  const AudioClipPtr& Clip() const override { return clip_; }
  void SetLoop(bool loop) override { loop_ = loop; }
  bool Loop() const override { return loop_; }
  void SetVolume(float v) override { volume_ = std::clamp(v, 0.0f, 1.0f); }
  float Volume() const override { return volume_; }
  void SetMute(bool m) override { mute_ = m; }
  bool Mute() const override { return mute_; }
  void Play() override {
    // Without a clip the channel ends up stopped, even if it was playing or paused before.
    playing_ = clip_ != nullptr;
    paused_ = false;
  }
  void Pause() override {
    // A stopped channel ignores this, so a later Resume cannot start what Play never did.
    if (playing_) paused_ = true, playing_ = false;
  }
  void Resume() override {
    if (paused_) paused_ = false, playing_ = true;
  }
  void Stop() override { playing_ = paused_ = false; }
  bool IsPlaying() const override { return playing_; }
  double Time() const override { return 0.0; }
  void SetTime(double) override {}
  void PlayOneShot(AudioClipPtr, float) override {}

private:
  AudioClipPtr clip_;
  bool loop_ = false, mute_ = false, playing_ = false, paused_ = false;
  float volume_ = 1.0f;
};

class NullAudio final : public Audio {
public:
  AudioClipPtr LoadResource(std::string_view, ClipLoadMode) override { return nullptr; }
  AudioClipPtr LoadFile(const std::filesystem::path&, ClipLoadMode) override { return nullptr; }
  std::unique_ptr<AudioChannel> CreateChannel() override { return std::make_unique<NullAudioChannel>(); }
  std::uint64_t GetSpectrum(float* out) override {
    // The caller's array must have room for kSpectrumBins floats.
    std::fill(out, out + kSpectrumBins, 0.0f);
    return 0;
  }
  bool StartRecording(const std::filesystem::path&) override { return false; }
  std::uint64_t FramesOutput() const override { return 0; }
};

}  // namespace lb
