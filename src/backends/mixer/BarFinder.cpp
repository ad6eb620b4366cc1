// The meter and downbeat choice, and the sections of the per-bar loudness.
#include "backends/mixer/BarFinder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lb {

namespace {

constexpr int kPhraseBars = 4;
// Phrases closer than this in intensity are one section.
constexpr float kSameSection = 0.15f;
// Below the loudest phrase by this many dB is intensity 0.
constexpr double kIntensityRangeDb = 12.0;
// What marks a bar start, after the chord change: the kick's accent, then any onset's.
constexpr double kBarLowWeight = 0.5, kBarAccentWeight = 0.25;

/// Each beat's value of `f` scaled to mean 0 and deviation 1 over the song.
std::vector<double> Standardise(std::vector<double> f) {
  if (f.empty()) return f;
  const double mean = std::accumulate(f.begin(), f.end(), 0.0) / double(f.size());
  double var = 0.0;
  for (double v : f) var += (v - mean) * (v - mean);
  const double sd = std::sqrt(var / double(f.size())) + 1e-9;
  for (double& v : f) v = (v - mean) / sd;
  return f;
}

/// How much the beats at `phase` mod `meter` stand out from the others in `f`.
double Contrast(const std::vector<double>& f, int meter, int phase) {
  double on = 0.0, off = 0.0;
  int nOn = 0, nOff = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (int(i % std::size_t(meter)) == phase) on += f[i], ++nOn;
    else off += f[i], ++nOff;
  }
  return nOn && nOff ? on / nOn - off / nOff : 0.0;
}

/// Per beat: the strongest kick-band onset near it.
std::vector<double> LowAccent(const OnsetData& data, const std::vector<int>& beats) {
  std::vector<double> f;
  const int n = int(data.lowFlux.size());
  for (int b : beats) {
    float best = 0.0f;
    for (int t = std::max(0, b - 2); t <= std::min(n - 1, b + 2); ++t) best = std::max(best, data.lowFlux[std::size_t(t)]);
    f.push_back(best);
  }
  return f;
}

/// Per beat: how far the chroma of the beat that starts there is from that of the beat before.
std::vector<double> HarmonicChange(const OnsetData& data, const std::vector<int>& beats) {
  std::vector<std::array<double, 12>> spans;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    const int from = beats[i];
    const int to = i + 1 < beats.size() ? beats[i + 1] : std::min(int(data.chroma.size()), from + 40);
    std::array<double, 12> c{};
    for (int t = from; t < to && t < int(data.chroma.size()); ++t)
      for (int k = 0; k < 12; ++k) c[std::size_t(k)] += data.chroma[std::size_t(t)][std::size_t(k)];
    double norm = 0.0;
    for (double v : c) norm += v * v;
    norm = std::sqrt(norm) + 1e-12;
    for (double& v : c) v /= norm;
    spans.push_back(c);
  }
  std::vector<double> f(beats.size(), 0.0);
  for (std::size_t i = 1; i < spans.size(); ++i) {
    double dot = 0.0;
    for (int k = 0; k < 12; ++k) dot += spans[i][std::size_t(k)] * spans[i - 1][std::size_t(k)];
    f[i] = 1.0 - dot;
  }
  return f;
}

std::string KindOf(std::size_t index, std::size_t count, float intensity) {
  if (index == 0 && count > 1 && intensity < 0.6f) return "intro";
  if (index + 1 == count && count > 1 && intensity < 0.6f) return "outro";
  if (intensity < 0.5f) return "breakdown";
  if (intensity >= 0.8f) return "chorus";
  return "verse";
}

}  // namespace

BarChoice FindBars(const OnsetData& data, const std::vector<float>& envelope, const std::vector<int>& beats) {
  BarChoice choice;
  if (beats.size() < 8) return choice;
  const std::vector<double> low = Standardise(LowAccent(data, beats));
  const std::vector<double> harm = Standardise(HarmonicChange(data, beats));
  std::vector<double> accent;
  for (int b : beats) accent.push_back(envelope[std::size_t(b)]);
  accent = Standardise(accent);
  double best = -1e9;
  for (int meter : {2, 3, 4}) {
    for (int phase = 0; phase < meter; ++phase) {
      const double score = Contrast(harm, meter, phase) + kBarLowWeight * Contrast(low, meter, phase) +
                           kBarAccentWeight * Contrast(accent, meter, phase);
      if (score > best + 1e-9) best = score, choice = {meter, phase};
    }
  }
  return choice;
}

std::vector<SongSection> FindSections(const std::vector<double>& downbeats, const std::vector<float>& barLoudness) {
  std::vector<SongSection> sections;
  const std::size_t bars = std::min(downbeats.size(), barLoudness.size());
  if (bars == 0) return sections;
  // Phrase loudness as the mean power of its bars, then relative to the loudest phrase.
  std::vector<double> phraseDb;
  for (std::size_t b = 0; b < bars; b += kPhraseBars) {
    double power = 0.0;
    const std::size_t end = std::min(bars, b + kPhraseBars);
    for (std::size_t i = b; i < end; ++i) power += std::pow(10.0, barLoudness[i] / 10.0);
    phraseDb.push_back(10.0 * std::log10(power / double(end - b) + 1e-12));
  }
  const double loudest = *std::max_element(phraseDb.begin(), phraseDb.end());
  for (std::size_t p = 0; p < phraseDb.size(); ++p) {
    const auto intensity = float(std::clamp(1.0 + (phraseDb[p] - loudest) / kIntensityRangeDb, 0.0, 1.0));
    const int count = int(std::min<std::size_t>(kPhraseBars, bars - p * kPhraseBars));
    if (!sections.empty() && std::fabs(sections.back().intensity - intensity) < kSameSection) {
      SongSection& last = sections.back();
      last.intensity = (last.intensity * float(last.bars) + intensity * float(count)) / float(last.bars + count);
      last.bars += count;
    } else {
      sections.push_back({downbeats[p * kPhraseBars], count, intensity, {}});
    }
  }
  for (std::size_t i = 0; i < sections.size(); ++i) sections[i].kind = KindOf(i, sections.size(), sections[i].intensity);
  return sections;
}

}  // namespace lb
