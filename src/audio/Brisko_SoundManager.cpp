// The menu layer's player: resource clips by name, mute flags of its own, temporary mute.
#include "audio/Brisko_SoundManager.h"
#include "platform/SingleInstance.h"

#include <string>

namespace Marvolt {

using namespace lb;

// The argument passed to EnumNames only selects the overload. A value missing from its table gives
// an empty string, not null, so callers can append the result to a path.
const char* Brisko_SoundManager::NameOf(AudioFileType type) {
  for (const auto& [value, name] : EnumNames(AudioFileType{}))
    if (value == type) return name;
  return "";
}

void Brisko_SoundManager::Awake() {
  if (!lb::KeepFirstInstance(instance_, this, lb::CopyRemoval::AtEndOfFrame)) return;
}

void Brisko_SoundManager::OnDestroy() { lb::ReleaseInstance(instance_, this); }

// The flag is kept even when no source is assigned, because PlayMusic and ContinueAudio read it
// later.
void Brisko_SoundManager::MuteMusic(bool mute) {
  bMutedMusic = mute;
  if (AudioSource* s = audioSourceMusic.Get()) s->SetMute(mute);
}

void Brisko_SoundManager::MuteSfx(bool mute) {
  bMutedSfx = mute;
  if (AudioSource* s = audioSourceSfx.Get()) s->SetMute(mute);
}

// Touches only the sources, so the flags still hold what ContinueAudio has to restore. PlayMusic
// and PlaySound test the flags, not the sources, so a clip can still be started during the
// temporary mute.
void Brisko_SoundManager::MuteAudioTemp() {
  if (AudioSource* s = audioSourceMusic.Get()) s->SetMute(true);
  if (AudioSource* s = audioSourceSfx.Get()) s->SetMute(true);
}

void Brisko_SoundManager::ContinueAudio() {
  if (AudioSource* s = audioSourceMusic.Get()) s->SetMute(bMutedMusic);
  if (AudioSource* s = audioSourceSfx.Get()) s->SetMute(bMutedSfx);
}

void Brisko_SoundManager::Report(const char* channel, AudioSource* source) const {
  // Without a clip the event still goes out, with an empty name.
  AudioClipPtr clip = source->Clip();
  EmitEvent("sound", {{"name", clip ? clip->Name() : std::string()},
                      {"channel", channel},
                      {"volume", source->volume},
                      {"action", "play"}});
}

// A request made while music is muted is dropped before anything loads; MuteMusic(false) does not
// start it later.
void Brisko_SoundManager::PlayMusic(AudioFileType type) {
  AudioSource* music = audioSourceMusic.Get();
  if (bMutedMusic || !music) return;
  const std::string name = NameOf(type);
  // That music is already loaded: leave it playing.
  if (AudioClipPtr current = music->Clip(); current && current->Name() == name) return;
  music->SetClip(world().audio().LoadResource("Music/" + name));
  music->Play();
  Report("menuMusic", music);
}

void Brisko_SoundManager::PlaySound(AudioFileType type) {
  AudioSource* sfx = audioSourceSfx.Get();
  if (bMutedSfx || !sfx) return;
  sfx->SetClip(world().audio().LoadResource(std::string("Music/Sfx/") + NameOf(type)));
  sfx->Play();
  Report("menuSfx", sfx);
}

}  // namespace Marvolt
