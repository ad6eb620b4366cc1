// The front end of the song analysis: the song cut into overlapping 1024-sample frames at
// 22.05 kHz (a hop of 256, 86 frames a second), each through the mixer's spectrum pass, and
// reduced to what the beat and bar finders read: spectral flux of the log spectrum (broad and
// in the kick's band) and a 12-tone chroma. Fed in pieces of any size.
#pragma once

#include "backends/mixer/SpectrumAnalyzer.h"

#include <array>
#include <cstddef>
#include <vector>

namespace lb {

struct OnsetData {
  static constexpr int kHop = 256;
  static constexpr int kRate = 22050;
  static constexpr double kFrameRate = double(kRate) / kHop;
  std::vector<float> flux;                    ///< broadband onset strength per frame
  std::vector<float> lowFlux;                 ///< onset strength below 150 Hz per frame
  std::vector<std::array<float, 12>> chroma;  ///< energy per pitch class per frame
  /// Seconds from the start of the song at which frame `i`'s onsets are heard.
  static double FrameTime(double i) { return (i * kHop + kSpectrumWindowSize / 2.0) / kRate; }
};

class OnsetFrames {
public:
  OnsetFrames();
  void Feed(const float* mono, std::size_t frames);
  const OnsetData& Data() const { return data; }

private:
  void Frame(const float* samples);
  SpectrumAnalyzer spectrum;
  std::vector<float> pending;
  std::vector<float> magnitudes, logPrev, logNow;
  std::vector<signed char> pitchClass;  // per bin, -1 outside the chroma's range
  OnsetData data;
  bool first = true;
};

}  // namespace lb
