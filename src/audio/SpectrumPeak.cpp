// The running peak behind the walls' scale and the kick flash.
#include "audio/SpectrumPeak.h"

#include "platform/SingleInstance.h"

#include <algorithm>
#include <cmath>

namespace Marvolt {

using namespace lb;

void SpectrumPeak::Awake() { lb::TakeNewestInstance(instance_, this); }

void SpectrumPeak::OnDestroy() { lb::ReleaseInstance(instance_, this); }

void SpectrumPeak::Feed(float maxVol, float bass, float dt, const std::string& song) {
  // Averages the wall scales noted since the previous pass; the tally is cleared even when nobody
  // wants the event.
  if (bassCount_ > 0 && world().WantsEvent("walls"))
    EmitEvent("walls", {{"bass", bassSum_ / bassCount_}, {"count", bassCount_}});
  bassSum_ = 0.0;
  bassCount_ = 0;
  // An infinite peak would not decay, so such a pass leaves all peak and kick state untouched.
  if (!std::isfinite(maxVol) || !std::isfinite(bass)) return;
  if (song != song_) {
    // A new song has its own loudness: the peak starts again from what it plays now.
    song_ = song;
    peak_ = bassPeak_ = 0.0f;
  }
  // At 30 passes a second and a 4 s fall time, each pass keeps about 99.2 % of the peak.
  const float fall = peakFallTime > 0.0f ? std::exp(-std::max(dt, 0.0f) / peakFallTime) : 0.0f;
  peak_ = std::max(maxVol, peak_ * fall);
  const float rise = bass - lastBass_;
  bassPeak_ = std::max(bass, bassPeak_ * fall);
  lastBass_ = bass;
  sinceKick_ += dt;
  // With a bass peak of 0.4 and kickRise 0.25, bass must climb by more than 0.1 since the previous
  // pass.
  if (bassPeak_ > 0.0f && rise > kickRise * bassPeak_ && sinceKick_ >= kickGap) {
    sinceKick_ = 0.0;
    ++kicks_;
    pulse_ = 1.0f;
    if (flashStrength > 0.0f && gate_.Allow(Time().unscaledTime, IsReducedFlashing(Prefs()))) {
      flash_ = flashStrength;
      ++flashes_;
    }
  }
}

namespace {
float Fade(float value, float fadeTime, float dt) {
  if (value <= 0.0f) return 0.0f;
  value = fadeTime > 0.0f ? value * std::exp(-dt / fadeTime) : 0.0f;
  // Exponential decay never reaches zero by itself; the cutoff ends a pulse from 1 after about 4.6
  // time constants.
  return value < 0.01f ? 0.0f : value;
}
}  // namespace

void SpectrumPeak::Update() {
  flash_ = Fade(flash_, flashFadeTime, Time().deltaTime);
  pulse_ = Fade(pulse_, pulseFadeTime, Time().deltaTime);
}

}  // namespace Marvolt
