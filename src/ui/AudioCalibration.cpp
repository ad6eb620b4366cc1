// The sync pad's clicks, taps and the stored median offset.
#include "ui/AudioCalibration.h"

#include "audio/SoundManager.h"
#include "course/TakeoffJudge.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Marvolt {

using namespace lb;

int MedianOffsetMs(std::vector<double> offsets) {
  if (offsets.empty()) return 0;
  std::sort(offsets.begin(), offsets.end());
  const std::size_t n = offsets.size();
  const double median = n % 2 ? offsets[n / 2] : (offsets[n / 2 - 1] + offsets[n / 2]) / 2.0;
  return int(std::lround(median * 1000.0));
}

void AudioCalibration::OnEnable() { ShowStored(); }

void AudioCalibration::OnDisable() {
  // Closing the panel mid-way drops the taps; the stored offset stands.
  running_ = false;
}

void AudioCalibration::ShowStored() {
  if (!label) return;
  const int ms = Prefs().GetInt(TakeoffJudge::AUDIO_OFFSET_KEY, 0);
  label->text = (ms > 0 ? "+" : "") + std::to_string(ms) + " MS";
}

void AudioCalibration::Begin(double now) {
  running_ = true;
  // One beat of silence first, so the first click can be heard coming.
  start_ = now + Beat();
  clicked_ = 0;
  offsets_.clear();
  if (label) label->text = "TAP 0/" + std::to_string(beats);
}

void AudioCalibration::OnPointerDown() {
  const double now = world().time().unscaledTime;
  if (!running_) return Begin(now);
  // A tap counts against the nearest click, within half a beat of it.
  const double beat = Beat();
  const int k = std::clamp(int(std::lround((now - start_) / beat)), 0, beats - 1);
  const double offset = now - (start_ + k * beat);
  if (std::abs(offset) >= beat / 2.0) return;
  offsets_.push_back(offset);
  if (label) label->text = "TAP " + std::to_string(offsets_.size()) + "/" + std::to_string(beats);
}

void AudioCalibration::Update() {
  if (!running_) return;
  const double now = world().time().unscaledTime;
  const double beat = Beat();
  while (clicked_ < beats && start_ + clicked_ * beat <= now) {
    ++clicked_;
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(sound->tick);
  }
  // Taps are taken until half a beat after the last click.
  if (now >= start_ + (beats - 0.5) * beat) Finish();
}

void AudioCalibration::Finish() {
  running_ = false;
  if (int(offsets_.size()) * 2 < beats) {
    if (label) label->text = "TRY AGAIN";
    return;
  }
  const int ms = std::clamp(MedianOffsetMs(offsets_), -maxOffsetMs, maxOffsetMs);
  Prefs().SetInt(TakeoffJudge::AUDIO_OFFSET_KEY, ms);
  EmitEvent("ui", {{"op", "AudioCalibrated"}, {"offsetMs", ms}});
  ShowStored();
}

}  // namespace Marvolt
