// The pulsing play button.
#include "ui/Brisko_FirstMenu.h"

#include <cmath>

namespace Marvolt {

namespace {
// Rises from 0 to `length` and falls back to 0 as x runs through each interval of 2 * length.
double PingPong(double x, double length) {
  double r = std::fmod(x, 2.0 * length);
  if (r < 0.0) r += 2.0 * length;
  return length - std::abs(r - length);
}
}  // namespace

float Brisko_FirstMenu::PulseScale(double time) { return MIN_SCALE + float(PingPong(time * 0.2, 0.1)); }

void Brisko_FirstMenu::Update() {
  if (!btnPlay) return;
  const float f = PulseScale(Time().time);
  btnPlay->SetLocalScale({f, f, f});
}

}  // namespace Marvolt
