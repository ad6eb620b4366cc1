// The song player's side for the player's own songs: choosing one of the library, playing it
// once its head is analysed (outside a run), and taking in files dropped on the window.
#include "audio/BackgroundMusicBrisko.h"

#include "game/GameManager.h"
#include "platform/Log.h"

#include <algorithm>

namespace Marvolt {

using namespace lb;

namespace {
const LibrarySong* SongOfFile(const std::string& file) {
  const SongLibrary* library = CurrentSongLibrary();
  if (!library || file.empty()) return nullptr;
  for (const LibrarySong& s : library->Songs())
    if (!s.removed && s.path.string() == file) return &s;
  return nullptr;
}
}  // namespace

SoundManager::Sound& BackgroundMusicBrisko::ImportedSound(const LibrarySong& song) {
  // Keyed by the file and its identity, so a changed file is loaded anew.
  const std::string key = "song:" + song.path.string() + "#" + song.hash;
  if (imported_.clip.path != key) {
    imported_ = SoundManager::Sound{};
    imported_.clip.path = key;
    // The clip lasts as long as the analysis decoded, so the song loops where its beats do.
    imported_.loaded = world().audio().LoadSong(song.path, song.ClipName(), song.gain,
                                                song.analysis ? song.analysis->duration : 0.0);
    imported_.triedLoad = true;
  }
  return imported_;
}

void BackgroundMusicBrisko::SelectImported(std::size_t index) {
  const SongLibrary* library = CurrentSongLibrary();
  if (!library || index >= library->Songs().size()) return;
  chosenFile_ = library->Songs()[index].path.string();
  Prefs().SetString(kChosenFileKey, chosenFile_);
  importedPlaying_ = false;
  TakeChosenWhenReady();
}

void BackgroundMusicBrisko::PreviewImported(std::size_t index) {
  const SongLibrary* library = CurrentSongLibrary();
  SoundManager* sound = SoundManager::Instance();
  if (!library || !sound || index >= library->Songs().size() || !library->Songs()[index].Playable()) return;
  SoundManager::Sound& song = ImportedSound(library->Songs()[index]);
  if (song.loaded) sound->PreviewMusic(song);
}

void BackgroundMusicBrisko::ForgetImported() {
  chosenFile_.clear();
  importedPlaying_ = false;
  Prefs().DeleteKey(kChosenFileKey);
}

const LibrarySong* BackgroundMusicBrisko::PlayingImported() const {
  return importedPlaying_ ? SongOfFile(chosenFile_) : nullptr;
}

std::optional<int> BackgroundMusicBrisko::KeepSongBest(int score) {
  const LibrarySong* song = PlayingImported();
  if (!song || song->hash.empty()) return std::nullopt;
  const std::string key = BestKey(song->hash);
  const int best = std::max(Prefs().GetInt(key, 0), score);
  Prefs().SetInt(key, best);
  return best;
}

void BackgroundMusicBrisko::TakeChosenWhenReady(bool play) {
  if (chosenFile_.empty() || importedPlaying_) return;
  const LibrarySong* song = SongOfFile(chosenFile_);
  SoundManager* sound = SoundManager::Instance();
  if (!song || !song->Playable() || !sound) return;
  // A run keeps the song it started with; the new one comes with the next.
  if (const GameManager* gm = GameManager::Instance(); gm && gm->gameState() == GameState::Playing) return;
  SoundManager::Sound& clip = ImportedSound(*song);
  if (!clip.loaded) return;
  SelectedMusicID = -1;
  importedPlaying_ = true;
  sound->SetBackground(clip);
  if (play && EnabledMusic) sound->PlayMusic(sound->background);
}

void BackgroundMusicBrisko::TakeDrops() {
  const std::vector<std::string>& dropped = world().input().dropped;
  if (dropped.empty()) return;
  SongLibrary* library = CurrentSongLibrary();
  if (!library) {
    Log::Warning("a file was dropped on the window, but this game imports no songs");
    return;
  }
  // The last file of a drop is the one chosen; every one is taken into the library.
  for (const std::string& file : dropped) {
    const std::optional<std::size_t> index = library->Add(file);
    EmitEvent("ui", {{"op", "DropSong"}, {"added", index.has_value()}});
    if (index) SelectImported(*index);
  }
}

void BackgroundMusicBrisko::Update() {
  TakeDrops();
  TakeChosenWhenReady();
}

}  // namespace Marvolt
