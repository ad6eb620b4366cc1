// Each channel of the group forwards to the mixer's own; holding remembers which ones it paused,
// so that only those resume.
#include "app/ChannelGroup.h"

#include <algorithm>

namespace lb::app {

// Passes calls straight on to the mixer channel it owns, adding only membership in a group.
// Creation puts a bare pointer in the group's list and destruction takes it out, so the caller may
// drop a channel at any time. Group and channel may go in either order, since a dying group first
// cuts the link from its side.
class ChannelGroup::Member final : public AudioChannel {
public:
  Member(ChannelGroup& group, std::unique_ptr<AudioChannel> inner) : group_(&group), inner_(std::move(inner)) {
    group_->members_.push_back(this);
  }
  ~Member() override {
    if (group_) std::erase(group_->members_, this);
  }
  void SetClip(AudioClipPtr clip) override { inner_->SetClip(std::move(clip)); }
  const AudioClipPtr& Clip() const override { return inner_->Clip(); }
  void SetLoop(bool loop) override { inner_->SetLoop(loop); }
  bool Loop() const override { return inner_->Loop(); }
  void SetVolume(float volume) override { inner_->SetVolume(volume); }
  float Volume() const override { return inner_->Volume(); }
  void SetMute(bool mute) override { inner_->SetMute(mute); }
  bool Mute() const override { return inner_->Mute(); }
  void Play() override { inner_->Play(); }
  void Pause() override { inner_->Pause(); }
  void Resume() override { inner_->Resume(); }
  void Stop() override { inner_->Stop(); }
  bool IsPlaying() const override { return inner_->IsPlaying(); }
  double Time() const override { return inner_->Time(); }
  void SetTime(double seconds) override { inner_->SetTime(seconds); }
  void PlayOneShot(AudioClipPtr clip, float volumeScale) override { inner_->PlayOneShot(std::move(clip), volumeScale); }

  void Hold(bool hold) {
    // A channel that is silent now stays unmarked, so the release leaves it alone: with two of
    // three playing, those two pause and only they resume.
    if (hold && inner_->IsPlaying()) {
      held_ = true;
      inner_->Pause();
    } else if (!hold && held_) {
      held_ = false;
      inner_->Resume();
    }
  }
  void Leave() { group_ = nullptr; }

private:
  ChannelGroup* group_;
  std::unique_ptr<AudioChannel> inner_;
  bool held_ = false;
};

ChannelGroup::~ChannelGroup() {
  // Channels may outlive the group; without this their destructors would erase themselves from a
  // destroyed list.
  for (Member* m : members_) m->Leave();
}

std::unique_ptr<AudioChannel> ChannelGroup::CreateChannel() {
  std::unique_ptr<AudioChannel> inner = inner_.CreateChannel();
  // No mixer channel means no member, so the forwarding calls can rely on inner_ being set.
  if (!inner) return nullptr;
  return std::make_unique<Member>(*this, std::move(inner));
}

void ChannelGroup::Hold(bool hold) {
  for (Member* m : members_) m->Hold(hold);
}

}  // namespace lb::app
