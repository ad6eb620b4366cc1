// The beat made visible on the course: from the playing song's grid, a pulse that jumps on each
// beat and fades; published as "_Beat" (x: brightening, y: growth) for the course's glowing
// edges, and followed in size by every hazard's renderer. With fewer flashes it only grows.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class BeatPulse : public lb::Component {
  LB_COMPONENT(BeatPulse)
public:
  /// Seconds for the pulse to fall to a third of its height after a beat.
  float fadeTime = 0.12f;
  /// Brightening of the edges at a beat (none with fewer flashes).
  float glow = 0.6f;
  /// Growth at a beat: the edges' glowing band widens by 2.5 times this share, hazards by it.
  float grow = 0.12f;
  /// Share of the pulse that the renderers on the `pulsing` layers (the hazards) follow.
  float layerPulse = 1.0f;
  lb::LayerMask pulsing;
  static void Fields(lb::FieldList<BeatPulse>& f) {
    f("fadeTime", &BeatPulse::fadeTime)("glow", &BeatPulse::glow)("grow", &BeatPulse::grow)(
        "layerPulse", &BeatPulse::layerPulse)("pulsing", &BeatPulse::pulsing);
  }

  /// The pulse `sinceBeat` seconds after a beat, 1 on it, falling with `fadeTime`.
  static float PulseAt(double sinceBeat, float fadeTime);
  /// What goes into "_Beat" for a pulse: x the brightening (0 when `reduced`), y the growth.
  static glm::vec4 BeatVector(float pulse, float glow, float grow, bool reduced);
  /// The pulse now, 0 without a playing song on the grid.
  float pulse() const { return pulse_; }

  void Update() override;

private:
  float Measure() const;
  void MarkLayer();
  float pulse_ = 0.0f;
};

}  // namespace Marvolt
