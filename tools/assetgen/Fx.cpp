// Reverb, delay, ducking and limiting over whole buffers.
#include "Fx.h"

#include <algorithm>
#include <deque>

namespace lb::assetgen {
namespace {

// Damped feedback comb: the low-passed feedback makes the tail darken as it decays.
class Comb {
public:
  Comb(size_t length, double feedback, double damping)
      : line_(length, 0.0f), feedback_(feedback), damping_(damping) {}
  float Process(float in) {
    float out = line_[pos_];
    store_ = float(out * (1.0 - damping_) + store_ * damping_);
    line_[pos_] = float(in + store_ * feedback_);
    if (++pos_ == line_.size()) pos_ = 0;
    return out;
  }

private:
  std::vector<float> line_;
  size_t pos_ = 0;
  double feedback_, damping_;
  float store_ = 0;
};

class AllPass {
public:
  explicit AllPass(size_t length) : line_(length, 0.0f) {}
  float Process(float in) {
    float buffered = line_[pos_];
    line_[pos_] = in + buffered * 0.5f;
    if (++pos_ == line_.size()) pos_ = 0;
    return buffered - in;
  }

private:
  std::vector<float> line_;
  size_t pos_ = 0;
};

// Comb and all-pass lengths in samples at 44.1 kHz, mutually prime-ish so echoes do not stack.
constexpr int kCombLengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassLengths[] = {556, 441, 341, 225};

std::vector<float> ReverbChannel(const std::vector<float>& in, size_t outFrames,
                                 const ReverbParams& p, int spread) {
  const double scale = double(kSampleRate) / 44100.0;
  std::vector<Comb> combs;
  for (int len : kCombLengths)
    combs.emplace_back(size_t((len + spread) * scale), 0.7 + 0.28 * p.size, p.damping);
  std::vector<AllPass> passes;
  for (int len : kAllPassLengths) passes.emplace_back(size_t((len + spread) * scale));
  size_t pre = ToFrames(p.preDelay);
  std::vector<float> out(outFrames, 0.0f);
  for (size_t i = 0; i < outFrames; ++i) {
    float x = (i >= pre && i - pre < in.size()) ? in[i - pre] * 0.015f : 0.0f;
    float acc = 0;
    for (auto& c : combs) acc += c.Process(x);
    for (auto& a : passes) acc = a.Process(acc);
    out[i] = acc;
  }
  return out;
}

}  // namespace

Buffer Reverb(const Buffer& in, const ReverbParams& params) {
  Buffer out;
  out.left = ReverbChannel(in.left, in.Frames(), params, 0);
  out.right = ReverbChannel(in.right.empty() ? in.left : in.right, in.Frames(), params, 23);
  return out;
}

Buffer PingPongDelay(const Buffer& in, double delaySeconds, double feedback, double toneHz) {
  Buffer out;
  out.Resize(in.Frames());
  size_t d = std::max<size_t>(1, ToFrames(delaySeconds));
  std::vector<float> lineL(d, 0.0f), lineR(d, 0.0f);
  Svf toneL, toneR;
  toneL.Set(toneHz, 0.6);
  toneR.Set(toneHz, 0.6);
  for (size_t i = 0, pos = 0; i < in.Frames(); ++i, pos = pos + 1 == d ? 0 : pos + 1) {
    float mono = 0.5f * (in.left[i] + (in.right.empty() ? in.left[i] : in.right[i]));
    float echoL = lineL[pos], echoR = lineR[pos];
    out.left[i] = echoL;
    out.right[i] = echoR;
    // The dry input enters on the left; each pass crosses to the other side, darkened.
    lineL[pos] = mono + toneL.Process(float(echoR * feedback)).low;
    lineR[pos] = toneR.Process(float(echoL * feedback)).low;
  }
  return out;
}

void Duck(Buffer& bus, const std::vector<double>& kickTimes, float depth, double release) {
  const size_t n = bus.Frames();
  std::vector<float> gain(n, 1.0f);
  const double attack = 0.004;
  for (double t0 : kickTimes) {
    size_t begin = ToFrames(t0);
    size_t end = std::min(n, begin + ToFrames(attack + release));
    for (size_t i = begin; i < end; ++i) {
      double t = double(i - begin) / kSampleRate;
      double amount = t < attack ? t / attack : std::pow(1.0 - (t - attack) / release, 2.0);
      gain[i] = std::min(gain[i], float(1.0 - depth * amount));
    }
  }
  for (size_t i = 0; i < n; ++i) {
    bus.left[i] *= gain[i];
    if (!bus.right.empty()) bus.right[i] *= gain[i];
  }
}

void Mix(Buffer& dst, const Buffer& src, float gain) {
  if (dst.Frames() < src.Frames()) dst.Resize(src.Frames());
  for (size_t i = 0; i < src.Frames(); ++i) {
    dst.left[i] += src.left[i] * gain;
    dst.right[i] += (src.right.empty() ? src.left[i] : src.right[i]) * gain;
  }
}

void Limit(Buffer& b, float ceiling, double lookAhead, double release) {
  const size_t n = b.Frames();
  const bool stereo = b.right.size() == n;
  const size_t window = std::max<size_t>(1, ToFrames(lookAhead));
  std::vector<float> need(n);
  for (size_t i = 0; i < n; ++i) {
    float peak = std::abs(b.left[i]);
    if (stereo) peak = std::max(peak, std::abs(b.right[i]));
    need[i] = peak > ceiling ? ceiling / peak : 1.0f;
  }
  // Forward minimum over the look-ahead window (monotonic deque), then a slew-limited
  // recovery that never rises above it: gain <= need at every sample the window covers.
  std::vector<float> held(n);
  std::deque<size_t> q;
  for (size_t i = n; i-- > 0;) {
    while (!q.empty() && need[q.back()] >= need[i]) q.pop_back();
    q.push_back(i);
    while (q.front() > i + window) q.pop_front();
    held[i] = need[q.front()];
  }
  const float recover = float(1.0 - std::exp(-1.0 / (release * kSampleRate)));
  float g = 1.0f;
  for (size_t i = 0; i < n; ++i) {
    g = std::min(held[i], g + (1.0f - g) * recover);
    held[i] = g;
  }
  // A moving average over the window smooths the attack; every value averaged covers the
  // current sample, so the average still respects the ceiling.
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    sum += held[i];
    if (i >= window) sum -= held[i - window];
    float gain = float(sum / double(std::min(i + 1, window)));
    b.left[i] *= gain;
    if (stereo) b.right[i] *= gain;
  }
}

}  // namespace lb::assetgen
