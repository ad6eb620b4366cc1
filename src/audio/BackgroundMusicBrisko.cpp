// The song player: selection persisted under "Selectedsong", previews that leave it alone, and
// the chosen song handed to the sound manager as the game's background music.
#include "audio/BackgroundMusicBrisko.h"
#include "platform/SingleInstance.h"

#include "platform/Log.h"

#include <filesystem>
#include <string>

namespace Marvolt {

using namespace lb;

namespace {
const char* const SELECTED_SONG_KEY = "Selectedsong";
}

void BackgroundMusicBrisko::Awake() {
  if (!lb::KeepFirstInstance(instance_, this, lb::CopyRemoval::AtEndOfFrame)) return;
  audio = GetComponent<AudioSource>();
  if (!audio && !SoundManager::Instance())
    Log::Warning("BackgroundMusicBrisko on ", gameObject()->name(), " has no AudioSource; songs stay silent");
  // A first start can choose the first song, so the song list offers at least one choice.
  if (!Prefs().HasKey("Unlockedhangersong0")) Prefs().SetInt("Unlockedhangersong0", 1);
  int stored = Prefs().GetInt(SELECTED_SONG_KEY, 0);
  if (!HasSong(stored) && !clips.empty()) {
    // Kept in the store as it is (a later list may hold it); the first song plays meanwhile.
    Log::Warning("BackgroundMusicBrisko: the stored song ", stored, " is not in the list of ", clips.size(),
                 "; playing the first song");
    stored = 0;
  }
  SoundManager* sound = SoundManager::Instance();
  if (clips.empty()) {
    // Nothing to choose from: the sound manager keeps the scene's own background music.
    Log::Warning("BackgroundMusicBrisko on ", gameObject()->name(), " lists no songs");
    return;
  }
  if (!sound || !EnabledMusic) return SelectMusic(stored);
  // The game's first frame starts the background music; playing it here as well would start
  // the same song twice in one frame. A scene without a game manager gets it at the frame's end.
  SelectedMusicID = stored;
  sound->SetBackground(Song(stored));
  StartRoutine(PlayUnlessPlaying());
}

Routine BackgroundMusicBrisko::PlayUnlessPlaying() {
  co_await EndOfFrame{};
  SoundManager* sound = SoundManager::Instance();
  if (sound && sound->musicStateNow() != SoundManager::PlayingState::Playing) Play(SelectedMusicID, false);
}

void BackgroundMusicBrisko::OnDestroy() { lb::ReleaseInstance(instance_, this); }

SoundManager::Sound& BackgroundMusicBrisko::Song(int id) {
  // A song that is not in the list plays nothing (a silent, empty sound) rather than reading
  // past the list.
  if (!HasSong(id)) {
    noSong_ = SoundManager::Sound{};
    return noSong_;
  }
  if (songs_.size() != clips.size()) songs_.assign(clips.size(), SoundManager::Sound{});
  SoundManager::Sound& song = songs_[std::size_t(id)];
  if (!song.triedLoad) {
    song.clip = clips[std::size_t(id)];
    song.loaded = LoadAudioAsset(world(), song.clip);
    song.triedLoad = true;
  }
  return song;
}

void BackgroundMusicBrisko::ReportStart(int id) {
  const SoundManager::Sound& song = Song(id);
  // Without a loaded clip the song is named after its file, as the clip would be.
  const std::string name = song.loaded ? song.loaded->Name() : std::filesystem::path(song.clip.path).stem().string();
  EmitEvent("sound",
            {{"name", name}, {"channel", "music"}, {"volume", audio ? audio->volume : 0.0f}, {"action", "play"}});
}

void BackgroundMusicBrisko::Play(int id, bool preview) {
  if (SoundManager* sound = SoundManager::Instance()) {
    if (preview) sound->PreviewMusic(Song(id));
    else sound->PlayMusic(sound->background);
    return;
  }
  if (!audio) return;
  audio->Stop();
  audio->SetClip(Song(id).loaded);
  audio->Play();
  previewing_ = preview;
  ReportStart(id);
}

void BackgroundMusicBrisko::SelectMusic(int id) {
  if (!HasSong(id)) {
    Log::Warning("BackgroundMusicBrisko: song ", id, " is not in the list of ", clips.size(), "; selection kept");
    return;
  }
  SelectedMusicID = id;
  previewing_ = false;
  SoundManager* sound = SoundManager::Instance();
  if (sound) sound->SetBackground(Song(id));
  if (EnabledMusic) return Play(id, false);
  if (sound) {
    sound->StopMusic();
  } else if (audio) {
    audio->Stop();
    audio->SetClip(Song(id).loaded);
  }
}

void BackgroundMusicBrisko::PreviewMusic(int id) {
  if (!HasSong(id)) {
    Log::Warning("BackgroundMusicBrisko: song ", id, " is not in the list of ", clips.size(), "; nothing previewed");
    return;
  }
  Play(id, true);
}

void BackgroundMusicBrisko::ContinueBackgroundMusic() {
  if (!HasSong(SelectedMusicID)) return;
  SoundManager* sound = SoundManager::Instance();
  if (sound) sound->SetBackground(Song(SelectedMusicID));
  if (EnabledMusic) return Play(SelectedMusicID, false);
  // The chosen song is only loaded: a preview must not go on in its place.
  previewing_ = false;
  if (sound) sound->StopMusic();
  else if (audio) audio->Stop();
}

void BackgroundMusicBrisko::EndPreview() {
  const SoundManager* sound = SoundManager::Instance();
  // Left playing, a locked song's preview would be the music of the runs (and the tempo their
  // course is laid to) for free.
  if (sound ? sound->IsPreviewing() : previewing_) ContinueBackgroundMusic();
}

}  // namespace Marvolt
