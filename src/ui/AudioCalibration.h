// The settings panel's sync pad: a press starts 8 clicks on a 120 bpm beat, the player taps the
// pad along with them, and the median of the taps' offsets from the clicks (what the speakers
// or headphones add, and the player's own habit) becomes the preference "AudioOffsetMs" that
// the take-off judge takes off every offset. Too few taps keep the stored value.
#pragma once

#include "platform/Interface.h"
#include "platform/Presentation.h"

#include <vector>

namespace Marvolt {

/// The median of tap offsets (seconds, tap minus click) in whole milliseconds; 0 for none.
int MedianOffsetMs(std::vector<double> offsets);

class AudioCalibration : public lb::Component, public lb::PointerReceiver {
  LB_COMPONENT(AudioCalibration)
public:
  /// The pad's label: the stored offset, or the count of taps while the clicks play.
  lb::Ref<lb::Text> label;
  int beats = 8;
  float bpm = 120.0f;
  /// The largest offset stored, either way, in ms.
  int maxOffsetMs = 300;
  static void Fields(lb::FieldList<AudioCalibration>& f) {
    f("label", &AudioCalibration::label)("beats", &AudioCalibration::beats)("bpm", &AudioCalibration::bpm)(
        "maxOffsetMs", &AudioCalibration::maxOffsetMs);
  }

  bool Running() const { return running_; }
  /// A press starts the clicks, or is a tap while they play.
  void OnPointerDown() override;
  void OnPointerClick() override {}
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  double Beat() const { return 60.0 / double(bpm > 0.0f ? bpm : 120.0f); }
  void Begin(double now);
  void Finish();
  void ShowStored();

  bool running_ = false;
  double start_ = 0.0;  // the first click, in real time
  int clicked_ = 0;
  std::vector<double> offsets_;
};

}  // namespace Marvolt
