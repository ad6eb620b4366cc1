// The menu layer's song player: plays the song the player chose from a fixed list of clips
// (a song's id is its index), lets a song be previewed, and goes back to the chosen one. With
// a sound manager in the game the chosen song is the game's background music and plays on its
// music channel, so one song plays at a time and the music switch holds; without one it plays
// on the audio channel of its own scene object. The first player stays for the game. A song
// of the player's own (from the song library) may be chosen instead; it is kept by its file's
// path and plays once its analysis has begun to come in, and a file dropped on the window is
// taken into the library and chosen.
#pragma once

#include "audio/SongLibrary.h"
#include "audio/SoundManager.h"
#include "platform/AudioSource.h"
#include "platform/World.h"

#include <optional>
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
  /// Chooses the library's song at `index` (Songs() of the library); one that cannot play yet
  /// is chosen once it can. SelectedMusicID is -1 while a song of the library is chosen.
  void SelectImported(std::size_t index);
  /// Plays the library's song at `index` without choosing it (when it can play).
  void PreviewImported(std::size_t index);
  /// Goes back from a chosen song of the library to the built-in `id` (the song list's choice).
  void ForgetImported();
  /// The file of the chosen song of the library; empty when a built-in song is chosen.
  const std::string& ChosenFile() const { return chosenFile_; }
  /// The chosen song of the library, when one is chosen and playing it has begun.
  const LibrarySong* PlayingImported() const;
  /// Keeps `score` as the best on the song of the library playing now (Best_<hash>) when it
  /// beats it; the best, or nothing when a built-in song plays.
  std::optional<int> KeepSongBest(int score);
  /// The store key that keeps the chosen file.
  static constexpr const char* kChosenFileKey = "SelectedSongFile";

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

private:
  /// Song `id` with its clip loaded (null clip when the file is missing); `id` must be in the list.
  SoundManager::Sound& Song(int id);
  /// Plays song `id` from its start; a preview is heard whatever the music switch says.
  void Play(int id, bool preview);
  void ReportStart(int id);
  /// Plays the selected song at the end of the frame unless the music has started by then.
  lb::Routine PlayUnlessPlaying();

  /// The library's song of `file` as a sound of its own, loaded on first use.
  SoundManager::Sound& ImportedSound(const LibrarySong& song);
  /// Switches to the chosen song of the library once it can play (outside a run).
  void TakeChosenWhenReady(bool play = true);
  void TakeDrops();

  static inline lb::Ref<BackgroundMusicBrisko> instance_;
  std::string chosenFile_;
  bool importedPlaying_ = false;
  SoundManager::Sound imported_;
  lb::Ref<lb::AudioSource> audio;
  std::vector<SoundManager::Sound> songs_;
  SoundManager::Sound noSong_;
  /// A preview plays on this player's own channel (no sound manager in the game).
  bool previewing_ = false;
};

}  // namespace Marvolt
