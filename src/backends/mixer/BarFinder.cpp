// The meter and downbeat choice, and the sections of the per-bar loudness.
#include "backends/mixer/BarFinder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lb {

namespace {

// A bar this many dB off its section's level (and the next one too) starts a new section.
constexpr double kSectionChangeDb = 4.0;
// Below the loudest section by this many dB is intensity 0.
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
    for (int t = std::max(0, b - 2); t <= std::min(n - 1, b + 2); ++t)
      best = std::max(best, data.lowFlux[std::size_t(t)]);
    f.push_back(best);
  }
  return f;
}

/// Per beat: how far the chroma of the beat that starts there is from that of the beat before.
std::vector<double> HarmonicChange(const OnsetData& data, const std::vector<int>& beats) {
  std::vector<std::array<double, 12>> spans;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    // The beat's last three quarters: the harmony, less the drums' transient at its start.
    const int end = i + 1 < beats.size() ? beats[i + 1] : std::min(int(data.chroma.size()), beats[i] + 40);
    const int from = beats[i] + (end - beats[i]) / 4, to = end;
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
  // A section ends where the loudness leaves its level for two bars in a row (one loud or quiet
  // bar is a fill or a break, not a new part of the song).
  std::vector<std::size_t> starts = {0};
  double power = 0.0;
  std::size_t count = 0;
  const auto db = [&](std::size_t bar) { return double(std::max(barLoudness[bar], -70.0f)); };
  const auto level = [&] { return 10.0 * std::log10(power / double(count) + 1e-12); };
  for (std::size_t b = 0; b < bars; ++b) {
    if (count > 0 && b + 1 < bars) {
      const double here = db(b) - level(), next = db(b + 1) - level();
      if (std::fabs(here) > kSectionChangeDb && std::fabs(next) > kSectionChangeDb && (here > 0) == (next > 0)) {
        starts.push_back(b);
        power = 0.0, count = 0;
      }
    }
    power += std::pow(10.0, db(b) / 10.0), ++count;
  }
  starts.push_back(bars);
  std::vector<double> sectionDb;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    double sum = 0.0;
    for (std::size_t b = starts[i]; b < starts[i + 1]; ++b) sum += std::pow(10.0, db(b) / 10.0);
    sectionDb.push_back(10.0 * std::log10(sum / double(starts[i + 1] - starts[i]) + 1e-12));
  }
  const double loudest = *std::max_element(sectionDb.begin(), sectionDb.end());
  for (std::size_t i = 0; i < sectionDb.size(); ++i) {
    const auto intensity = float(std::clamp(1.0 + (sectionDb[i] - loudest) / kIntensityRangeDb, 0.0, 1.0));
    sections.push_back(
        {downbeats[starts[i]], int(starts[i + 1] - starts[i]), std::round(intensity * 1000.0f) / 1000.0f, {}});
  }
  for (std::size_t i = 0; i < sections.size(); ++i)
    sections[i].kind = KindOf(i, sections.size(), sections[i].intensity);
  return sections;
}

}  // namespace lb
