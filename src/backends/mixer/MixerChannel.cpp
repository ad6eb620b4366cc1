// Channel operations turned into mixer commands; see MixerChannel.h.
#include "backends/mixer/MixerChannel.h"

#include <algorithm>
#include <cmath>

#include "backends/mixer/Mixer.h"
#include "platform/Log.h"

namespace lb {

namespace {
// A null clip gives null silently; a non-null clip of another type gives null with one log line.
std::shared_ptr<const MixerClip> AsMixerClip(const AudioClipPtr& clip) {
  auto mine = std::dynamic_pointer_cast<const MixerClip>(clip);
  if (clip && !mine) Log::Error("audio: a clip from another audio backend was given to the mixer; ignored");
  return mine;
}
}  // namespace

// Indexes are reused once released, so the new owner sends its own volume and mute instead of
// relying on what was last sent for this index.
MixerChannel::MixerChannel(Mixer& owner, int channelIndex) : mixer(&owner), index(channelIndex) { SendGain(); }

MixerChannel::~MixerChannel() {
  if (!mixer) return;
  Stop();
  mixer->ReleaseChannel(index);
}

void MixerChannel::SetClip(AudioClipPtr newClip) {
  StopClipVoice();
  state = State::Stopped;
  // Cast before newClip is moved from; afterwards clip and mixerClip are either both set or both
  // null.
  mixerClip = AsMixerClip(newClip);
  clip = mixerClip ? std::move(newClip) : nullptr;
}

void MixerChannel::SetLoop(bool newLoop) {
  loop = newLoop;
  // Without a live voice the flag is just stored, and the next StartVoice passes it on.
  if (!ClipVoiceAlive()) return;
  mixer->Send(MixerCommand::ForVoice(MixerCommand::Kind::SetLoop, clipVoice, loop));
}

void MixerChannel::SetVolume(float newVolume) {
  // NaN is tested first because std::clamp would let it through.
  volume = std::isnan(newVolume) ? 0.0f : std::clamp(newVolume, 0.0f, 1.0f);
  SendGain();
}

void MixerChannel::SetMute(bool newMute) {
  mute = newMute;
  SendGain();
}

void MixerChannel::SendGain() {
  if (!mixer) return;
  mixer->Send(MixerCommand::ForChannel(MixerCommand::Kind::ChannelGain, index, volume, mute));
}

void MixerChannel::Play() {
  if (!mixer) return;
  StopClipVoice();
  state = State::Stopped;
  if (!mixerClip) return;
  clipVoice = mixer->StartVoice(index, mixerClip, 0, loop, 1.0f, false);
  if (clipVoice.Valid()) state = State::Playing;
}

void MixerChannel::Pause() {
  if (state != State::Playing) return;
  // The clip may have ended by itself while state still says Playing; it is corrected here.
  if (!ClipVoiceAlive()) {
    state = State::Stopped;
    return;
  }
  mixer->Send(MixerCommand::ForVoice(MixerCommand::Kind::Pause, clipVoice));
  state = State::Paused;
}

void MixerChannel::Resume() {
  if (state != State::Paused || !ClipVoiceAlive()) return;
  mixer->Send(MixerCommand::ForVoice(MixerCommand::Kind::Resume, clipVoice));
  state = State::Playing;
}

void MixerChannel::Stop() {
  state = State::Stopped;
  clipVoice = VoiceId{};
  if (!mixer) return;
  // One-shot voice ids are not kept, so this goes to the channel rather than to clipVoice.
  mixer->Send(MixerCommand::ForChannel(MixerCommand::Kind::StopChannel, index));
}

bool MixerChannel::IsPlaying() const { return state == State::Playing && ClipVoiceAlive(); }

double MixerChannel::Time() const {
  if (state == State::Stopped || !ClipVoiceAlive()) return 0.0;
  // Until the core has started the voice, VoicePosition gives its start frame, so a seek shows at
  // once.
  return static_cast<double>(mixer->VoicePosition(clipVoice)) / kAudioOutputRate;
}

void MixerChannel::SetTime(double seconds) {
  if (state == State::Stopped || !ClipVoiceAlive() || std::isnan(seconds)) return;
  std::int64_t last = std::max<std::int64_t>(mixerClip->Format().outputFrames - 1, 0);
  // The inner clamp keeps the product within llround's range, the outer one within the clip: with
  // 1000 output frames, -2 s gives frame 0 and 1e12 s gives 999.
  auto frame = std::clamp<std::int64_t>(std::llround(std::clamp(seconds, 0.0, 1e9) * kAudioOutputRate), 0, last);
  bool paused = state == State::Paused;
  StopClipVoice();
  // Seeking replaces the voice, so the paused state is carried into the new one.
  clipVoice = mixer->StartVoice(index, mixerClip, frame, loop, 1.0f, paused);
  if (!clipVoice.Valid()) state = State::Stopped;
}

void MixerChannel::PlayOneShot(AudioClipPtr oneShot, float volumeScale) {
  if (!mixer) return;
  auto mine = AsMixerClip(oneShot);
  if (!mine) return;
  // Only negatives are cut: -1 becomes 0, while 1.5 stays 1.5.
  float scale = std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f);
  mixer->StartVoice(index, mine, 0, false, scale, false);
}

bool MixerChannel::ClipVoiceAlive() const { return mixer && mixer->VoiceAlive(clipVoice); }

void MixerChannel::StopClipVoice() {
  if (ClipVoiceAlive()) mixer->Send(MixerCommand::ForVoice(MixerCommand::Kind::Stop, clipVoice));
  clipVoice = VoiceId{};
}

}  // namespace lb
