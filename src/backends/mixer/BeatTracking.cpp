// Tempo and beat tracking on the onset envelope; every step is plain arithmetic on floats and
// doubles over arrays, linear or close to it in the song's length.
#include "backends/mixer/BeatTracking.h"

#include "backends/mixer/OnsetFrames.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lb {

namespace {

constexpr double kMinBpm = 50.0, kMaxBpm = 220.0;
// The prior on the tempo: log-normal around 115 bpm, an octave wide.
constexpr double kPriorBpm = 115.0, kPriorOctaves = 1.0;
constexpr int kCombTeeth = 12;
// How fast the comb's teeth fade: the beat's own peak counts most, the bars' repeats less.
constexpr double kCombFade = 0.75;
// How hard a period is punished whose bar-length repeats fall between its multiples.
constexpr double kBarFitPower = 2.0;
// A pulse with nothing between its beats whose every other beat is weaker than this share of
// the rest is the eighth notes of a slower beat (a slow song's eighths are 0.3 to 0.46 of its
// beats; a click track's accented bar starts, 2/4 or 4/4, leave 0.57 and more, a waltz's beats
// with nothing under them are alike).
constexpr double kHalfTimeShare = 0.5;
// Above this tempo such a pulse is an oom-pah's eighths already where its after-beats are under
// this share of its beats (they are 0.6 to 0.67 of them; played at half time above 180 anyway).
constexpr double kFastPulseBpm = 180.0, kFastHalfTimeShare = 0.7;
// Nothing between the beats: the strongest onset mid-step under this share of the beats'.
constexpr double kHalfTimeEmpty = 0.15;
// Half time only down to here: below it the stronger beats are the bar's, not the song's beat.
constexpr double kHalfTimeMinBpm = 55.0;
// How hard a beat step that strays from the period is punished.
constexpr double kTightness = 120.0;
constexpr double kWindowSeconds = 8.0, kWindowHop = 2.0;

double BpmOf(double period) { return 60.0 * OnsetData::kFrameRate / period; }

/// Autocorrelation of `e[from, to)` at lags 0..maxLag, each divided by the overlap it had.
std::vector<double> Autocorrelation(const std::vector<float>& e, std::size_t from, std::size_t to, int maxLag) {
  std::vector<double> acf(std::size_t(maxLag) + 1, 0.0);
  const float* x = e.data() + from;
  const auto n = std::ptrdiff_t(to - from);
  for (int lag = 0; lag <= maxLag && lag < n; ++lag) {
    float sum = 0.0f;
    for (std::ptrdiff_t i = 0; i + lag < n; ++i) sum += x[i] * x[i + lag];
    acf[std::size_t(lag)] = double(sum) / double(n - lag);
  }
  return acf;
}

/// acf at a fractional lag, the best within ±`spread` lags (an onset is seldom exactly on a frame).
double PeakNear(const std::vector<double>& acf, double lag, int spread) {
  const int centre = int(std::lround(lag));
  double best = 0.0;
  for (int l = centre - spread; l <= centre + spread; ++l)
    if (l > 0 && l < int(acf.size())) best = std::max(best, acf[std::size_t(l)]);
  return best;
}

/// A period's evidence: its own peak and those of its multiples up to three bars of 4, weighed
/// 1 / k^0.75: a beat divides the bar, so the bar's repeats count for it, and a syncopated
/// period (a dotted eighth, three eighths) that never meets the bar loses to the beat.
double Comb(const std::vector<double>& acf, double period) {
  double score = 0.0;
  for (int k = 1; k <= kCombTeeth; ++k)
    score += PeakNear(acf, period * k, std::min(k, 3)) / std::pow(double(k), kCombFade);
  return score;
}

/// How well the song's bar fits a whole number of periods: the strongest repeat at 2, 3 or 4
/// periods against the strongest anywhere from 1.5 to 4.5 periods (1 when the bar is a whole
/// number of beats). A beat of two quarters in 3/4, or of three eighths in 4/4, has its bar at
/// 1.5 or 2.67 periods and loses to the quarter, however alike their combs.
double BarFit(const std::vector<double>& acf, double period) {
  const int from = int(std::floor(period * 1.5)), to = std::min(int(acf.size()) - 1, int(std::ceil(period * 4.5)));
  double anywhere = 0.0;
  for (int lag = from; lag <= to; ++lag) anywhere = std::max(anywhere, acf[std::size_t(lag)]);
  double whole = 0.0;
  for (int m = 2; m <= 4; ++m) whole = std::max(whole, PeakNear(acf, period * m, 2));
  return anywhere > 0.0 ? std::min(1.0, whole / anywhere) : 1.0;
}

double Prior(double period) {
  const double octaves = std::log2(BpmOf(period) / kPriorBpm) / kPriorOctaves;
  return std::exp(-0.5 * octaves * octaves);
}

/// The peak of `acf` next to `lag` (one lag either way), refined by a parabola through it.
double Refine(const std::vector<double>& acf, int lag) {
  for (int l : {lag - 1, lag + 1})
    if (l > 0 && l < int(acf.size()) && acf[std::size_t(l)] > acf[std::size_t(lag)]) lag = l;
  if (lag <= 0 || lag + 1 >= int(acf.size())) return lag;
  const double a = acf[std::size_t(lag - 1)], b = acf[std::size_t(lag)], c = acf[std::size_t(lag + 1)];
  const double d = a - 2 * b + c;
  return d < 0 ? lag + std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : lag;
}

}  // namespace

namespace {

/// `flux` minus its running mean over ±0.15 s (slow swells out, onsets in), clipped at 0 and
/// scaled to a deviation of 1.
std::vector<float> Detrended(const std::vector<float>& flux) {
  const auto n = flux.size();
  std::vector<float> e(n, 0.0f);
  if (n == 0) return e;
  const auto half = std::size_t(0.15 * OnsetData::kFrameRate);
  std::vector<double> prefix(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + flux[i];
  double sum = 0.0, squares = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t lo = i > half ? i - half : 0, hi = std::min(n, i + half + 1);
    const double mean = (prefix[hi] - prefix[lo]) / double(hi - lo);
    e[i] = float(std::max(0.0, double(flux[i]) - mean));
    sum += e[i];
    squares += double(e[i]) * e[i];
  }
  const double mean = sum / double(n);
  const double sd = std::sqrt(std::max(1e-12, squares / double(n) - mean * mean));
  for (float& v : e) v = float(v / sd);
  return e;
}

}  // namespace

std::vector<float> OnsetEnvelope(const OnsetData& data, float lowWeight) {
  std::vector<float> e = Detrended(data.flux);
  const std::vector<float> low = Detrended(data.lowFlux);
  for (std::size_t i = 0; i < e.size(); ++i) e[i] += lowWeight * low[i];
  return e;
}

double CheckHalfTime(const std::vector<float>& e, const std::vector<int>& beats, double period) {
  if (BpmOf(2.0 * period) < kHalfTimeMinBpm || beats.size() < 8) return period;
  const int n = int(e.size());
  const auto strongest = [&](int from, int to) {
    float best = 0.0f;
    for (int t = std::max(0, from); t <= std::min(n - 1, to); ++t) best = std::max(best, e[std::size_t(t)]);
    return double(best);
  };
  // Each beat's strongest onset within two frames (an onset is seldom exactly on the frame), and
  // the strongest in the middle third of each step, where a subdivision would sound.
  double sums[2] = {0.0, 0.0}, between = 0.0;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    sums[i % 2] += strongest(beats[i] - 2, beats[i] + 2);
    if (i + 1 < beats.size()) {
      const int step = beats[i + 1] - beats[i];
      between += strongest(beats[i] + (step + 2) / 3, beats[i] + 2 * step / 3);
    }
  }
  const double weak = std::min(sums[0], sums[1]), strong = std::max(sums[0], sums[1]);
  const double onBeats = (sums[0] + sums[1]) / double(beats.size());
  const double subdivided = between / double(beats.size() - 1);
  const double share = BpmOf(period) >= kFastPulseBpm ? kFastHalfTimeShare : kHalfTimeShare;
  const bool alternates = strong > 0.0 && weak < share * strong;
  return alternates && subdivided < kHalfTimeEmpty * onBeats ? 2.0 * period : period;
}

double EstimatePeriod(const std::vector<float>& e) {
  const double minPeriod = 60.0 * OnsetData::kFrameRate / kMaxBpm;
  const double maxPeriod = 60.0 * OnsetData::kFrameRate / kMinBpm;
  const int maxLag = int(std::ceil(maxPeriod * kCombTeeth)) + 3;
  if (e.size() < std::size_t(maxPeriod * 2)) return 0.0;
  const std::vector<double> acf = Autocorrelation(e, 0, e.size(), maxLag);
  double best = 0.0, bestScore = 0.0;
  // Candidates a tenth of a frame apart: the comb reads multiples, where a whole frame is coarse.
  for (double p = minPeriod; p <= maxPeriod; p += 0.1) {
    const double score = Comb(acf, p) * Prior(p) * std::pow(BarFit(acf, p), kBarFitPower);
    if (score > bestScore) bestScore = score, best = p;
  }
  if (best == 0.0) return 0.0;
  return Refine(acf, int(std::lround(best)));
}

std::vector<double> LocalPeriods(const std::vector<float>& e, double period) {
  const auto n = e.size();
  const auto window = std::size_t(kWindowSeconds * OnsetData::kFrameRate);
  const auto hop = std::size_t(kWindowHop * OnsetData::kFrameRate);
  std::vector<double> centres, values;
  for (std::size_t from = 0; from + window / 2 < n || centres.empty(); from += hop) {
    const std::size_t to = std::min(n, from + window);
    const std::vector<double> acf = Autocorrelation(e, from, to, int(period * 1.2) + 2);
    int bestLag = 0;
    double bestValue = 0.0;
    for (int lag = int(period * 0.85); lag <= int(std::ceil(period * 1.15)) && lag < int(acf.size()); ++lag)
      if (acf[std::size_t(lag)] > bestValue) bestValue = acf[std::size_t(lag)], bestLag = lag;
    centres.push_back(double(from + to) / 2.0);
    values.push_back(bestLag > 0 ? std::clamp(Refine(acf, bestLag), period * 0.85, period * 1.15) : period);
    if (to == n) break;
  }
  // A median of five windows: one window fooled by a fill or a break does not bend the tempo.
  std::vector<double> smooth(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::vector<double> around;
    for (std::size_t j = i >= 2 ? i - 2 : 0; j < std::min(values.size(), i + 3); ++j) around.push_back(values[j]);
    std::nth_element(around.begin(), around.begin() + std::ptrdiff_t(around.size() / 2), around.end());
    smooth[i] = around[around.size() / 2];
  }
  std::vector<double> periods(n, period);
  std::size_t w = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (w + 1 < centres.size() && centres[w + 1] <= double(i)) ++w;
    if (w + 1 >= centres.size() || double(i) <= centres[0]) {
      periods[i] = smooth[double(i) <= centres[0] ? 0 : w];
    } else {
      const double t = (double(i) - centres[w]) / (centres[w + 1] - centres[w]);
      periods[i] = smooth[w] + (smooth[w + 1] - smooth[w]) * t;
    }
  }
  return periods;
}

std::vector<int> TrackBeats(const std::vector<float>& e, const std::vector<double>& periods) {
  const int n = int(e.size());
  std::vector<double> score(std::size_t(n), 0.0);
  std::vector<int> back(std::size_t(n), -1);
  for (int t = 0; t < n; ++t) {
    const double period = periods[std::size_t(t)];
    const int from = std::max(0, t - int(std::lround(period * 2.0))), to = t - int(std::lround(period * 0.5));
    double best = 0.0;
    int bestFrom = -1;
    for (int p = from; p <= to; ++p) {
      const double stray = std::log(double(t - p) / period);
      const double candidate = score[std::size_t(p)] - kTightness * stray * stray;
      if (bestFrom < 0 || candidate > best) best = candidate, bestFrom = p;
    }
    // The first beats may start anywhere: a start costs nothing, a poor step is not forced.
    if (bestFrom >= 0 && best > 0.0) {
      score[std::size_t(t)] = e[std::size_t(t)] + best;
      back[std::size_t(t)] = bestFrom;
    } else {
      score[std::size_t(t)] = e[std::size_t(t)];
    }
  }
  if (n == 0) return {};
  // End on the best score within the last period, then follow the chain back.
  const int lastPeriod = int(std::lround(periods.back()));
  int end = n - 1;
  for (int t = std::max(0, n - lastPeriod); t < n; ++t)
    if (score[std::size_t(t)] > score[std::size_t(end)]) end = t;
  std::vector<int> beats;
  for (int t = end; t >= 0; t = back[std::size_t(t)]) beats.push_back(t);
  std::reverse(beats.begin(), beats.end());
  return beats;
}

}  // namespace lb
