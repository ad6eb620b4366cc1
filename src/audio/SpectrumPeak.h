// The walls' sense of loudness over a song: a running peak of the loudest band that falls
// slowly and starts again with each song, so the walls swell with the kick instead of being
// measured against each pass's own loudest band; and a short brightening of the walls on each
// kick, through the reduced-flashing gate. A scene without it scales walls by each pass alone.
#pragma once

#include "game/ReducedFlashing.h"
#include "platform/World.h"

#include <string>

namespace Marvolt {

class SpectrumPeak : public lb::Component {
  LB_COMPONENT(SpectrumPeak)
public:
  static SpectrumPeak* Instance() { return instance_.Get(); }

  /// Time constant, in seconds, of the running peak's fall between loud passes.
  float peakFallTime = 4.0f;
  /// A kick: the bass bands rise by this share of their running peak from one pass to the next.
  float kickRise = 0.25f;
  /// Shortest time between two kicks, seconds.
  float kickGap = 0.2f;
  /// Brightness added to the walls at a kick (0 none), and how fast it fades (seconds).
  float flashStrength = 0.6f;
  float flashFadeTime = 0.12f;
  /// Time constant, seconds, of the kick's pulse (no flash: what the walls' size follows).
  float pulseFadeTime = 0.15f;
  static void Fields(lb::FieldList<SpectrumPeak>& f) {
    f("peakFallTime", &SpectrumPeak::peakFallTime)("kickRise", &SpectrumPeak::kickRise)(
        "kickGap", &SpectrumPeak::kickGap)("flashStrength", &SpectrumPeak::flashStrength)(
        "flashFadeTime", &SpectrumPeak::flashFadeTime)("pulseFadeTime", &SpectrumPeak::pulseFadeTime);
  }

  /// One sampling pass: its bands' largest value and the bass (the two lowest bands' mean),
  /// `dt` seconds after the previous pass, with `song` the music channel's clip.
  void Feed(float maxVol, float bass, float dt, const std::string& song);
  /// What the walls measure a band against: the running peak (never below this pass's largest
  /// band); 0 before any sound.
  float Reference() const { return peak_; }
  /// Extra brightness of the walls now, 0 … flashStrength.
  float Flash() const { return flash_; }
  /// 1 at each kick, falling with `pulseFadeTime`; never held back by the flashing switch.
  float KickPulse() const { return pulse_; }
  /// Kicks seen and flashes shown since the component started.
  int kicks() const { return kicks_; }
  int flashes() const { return flashes_; }

  /// A wall that follows the bass has this x scale now (for the event stream's `walls`).
  void NoteBassWall(float scale) {
    bassSum_ += scale;
    ++bassCount_;
  }

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

private:
  static inline lb::Ref<SpectrumPeak> instance_;
  float peak_ = 0.0f, bassPeak_ = 0.0f, lastBass_ = 0.0f;
  float flash_ = 0.0f;
  float pulse_ = 0.0f;
  double sinceKick_ = 1e9;
  std::string song_;
  int kicks_ = 0, flashes_ = 0;
  double bassSum_ = 0.0;
  int bassCount_ = 0;
  FlashGate gate_;
};

}  // namespace Marvolt
