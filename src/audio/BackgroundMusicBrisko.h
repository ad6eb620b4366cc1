// The menu layer's song player: plays the song the player chose from a fixed list of clips
// (a song's id is its index), lets a song be previewed, and goes back to the chosen one. It
// plays on the audio channel of its own scene object; the first player stays for the game.
#pragma once

#include "platform/AudioSource.h"
#include "platform/World.h"

#include <vector>

namespace Marvolt {

class BackgroundMusicBrisko : public lb::Component {
  LB_COMPONENT(BackgroundMusicBrisko)
public:
  static BackgroundMusicBrisko* instance() { return instance_.Get(); }

  /// The songs, by asset path; loaded on first play.
  std::vector<lb::AssetPath> clips;
  /// When false, selecting a song loads it without playing it.
  bool EnabledMusic = true;
  int SelectedMusicID = 0;
  static void Fields(lb::FieldList<BackgroundMusicBrisko>& f) {
    f("clips", &BackgroundMusicBrisko::clips)("EnabledMusic", &BackgroundMusicBrisko::EnabledMusic)(
        "SelectedMusicID", &BackgroundMusicBrisko::SelectedMusicID);
  }
  static void Methods(lb::MethodList<BackgroundMusicBrisko>& m) {
    m("SelectMusic", &BackgroundMusicBrisko::SelectMusic)("PreviewMusic", &BackgroundMusicBrisko::PreviewMusic)(
        "ContinueBackgroundMusic", &BackgroundMusicBrisko::ContinueBackgroundMusic);
  }

  /// Selects and plays a song (only loads it when EnabledMusic is off). An id outside the
  /// list is refused with a log line.
  void SelectMusic(int id);
  /// Plays a song without selecting it.
  void PreviewMusic(int id);
  /// Goes back to the selected song, from its start.
  void ContinueBackgroundMusic();

  void Awake() override;
  void OnDestroy() override;

private:
  bool LoadSong(int id);
  void ReportStart(int id);

  static inline lb::Ref<BackgroundMusicBrisko> instance_;
  lb::Ref<lb::AudioSource> audio;
  std::vector<lb::AudioClipPtr> loaded_;
};

}  // namespace Marvolt
