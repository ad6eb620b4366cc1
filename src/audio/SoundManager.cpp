// The sound manager's scene data and requests.
#include "audio/SoundManager.h"

namespace Marvolt {

using namespace lb;

Ref<SoundManager> SoundManager::instance_;

void SoundManager::Fields(FieldList<SoundManager>& f) {
  f("maxSimultaneousSounds", &SoundManager::maxSimultaneousSounds)("background", &SoundManager::background)(
      "button", &SoundManager::button)("coin", &SoundManager::coin)("gameOver", &SoundManager::gameOver)(
      "tick", &SoundManager::tick)("rewarded", &SoundManager::rewarded)("unlock", &SoundManager::unlock)(
      "jump", &SoundManager::jump)("score", &SoundManager::score);
}

void SoundManager::Awake() {
  // The first manager stays for the whole game; a later copy removes its own object.
  if (instance_ && instance_.Get() != this) {
    DestroyImmediate(gameObject());
    return;
  }
  instance_ = this;
  DontDestroyOnLoad(gameObject());
}

void SoundManager::OnDestroy() {
  if (instance_.Get() == this) instance_ = nullptr;
}

std::string SoundManager::NameOf(const Sound& s) const {
  const std::pair<const Sound*, const char*> all[] = {
      {&background, "background"}, {&button, "button"}, {&coin, "coin"},     {&gameOver, "gameOver"}, {&tick, "tick"},
      {&rewarded, "rewarded"},     {&unlock, "unlock"}, {&jump, "jump"},     {&score, "score"}};
  for (const auto& [p, name] : all)
    if (p == &s) return name;
  return s.clip.path;
}

void SoundManager::PlayMusic(Sound& music, bool) { requests.push_back("music:" + NameOf(music)); }

void SoundManager::PlaySound(Sound& sound, bool, bool, float) { requests.push_back("sound:" + NameOf(sound)); }

}  // namespace Marvolt
