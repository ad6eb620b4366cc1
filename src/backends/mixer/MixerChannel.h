// One audio channel of the mixer, as the game holds it: its own settings on the main thread,
// and commands to the audio thread for the voices it starts (its clip and its one-shots).
#pragma once

#include <memory>

#include "backends/mixer/MixerClip.h"
#include "backends/mixer/MixerCore.h"
#include "platform/Audio.h"

namespace lb {

class Mixer;

class MixerChannel final : public AudioChannel {
public:
  MixerChannel(Mixer& mixer, int index);
  ~MixerChannel() override;
  MixerChannel(const MixerChannel&) = delete;
  MixerChannel& operator=(const MixerChannel&) = delete;

  void SetClip(AudioClipPtr clip) override;
  const AudioClipPtr& Clip() const override { return clip; }
  void SetLoop(bool loop) override;
  bool Loop() const override { return loop; }
  void SetVolume(float volume) override;
  float Volume() const override { return volume; }
  void SetMute(bool mute) override;
  bool Mute() const override { return mute; }
  void Play() override;
  void Pause() override;
  void Resume() override;
  void Stop() override;
  bool IsPlaying() const override;
  double Time() const override;
  void SetTime(double seconds) override;
  void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f) override;

  /// The mixer is going away: every call from now on does nothing.
  void Orphan() { mixer = nullptr; }

private:
  enum class State { Stopped, Playing, Paused };
  bool ClipVoiceAlive() const;
  void StopClipVoice();
  void SendGain();

  Mixer* mixer;
  int index;
  AudioClipPtr clip;
  std::shared_ptr<const MixerClip> mixerClip;
  bool loop = false;
  float volume = 1.0f;
  bool mute = false;
  State state = State::Stopped;
  VoiceId clipVoice;
};

}  // namespace lb
