// The menu layer's simple music and effects player: clips loaded by name from the built-in
// resources ("Music/<name>", "Music/Sfx/<name>"), its own mute flags (not stored), and a
// temporary mute of both channels that the ads layer uses around a rewarded video.
#pragma once

#include "platform/AudioSource.h"
#include "platform/World.h"

#include <array>
#include <utility>

namespace Marvolt {

class Brisko_SoundManager : public lb::Component {
  LB_COMPONENT(Brisko_SoundManager)
public:
  /// A value's name is also its clip's name.
  enum class AudioFileType : int32_t { BackgroundMusic = 0, GameOver = 1, ButtonClick = 2 };

  static Brisko_SoundManager* Instance() { return instance_.Get(); }

  lb::Ref<lb::AudioSource> audioSourceMusic;
  lb::Ref<lb::AudioSource> audioSourceSfx;
  static void Fields(lb::FieldList<Brisko_SoundManager>& f) {
    f("audioSourceMusic", &Brisko_SoundManager::audioSourceMusic)("audioSourceSfx",
                                                                  &Brisko_SoundManager::audioSourceSfx);
  }
  static void Methods(lb::MethodList<Brisko_SoundManager>& m) {
    m("MuteAudioTemp", &Brisko_SoundManager::MuteAudioTemp)("ContinueAudio", &Brisko_SoundManager::ContinueAudio)(
        "MuteMusic", &Brisko_SoundManager::MuteMusic)("MuteSfx", &Brisko_SoundManager::MuteSfx);
  }

  static const char* NameOf(AudioFileType type);

  /// Mutes both channels; the stored mute settings stay as they are.
  void MuteAudioTemp();
  /// Gives both channels their stored mute settings again.
  void ContinueAudio();
  void MuteMusic(bool mute);
  void MuteSfx(bool mute);
  /// Loads and plays the music clip of `type` unless music is muted or that clip is loaded.
  void PlayMusic(AudioFileType type);
  /// Plays the effect of `type` from its start, replacing any effect still playing.
  void PlaySound(AudioFileType type);
  bool mutedMusic() const { return bMutedMusic; }
  bool mutedSfx() const { return bMutedSfx; }

  void Awake() override;
  void OnDestroy() override;

private:
  void Report(const char* channel, lb::AudioSource* source) const;
  static inline lb::Ref<Brisko_SoundManager> instance_;
  bool bMutedMusic = false;
  bool bMutedSfx = false;
};

inline std::array<std::pair<Brisko_SoundManager::AudioFileType, const char*>, 3> EnumNames(
    Brisko_SoundManager::AudioFileType) {
  return {{{Brisko_SoundManager::AudioFileType::BackgroundMusic, "BackgroundMusic"},
           {Brisko_SoundManager::AudioFileType::GameOver, "GameOver"},
           {Brisko_SoundManager::AudioFileType::ButtonClick, "ButtonClick"}}};
}

}  // namespace Marvolt
