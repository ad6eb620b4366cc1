// The game's audio manager: music on one channel, effects on another. This first version
// keeps the scene's sounds and records what the game asks it to play; the mixer behind it
// arrives with the audio backend.
#pragma once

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
  };

  static SoundManager* Instance() { return instance_.Get(); }

  int maxSimultaneousSounds = 7;
  Sound background, button, coin, gameOver, tick, rewarded, unlock, jump, score;
  static void Fields(lb::FieldList<SoundManager>& f);

  void PlayMusic(Sound& music, bool loop);
  void PlaySound(Sound& sound, bool isSpecialSound = false, bool autoScaleVolume = true, float maxVolumeScale = 1.0f);

  /// Which member a Sound is ("jump", "gameOver", ...), for logs and tests.
  std::string NameOf(const Sound& sound) const;
  /// What was asked of the manager, oldest first: "music:background", "sound:jump", ...
  std::vector<std::string> requests;

  void Awake() override;
  void OnDestroy() override;

private:
  static lb::Ref<SoundManager> instance_;
};

}  // namespace Marvolt
