// The game's audio manager: background music on one channel, effects on another (and a third
// for effects marked special), an overlap limit per effect with the volume of overlapping
// copies turned down, the music and sound switches in the preferences store, and the spectrum
// of the output sampled 30 times a second and reduced to a few bands for the walls.
#pragma once

#include "platform/AudioSource.h"
#include "platform/Event.h"
#include "platform/World.h"

#include <string>
#include <vector>

namespace Marvolt {

class SoundManager : public lb::Component {
  LB_COMPONENT(SoundManager)
public:
  /// One playable effect or track: a clip and a counter of overlapping plays.
  struct Sound {
    lb::AssetPath clip;
    int simultaneousPlayCount = 0;
    static void Fields(lb::StructFields<Sound>& f) { f("clip", &Sound::clip); }
    /// The loaded clip, once asked for (null when it failed; then it is not asked again).
    lb::AudioClipPtr loaded;
    bool triedLoad = false;
  };
  enum class PlayingState : int32_t { Playing = 0, Paused = 1, Stopped = 2 };

  static SoundManager* Instance() { return instance_.Get(); }
  /// Raised with the new value when a switch really changes; static, never empty-checked by callers.
  static lb::Event<bool> MusicStatusChanged;
  static lb::Event<bool> SoundStatusChanged;

  int maxSimultaneousSounds = 7;
  Sound background, button, coin, gameOver, tick, rewarded, unlock, jump, score;
  /// Raw spectrum of the latest pass (512 bins) and its bands; made on the first frame.
  std::vector<float> spectrum;
  std::vector<float> sampleDownData;
  int numberOfSample = 8;
  /// Largest band of the latest pass (not a running maximum).
  float maxVol = 0.0f;
  int FFTsamplePerSecond = 30;
  lb::Ref<lb::AudioSource> bgmSource;
  lb::Ref<lb::AudioSource> sfxSource;
  lb::Ref<lb::AudioSource> specialSfxSource;
  static void Fields(lb::FieldList<SoundManager>& f);
  static void Methods(lb::MethodList<SoundManager>& m);

  void PlaySound(Sound& sound, bool isSpecialSound = false, bool autoScaleVolume = true, float maxVolumeScale = 1.0f);
  /// Plays `music` on the music channel from its start, muted while the music switch is off.
  void PlayMusic(Sound& music, bool loop = true);
  /// Plays `music` on the music channel from its start, heard whatever the music switch says
  /// (a song's preview in the song list).
  void PreviewMusic(Sound& music);
  /// Makes `music` the background music (the song the player chose): the clip that the game's
  /// first frame, and every later PlayMusic(background), plays.
  void SetBackground(const Sound& music);
  void PauseMusic();
  void ResumeMusic();
  void StopMusic();
  bool IsMusicOff();
  bool IsSoundOff();
  bool IsMuted();
  void SetMusicOn(bool isOn);
  void SetSoundOn(bool isOn);
  void ToggleMusic();
  void ToggleSound();
  PlayingState musicStateNow() const { return musicState; }
  /// The music channel plays a song's preview (heard whatever the switch says), not the game's music.
  bool IsPreviewing() const { return previewing_; }
  float PowerFactor() const { return powerFactor; }

  /// The clip of a sound, loaded on first use from its asset path.
  lb::AudioClipPtr ClipOf(Sound& sound);
  /// What a sound is called in the event stream: its clip's name, else its file's stem.
  static std::string NameOf(const Sound& sound);
  /// Writes a `sound` event for a play, pause, resume or stop on a channel.
  void ReportSound(const std::string& name, const char* channel, float volume, const char* action) const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

private:
  lb::Routine CRPlaySound(Sound* sound, bool isSpecialSound, bool autoScaleVolume, float maxVolumeScale);
  lb::Routine GetFFTData();
  void SampleDown();
  void ReportBands(std::uint64_t sample);
  lb::AudioSource* MusicChannel() const { return bgmSource.Get(); }
  void MuteEffects(bool mute);
  void ReportMusic(const char* action);

  static lb::Ref<SoundManager> instance_;
  static constexpr const char* MUTE_PREF_KEY = "MutePreference";
  static constexpr int MUTED = 1;
  static constexpr int UN_MUTED = 0;
  static constexpr const char* MUSIC_PREF_KEY = "MusicPreference";
  static constexpr int MUSIC_OFF = 0;
  static constexpr int MUSIC_ON = 1;
  static constexpr const char* SOUND_PREF_KEY = "SoundPreference";
  static constexpr int SOUND_OFF = 0;
  static constexpr int SOUND_ON = 1;

  float powerFactor = 1.0f;
  PlayingState musicState = PlayingState::Stopped;
  bool previewing_ = false;
  long passes_ = 0;
};

inline std::array<std::pair<SoundManager::PlayingState, const char*>, 3> EnumNames(SoundManager::PlayingState) {
  return {{{SoundManager::PlayingState::Playing, "Playing"},
           {SoundManager::PlayingState::Paused, "Paused"},
           {SoundManager::PlayingState::Stopped, "Stopped"}}};
}

}  // namespace Marvolt
