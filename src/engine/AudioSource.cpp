// The scene's audio channel: settings kept on the component and pushed to the service's
// channel, which is made on first use and released with the component.
#include "platform/AudioSource.h"

#include "platform/Log.h"

namespace lb {

// Keeps the source's settings in its fields and mirrors them onto a channel from the world's audio
// service. Playback calls and setters go through channel(), which creates the channel on first
// need and lets Apply push the fields, so callers need no set order. Without a channel, loop,
// volume and mute are still recorded while playback calls do nothing.
void AudioSource::Fields(FieldList<AudioSource>& f) {
  f("clip", &AudioSource::clip)("loop", &AudioSource::loop)("volume", &AudioSource::volume)("mute", &AudioSource::mute)(
      "playOnAwake", &AudioSource::playOnAwake);
}

AudioChannel* AudioSource::channel() {
  // made_ records the attempt, not its success: a failed creation is warned about once, and later
  // calls return null without trying again.
  if (!made_) {
    made_ = true;
    channel_ = world().audio().CreateChannel();
    if (!channel_) Log::Warning("audio source on ", gameObject()->name(), " got no channel; it stays silent");
    Apply();
  }
  return channel_.get();
}

void AudioSource::Apply() {
  if (!channel_) return;
  channel_->SetLoop(loop);
  channel_->SetVolume(volume);
  channel_->SetMute(mute);
  // An empty path leaves the channel's clip alone instead of clearing it.
  if (!clip.empty()) channel_->SetClip(LoadAsset(clip));
}

AudioClipPtr LoadAudioAsset(World& world, const AssetPath& path) {
  if (path.empty()) return nullptr;
  const auto file = world.FindAsset(path.path);
  if (!file) {
    Log::Warning("audio clip ", path.path, " is not in the asset folders");
    return nullptr;
  }
  return world.audio().LoadFile(*file);
}

AudioClipPtr AudioSource::LoadAsset(const AssetPath& path) { return LoadAudioAsset(world(), path); }

AudioClipPtr AudioSource::Clip() {
  AudioChannel* c = channel();
  return c ? c->Clip() : nullptr;
}

void AudioSource::SetClip(AudioClipPtr newClip) {
  // The path goes before channel() is called: if this call creates the channel, Apply would
  // otherwise load the old asset first.
  clip = {};
  if (AudioChannel* c = channel()) c->SetClip(std::move(newClip));
}

void AudioSource::SetLoop(bool value) {
  loop = value;
  if (AudioChannel* c = channel()) c->SetLoop(value);
}

void AudioSource::SetVolume(float value) {
  if (AudioChannel* c = channel()) {
    c->SetVolume(value);
    // The field takes the volume the channel reports, which may differ from the value asked for.
    volume = c->Volume();
  } else {
    volume = value;
  }
}

void AudioSource::SetMute(bool value) {
  mute = value;
  if (AudioChannel* c = channel()) c->SetMute(value);
}

void AudioSource::Play() {
  if (AudioChannel* c = channel()) c->Play();
}
void AudioSource::Pause() {
  if (AudioChannel* c = channel()) c->Pause();
}
void AudioSource::UnPause() {
  if (AudioChannel* c = channel()) c->Resume();
}
void AudioSource::Stop() {
  if (AudioChannel* c = channel()) c->Stop();
}
bool AudioSource::isPlaying() {
  AudioChannel* c = channel();
  return c && c->IsPlaying();
}
double AudioSource::time() {
  AudioChannel* c = channel();
  return c ? c->Time() : 0.0;
}

void AudioSource::PlayOneShot(AudioClipPtr oneShot, float volumeScale) {
  if (!oneShot) return;
  if (AudioChannel* c = channel()) c->PlayOneShot(std::move(oneShot), volumeScale);
}

void AudioSource::Awake() { channel(); }

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

// A disabled source is not heard: like a stopped player, it starts over when enabled again.
void AudioSource::OnDisable() { Stop(); }

// made_ stays true, so a late call gets null rather than a new channel.
void AudioSource::OnDestroy() { channel_.reset(); }

}  // namespace lb
