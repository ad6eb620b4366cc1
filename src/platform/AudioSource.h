// The scene's audio channel: a component that owns one channel of the audio service, with the
// clip, loop, volume, mute and play-on-awake that the scene sets. Game code plays through it
// rather than through the service, so a channel lives exactly as long as its scene object.
// The channel is made on first use (Awake at the latest); without a free channel it is inert.
#pragma once

#include "platform/Audio.h"
#include "platform/World.h"

#include <memory>

namespace lb {

/// The clip at an asset path ("audio/sfx/jump.ogg") through the world's audio service; null
/// with a log line when the file is not in the asset folders, null when it is not audio.
AudioClipPtr LoadAudioAsset(World& world, const AssetPath& path);

class AudioSource final : public Component {
  LB_COMPONENT(AudioSource)
public:
  /// Clip loaded from the asset folders on first use; empty: no clip.
  AssetPath clip;
  bool loop = false;
  float volume = 1.0f;
  bool mute = false;
  /// Plays the clip when the component wakes and each time it is enabled again.
  bool playOnAwake = false;
  static void Fields(FieldList<AudioSource>& f);

  /// The channel, made on the first call; null when the service has none left. Owned here.
  AudioChannel* channel();
  /// The current clip (null when none or when it failed to load).
  AudioClipPtr Clip();
  /// Replaces the clip; the asset path field is cleared so the scene's clip is not reloaded.
  void SetClip(AudioClipPtr newClip);
  /// Loads the clip at an asset path ("audio/songs/song1.ogg"); null with a log line.
  AudioClipPtr LoadAsset(const AssetPath& path);
  void SetLoop(bool value);
  void SetVolume(float value);
  void SetMute(bool value);
  /// Plays the clip from its start.
  void Play();
  void Pause();
  /// Continues a paused clip where it stopped.
  void UnPause();
  void Stop();
  bool isPlaying();
  /// Position of the clip in seconds.
  double time();
  /// Plays `oneShot` on top of the clip at volume × volumeScale; a null clip plays nothing.
  void PlayOneShot(AudioClipPtr oneShot, float volumeScale = 1.0f);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

private:
  void Apply();
  std::unique_ptr<AudioChannel> channel_;
  bool made_ = false;
};

}  // namespace lb
