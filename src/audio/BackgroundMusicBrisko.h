// The menu layer's song player: plays the song the player chose from a fixed list of clips
// (a song's id is its index), lets a song be previewed, and goes back to the chosen one. With
// a sound manager in the game the chosen song is the game's background music and plays on its
// music channel, so one song plays at a time and the music switch holds; without one it plays
// on the audio channel of its own scene object. The first player stays for the game.
#pragma once

#include "audio/SoundManager.h"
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
  /// Plays a song without selecting it, heard whatever the music switch says.
  void PreviewMusic(int id);
  /// Goes back to the selected song, from its start.
  void ContinueBackgroundMusic();
  /// When a preview is playing, goes back to the selected song (muted again if the music is
  /// off); otherwise nothing. The song list calls it as it closes.
  void EndPreview();
  /// Whether `id` names a song of the list.
  bool HasSong(int id) const { return id >= 0 && std::size_t(id) < clips.size(); }

  void Awake() override;
  void OnDestroy() override;

private:
  /// Song `id` with its clip loaded (null clip when the file is missing); `id` must be in the list.
  SoundManager::Sound& Song(int id);
  /// Plays song `id` from its start; a preview is heard whatever the music switch says.
  void Play(int id, bool preview);
  void ReportStart(int id);
  /// Plays the selected song at the end of the frame unless the music has started by then.
  lb::Routine PlayUnlessPlaying();

  static inline lb::Ref<BackgroundMusicBrisko> instance_;
  lb::Ref<lb::AudioSource> audio;
  std::vector<SoundManager::Sound> songs_;
  SoundManager::Sound noSong_;
  /// A preview plays on this player's own channel (no sound manager in the game).
  bool previewing_ = false;
};

}  // namespace Marvolt
