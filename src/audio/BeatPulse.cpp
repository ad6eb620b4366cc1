// The beat pulse: the song's position on its grid, turned into the "_Beat" global and the
// pulse share of the hazards' renderers. Only drawing reads it; no timing of the game does.
#include "audio/BeatPulse.h"

#include "audio/SongGrid.h"
#include "audio/SoundManager.h"
#include "course/BeatCourse.h"
#include "game/ReducedFlashing.h"
#include "platform/AudioSource.h"
#include "platform/Presentation.h"

#include <cmath>

namespace Marvolt {

using namespace lb;

float BeatPulse::PulseAt(double sinceBeat, float fadeTime) {
  if (!(sinceBeat >= 0.0) || !(fadeTime > 0.0f)) return 0.0f;
  return float(std::exp(-sinceBeat / double(fadeTime)));
}

glm::vec4 BeatPulse::BeatVector(float pulse, float glow, float grow, bool reduced) {
  return {reduced ? 0.0f : pulse * glow, pulse * grow, 0.0f, 0.0f};
}

float BeatPulse::Measure() const {
  const BeatCourse* course = BeatCourse::Instance();
  const SoundManager* sound = SoundManager::Instance();
  AudioSource* music = sound ? sound->bgmSource.Get() : nullptr;
  const SongGrid* song = course ? course->PlayingSong() : nullptr;
  if (!song || !music || !music->isPlaying() || !(song->BeatSeconds() > 0.0)) return 0.0f;
  const double sinceBeat = std::fmod(song->SinceDownbeat(music->time()), song->BeatSeconds());
  return PulseAt(sinceBeat, fadeTime);
}

void BeatPulse::MarkLayer() {
  // Hazards come and go with their segments; marking the live ones each frame costs one pass
  // over the renderers and needs nothing in the segment templates.
  if (pulsing.value == 0) return;
  for (MeshRenderer* r : LiveRenderables::Of(world()).meshRenderers())
    if (pulsing.Contains(r->gameObject()->layer())) r->beatPulse = layerPulse;
}

void BeatPulse::Update() {
  pulse_ = Measure();
  world().SetGlobalVector("_Beat", BeatVector(pulse_, glow, grow, IsReducedFlashing(Prefs())));
  MarkLayer();
}

}  // namespace Marvolt
