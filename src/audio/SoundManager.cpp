// The sound manager: effects with their overlap limit, music with its state, the two switches
// kept in the preferences store, and the spectrum sampling routine that feeds the walls.
#include "audio/SoundManager.h"
#include "platform/SingleInstance.h"

#include "audio/SpectrumBands.h"
#include "audio/SpectrumPeak.h"
#include "platform/Log.h"

#include <cmath>
#include <filesystem>

namespace Marvolt {

using namespace lb;

Ref<SoundManager> SoundManager::instance_;
Event<bool> SoundManager::MusicStatusChanged;
Event<bool> SoundManager::SoundStatusChanged;

void SoundManager::Fields(FieldList<SoundManager>& f) {
  f("maxSimultaneousSounds", &SoundManager::maxSimultaneousSounds)("background", &SoundManager::background)(
      "button", &SoundManager::button)("coin", &SoundManager::coin)("gameOver", &SoundManager::gameOver)(
      "tick", &SoundManager::tick)("rewarded", &SoundManager::rewarded)("unlock", &SoundManager::unlock)(
      "jump", &SoundManager::jump)("score", &SoundManager::score)("numberOfSample", &SoundManager::numberOfSample)(
      "FFTsamplePerSecond", &SoundManager::FFTsamplePerSecond)("bgmSource", &SoundManager::bgmSource)(
      "sfxSource", &SoundManager::sfxSource)("specialSfxSource", &SoundManager::specialSfxSource);
}

void SoundManager::Methods(MethodList<SoundManager>& m) {
  m("ToggleMusic", &SoundManager::ToggleMusic)("ToggleSound", &SoundManager::ToggleSound)(
      "PauseMusic", &SoundManager::PauseMusic)("ResumeMusic", &SoundManager::ResumeMusic)(
      "StopMusic", &SoundManager::StopMusic)("SetMusicOn", &SoundManager::SetMusicOn)("SetSoundOn",
                                                                                      &SoundManager::SetSoundOn);
}

void SoundManager::Awake() {
  if (!lb::KeepFirstInstance(instance_, this)) return;
  // Effects are decoded whole: done here, with the scene, a first jump or coin costs its frame
  // nothing. The music streams and is opened when it first plays.
  for (Sound* s : {&button, &coin, &gameOver, &tick, &rewarded, &unlock, &jump, &score}) ClipOf(*s);
}

void SoundManager::OnDestroy() { lb::ReleaseInstance(instance_, this); }

void SoundManager::Start() {
  if (numberOfSample < 2) {
    // The walls read band i and band i + 1, so fewer than two bands cannot drive them.
    Log::Warning("SoundManager: numberOfSample ", numberOfSample, " is below 2; using 8 bands");
    numberOfSample = 8;
  }
  if (FFTsamplePerSecond <= 0) {
    Log::Warning("SoundManager: FFTsamplePerSecond ", FFTsamplePerSecond, " is not positive; using 30");
    FFTsamplePerSecond = 30;
  }
  powerFactor = BandPowerFactor(numberOfSample);
  SetMusicOn(!IsMusicOff());
  SetSoundOn(!IsSoundOff());
  spectrum.assign(std::size_t(kSpectrumBins), 0.0f);
  sampleDownData.assign(std::size_t(numberOfSample), 0.0f);
  StartRoutine(GetFFTData());
}

// ---- Effects ----

AudioClipPtr SoundManager::ClipOf(Sound& sound) {
  if (!sound.triedLoad && !sound.clip.empty()) {
    sound.triedLoad = true;
    sound.loaded = LoadAudioAsset(world(), sound.clip);
  }
  return sound.loaded;
}

std::string SoundManager::NameOf(const Sound& sound) {
  if (sound.loaded) return sound.loaded->Name();
  return std::filesystem::path(sound.clip.path).stem().string();
}

void SoundManager::ReportSound(const std::string& name, const char* channel, float volume, const char* action) const {
  // Every jump and coin plays a sound: without an event file nobody reads these lines.
  if (!world().WantsEvent("sound")) return;
  EmitEvent("sound", {{"name", name}, {"channel", channel}, {"volume", volume}, {"action", action}});
}

void SoundManager::PlaySound(Sound& sound, bool isSpecialSound, bool autoScaleVolume, float maxVolumeScale) {
  StartRoutine(CRPlaySound(&sound, isSpecialSound, autoScaleVolume, maxVolumeScale));
}

Routine SoundManager::CRPlaySound(Sound* sound, bool isSpecialSound, bool autoScaleVolume, float maxVolumeScale) {
  if (sound->simultaneousPlayCount >= maxSimultaneousSounds) co_return;
  ++sound->simultaneousPlayCount;
  float volume = maxVolumeScale;
  // The n-th overlapping copy plays at 1/n of the full scale.
  if (autoScaleVolume && sound->simultaneousPlayCount >= 1)
    volume = maxVolumeScale / float(sound->simultaneousPlayCount);
  const bool special = isSpecialSound && specialSfxSource;
  AudioSource* source = special ? specialSfxSource.Get() : sfxSource.Get();
  AudioClipPtr clip = ClipOf(*sound);
  if (source) source->PlayOneShot(clip, volume);
  ReportSound(NameOf(*sound), special ? "specialSfx" : "sfx", volume, "play");
  // A copy stops counting as overlapping after 70 % of its length, though it may still be heard.
  co_await WaitSeconds{float(0.7 * (clip ? clip->Length() : 0.0))};
  --sound->simultaneousPlayCount;
}

// ---- Music ----

void SoundManager::ReportMusic(const char* action) {
  AudioSource* music = MusicChannel();
  AudioClipPtr clip = music ? music->Clip() : nullptr;
  ReportSound(clip ? clip->Name() : std::string(), "music", music ? music->volume : 0.0f, action);
}

void SoundManager::PlayMusic(Sound& music, bool loop) {
  if (AudioSource* channel = MusicChannel()) {
    channel->SetClip(ClipOf(music));
    channel->SetLoop(loop);
    // Music switched off pauses rather than mutes, so a scene reload that plays the music again
    // must mute it here, or the switch would be off and the music heard.
    channel->SetMute(IsMusicOff());
    channel->Play();
  }
  musicState = PlayingState::Playing;
  previewing_ = false;
  ReportSound(NameOf(music), "music", MusicChannel() ? MusicChannel()->volume : 0.0f, "play");
}

void SoundManager::PreviewMusic(Sound& music) {
  PlayMusic(music, true);
  if (AudioSource* channel = MusicChannel()) channel->SetMute(false);
  previewing_ = true;
}

void SoundManager::SetBackground(const Sound& music) {
  if (background.clip == music.clip && background.triedLoad) return;
  background.clip = music.clip;
  background.loaded = music.loaded;
  background.triedLoad = music.triedLoad;
}

void SoundManager::PauseMusic() {
  if (musicState != PlayingState::Playing) return;
  if (AudioSource* channel = MusicChannel()) channel->Pause();
  musicState = PlayingState::Paused;
  ReportMusic("pause");
}

void SoundManager::ResumeMusic() {
  if (musicState != PlayingState::Paused) return;
  if (AudioSource* channel = MusicChannel()) channel->UnPause();
  musicState = PlayingState::Playing;
  ReportMusic("resume");
}

void SoundManager::StopMusic() {
  if (AudioSource* channel = MusicChannel()) channel->Stop();
  musicState = PlayingState::Stopped;
  previewing_ = false;
  ReportMusic("stop");
}

// ---- Switches ----

bool SoundManager::IsMusicOff() { return Prefs().GetInt(MUSIC_PREF_KEY, MUSIC_ON) == MUSIC_OFF; }
bool SoundManager::IsSoundOff() { return Prefs().GetInt(SOUND_PREF_KEY, SOUND_ON) == SOUND_OFF; }
bool SoundManager::IsMuted() { return Prefs().GetInt(MUTE_PREF_KEY, UN_MUTED) == MUTED; }

void SoundManager::SetMusicOn(bool isOn) {
  const int old = Prefs().GetInt(MUSIC_PREF_KEY, MUSIC_ON);
  const int value = isOn ? MUSIC_ON : MUSIC_OFF;
  Prefs().SetInt(MUSIC_PREF_KEY, value);
  if (AudioSource* channel = MusicChannel()) channel->SetMute(!isOn);
  if (old != value && MusicStatusChanged.HasSubscribers()) MusicStatusChanged.Raise(isOn);
}

void SoundManager::MuteEffects(bool mute) {
  if (AudioSource* s = sfxSource.Get()) s->SetMute(mute);
  if (AudioSource* s = specialSfxSource.Get()) s->SetMute(mute);
}

void SoundManager::SetSoundOn(bool isOn) {
  const int old = Prefs().GetInt(SOUND_PREF_KEY, SOUND_ON);
  const int value = isOn ? SOUND_ON : SOUND_OFF;
  Prefs().SetInt(SOUND_PREF_KEY, value);
  MuteEffects(!isOn);
  if (old != value && SoundStatusChanged.HasSubscribers()) SoundStatusChanged.Raise(isOn);
}

void SoundManager::ToggleSound() { SetSoundOn(IsSoundOff()); }

// Music switched off is paused rather than muted, so that switching it on resumes where it stopped.
void SoundManager::ToggleMusic() {
  if (IsMusicOff()) {
    Prefs().SetInt(MUSIC_PREF_KEY, MUSIC_ON);
    if (AudioSource* channel = MusicChannel()) channel->SetMute(false);
    if (musicState == PlayingState::Paused) ResumeMusic();
    if (MusicStatusChanged.HasSubscribers()) MusicStatusChanged.Raise(true);
  } else {
    Prefs().SetInt(MUSIC_PREF_KEY, MUSIC_OFF);
    if (musicState == PlayingState::Playing) PauseMusic();
    if (MusicStatusChanged.HasSubscribers()) MusicStatusChanged.Raise(false);
  }
}

// ---- Spectrum ----

Routine SoundManager::GetFFTData() {
  while (gameObject()->activeInHierarchy()) {
    co_await WaitSeconds{1.0f / float(FFTsamplePerSecond)};
    const std::uint64_t sample = world().audio().GetSpectrum(spectrum.data());
    SampleDown();
    if (SpectrumPeak* peak = SpectrumPeak::Instance()) {
      AudioSource* music = MusicChannel();
      AudioClipPtr clip = music ? music->Clip() : nullptr;
      const float bass = sampleDownData.size() >= 2 ? 0.5f * (sampleDownData[0] + sampleDownData[1]) : 0.0f;
      peak->Feed(maxVol, bass, 1.0f / float(FFTsamplePerSecond), clip ? clip->Name() : std::string());
    }
    // The stream gets the bands once a second; the walls read every pass.
    if (++passes_ % FFTsamplePerSecond == 0) ReportBands(sample);
  }
}

void SoundManager::SampleDown() { maxVol = SampleDownSpectrum(spectrum, sampleDownData, powerFactor); }

void SoundManager::ReportBands(std::uint64_t sample) {
  if (!world().WantsEvent("bands")) return;
  nlohmann::ordered_json values = nlohmann::ordered_json::array();
  for (float v : sampleDownData) values.push_back(v);
  EmitEvent("bands", {{"values", std::move(values)}, {"max", maxVol}, {"sample", sample}});
}

}  // namespace Marvolt
