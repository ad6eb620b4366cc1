// Each channel of the watched world is a pair: the run's channel, which the game reads, and its
// echo, which only follows. The game's own mute is applied to both; the echo is muted as well
// while silenced.
#include "app/MirrorAudio.h"

#include <algorithm>
#include <cmath>

namespace lb::app {

// Passes channel calls to the run's mixer and repeats them on the echo's, answering reads from the
// run's side alone. Loading a clip files its echo under the run clip's address, and a channel
// swaps one for the other through EchoOf. Channels enter themselves in pairs_ so that silencing
// and Follow reach them; an owner destroyed first clears their pointer to it, so a channel may
// outlive it.
class MirrorAudio::Pair final : public AudioChannel {
public:
  Pair(MirrorAudio& owner, std::unique_ptr<AudioChannel> run, std::unique_ptr<AudioChannel> echo)
      : owner_(&owner), run_(std::move(run)), echo_(std::move(echo)) {
    owner_->pairs_.push_back(this);
    Apply();
  }
  ~Pair() override {
    if (owner_) std::erase(owner_->pairs_, this);
  }
  void SetClip(AudioClipPtr clip) override {
    // The echo goes first because the run's call moves the clip away. A clip without a known echo
    // sets null here, so the echo does not keep the previous one.
    if (echo_ && owner_) echo_->SetClip(owner_->EchoOf(clip));
    run_->SetClip(std::move(clip));
  }
  const AudioClipPtr& Clip() const override { return run_->Clip(); }
  void SetLoop(bool loop) override {
    Both([&](AudioChannel& c) { c.SetLoop(loop); });
  }
  bool Loop() const override { return run_->Loop(); }
  void SetVolume(float volume) override {
    Both([&](AudioChannel& c) { c.SetVolume(volume); });
  }
  float Volume() const override { return run_->Volume(); }
  void SetMute(bool mute) override {
    mute_ = mute;
    Apply();
  }
  bool Mute() const override { return mute_; }
  void Play() override {
    Both([](AudioChannel& c) { c.Play(); });
  }
  void Pause() override {
    Both([](AudioChannel& c) { c.Pause(); });
  }
  void Resume() override {
    Both([](AudioChannel& c) { c.Resume(); });
  }
  void Stop() override {
    Both([](AudioChannel& c) { c.Stop(); });
  }
  bool IsPlaying() const override { return run_->IsPlaying(); }
  double Time() const override { return run_->Time(); }
  void SetTime(double seconds) override {
    Both([&](AudioChannel& c) { c.SetTime(seconds); });
  }
  void PlayOneShot(AudioClipPtr clip, float volumeScale) override {
    // While silenced a one-shot is skipped, not started muted, so none begun then can still be
    // sounding when the silence is lifted.
    if (echo_ && owner_ && !owner_->silenced_)
      if (AudioClipPtr echo = owner_->EchoOf(clip)) echo_->PlayOneShot(std::move(echo), volumeScale);
    run_->PlayOneShot(std::move(clip), volumeScale);
  }

  void Apply() {
    // The run gets the game's mute only; silencing must not reach the mixer the game reads.
    run_->SetMute(mute_);
    if (echo_) echo_->SetMute(mute_ || (owner_ && owner_->silenced_));
  }
  void Follow(double tolerance) {
    if (!echo_) return;
    if (run_->IsPlaying() != echo_->IsPlaying()) {
      if (run_->IsPlaying()) echo_->Play();
      else echo_->Pause();
    }
    // Small drift is left alone, since each correction is a jump in what is heard. With a
    // tolerance of 0.05, an echo at 10.03 s against a run at 10.00 s stays, and one at 10.08 s is
    // set to 10.00 s.
    if (run_->IsPlaying() && std::abs(echo_->Time() - run_->Time()) > tolerance) echo_->SetTime(run_->Time());
  }
  void Leave() { owner_ = nullptr; }

private:
  template <class F>
  void Both(F f) {
    f(*run_);
    if (echo_) f(*echo_);
  }
  MirrorAudio* owner_;
  std::unique_ptr<AudioChannel> run_;
  std::unique_ptr<AudioChannel> echo_;
  bool mute_ = false;
};

MirrorAudio::~MirrorAudio() {
  for (Pair* p : pairs_) p->Leave();
}

AudioClipPtr MirrorAudio::Keep(AudioClipPtr run, AudioClipPtr echo) {
  // The run's clip is held weakly, so this map does not prolong its life; the echo is held until
  // its entry is replaced or the map goes.
  if (run) echoes_[run.get()] = {run, std::move(echo)};
  return run;
}

AudioClipPtr MirrorAudio::EchoOf(const AudioClipPtr& clip) const {
  if (!clip) return nullptr;
  const auto it = echoes_.find(clip.get());
  // A clip of that address that is gone has left its entry behind: it is not this one.
  if (it == echoes_.end() || it->second.first.lock() != clip) return nullptr;
  return it->second.second;
}

AudioClipPtr MirrorAudio::LoadResource(std::string_view path, ClipLoadMode mode) {
  return Keep(run_.LoadResource(path, mode), echo_.LoadResource(path, mode));
}

AudioClipPtr MirrorAudio::LoadFile(const std::filesystem::path& path, ClipLoadMode mode) {
  return Keep(run_.LoadFile(path, mode), echo_.LoadFile(path, mode));
}

AudioClipPtr MirrorAudio::LoadSong(const std::filesystem::path& path, const std::string& name, float gain,
                                   double seconds) {
  return Keep(run_.LoadSong(path, name, gain, seconds), echo_.LoadSong(path, name, gain, seconds));
}

std::unique_ptr<AudioChannel> MirrorAudio::CreateChannel() {
  std::unique_ptr<AudioChannel> run = run_.CreateChannel();
  if (!run) return nullptr;
  // The echo may be null: the pair then plays on the run alone.
  return std::make_unique<Pair>(*this, std::move(run), echo_.CreateChannel());
}

void MirrorAudio::SetSilenced(bool silenced) {
  silenced_ = silenced;
  for (Pair* p : pairs_) p->Apply();
}

void MirrorAudio::Follow(double tolerance) {
  for (Pair* p : pairs_) p->Follow(tolerance);
}

}  // namespace lb::app
