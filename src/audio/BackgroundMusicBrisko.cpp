// The song player: selection persisted under "Selectedsong", previews that leave it alone.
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
  if (!audio) Log::Warning("BackgroundMusicBrisko on ", gameObject()->name(), " has no AudioSource; songs stay silent");
  // A first start can choose the first song, so the song list offers at least one choice.
  if (!Prefs().HasKey("Unlockedhangersong0")) Prefs().SetInt("Unlockedhangersong0", 1);
  // A stored id that is no longer in the list leaves the default song selected.
  SelectMusic(Prefs().GetInt(SELECTED_SONG_KEY, 0));
}

void BackgroundMusicBrisko::OnDestroy() {
  lb::ReleaseInstance(instance_, this);
}

bool BackgroundMusicBrisko::LoadSong(int id) {
  if (id < 0 || std::size_t(id) >= clips.size()) {
    Log::Warning("BackgroundMusicBrisko: song ", id, " is not in the list of ", clips.size());
    return false;
  }
  if (loaded_.size() != clips.size()) loaded_.assign(clips.size(), nullptr);
  if (!loaded_[std::size_t(id)]) loaded_[std::size_t(id)] = LoadAudioAsset(world(), clips[std::size_t(id)]);
  if (audio) audio->SetClip(loaded_[std::size_t(id)]);
  return true;
}

void BackgroundMusicBrisko::ReportStart(int id) {
  AudioClipPtr clip = audio ? audio->Clip() : nullptr;
  // Without a loaded clip the song is named after its file, as the clip would be.
  const std::string name = clip ? clip->Name() : std::filesystem::path(clips[std::size_t(id)].path).stem().string();
  EmitEvent("sound", {{"name", name},
                      {"channel", "music"},
                      {"volume", audio ? audio->volume : 0.0f},
                      {"action", "play"}});
}

void BackgroundMusicBrisko::SelectMusic(int id) {
  if (id < 0 || std::size_t(id) >= clips.size()) {
    Log::Warning("BackgroundMusicBrisko: song ", id, " is not in the list of ", clips.size(), "; selection kept");
    return;
  }
  if (audio) audio->Stop();
  SelectedMusicID = id;
  LoadSong(id);
  if (EnabledMusic && audio) {
    audio->Play();
    ReportStart(id);
  }
}

void BackgroundMusicBrisko::PreviewMusic(int id) {
  if (audio) audio->Stop();
  if (!LoadSong(id) || !audio) return;
  audio->Play();
  ReportStart(id);
}

void BackgroundMusicBrisko::ContinueBackgroundMusic() {
  if (!LoadSong(SelectedMusicID)) return;
  if (EnabledMusic && audio) {
    audio->Play();
    ReportStart(SelectedMusicID);
  }
}

}  // namespace Marvolt
