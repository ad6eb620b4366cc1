// The component types of audio/, in one list next to the classes.
#include "audio/AudioComponents.h"

#include "audio/BackgroundMusicBrisko.h"
#include "audio/BeatPulse.h"
#include "audio/Brisko_SoundManager.h"
#include "audio/MovingWall.h"
#include "audio/MusicItem.h"
#include "audio/SoundManager.h"
#include "audio/SoundToggleButton.h"
#include "audio/SpectrumPeak.h"
#include "audio/Wall.h"
#include "audio/WallManager.h"

namespace Marvolt {

using namespace lb;

// Fills the caller's registry with one Add call per component class and keeps no state of its own,
// so a new class in this folder needs both its header included above and a line here before scenes
// can name it.
void RegisterAudioComponents(ComponentRegistry& registry) {
  registry.Add<SoundManager>();
  registry.Add<Wall>();
  registry.Add<MovingWall>();
  registry.Add<WallManager>();
  registry.Add<BackgroundMusicBrisko>();
  registry.Add<MusicItem>();
  registry.Add<Brisko_SoundManager>();
  registry.Add<SoundToggleButton>();
  registry.Add<SpectrumPeak>();
  registry.Add<BeatPulse>();
}

}  // namespace Marvolt
