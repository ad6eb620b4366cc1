// The spectrum of the mixed output: a tone on a bin reads its amplitude there and little
// elsewhere, silence reads zero, volume and mute change what is heard, a 44.1 kHz clip is
// resampled to the right pitch and length, and the pass reports which frames it read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

#include "AudioFixtures.h"
#include "backends/mixer/SpectrumAnalyzer.h"

namespace lb::test {
namespace {

// These tests play generated tones through a headless mixer, pull output frames and compare the
// spectrum with known amplitudes. Pulling advances the output and the spectrum covers its latest
// window, so a test must pull at least 1024 frames before a change fills the whole window. The
// analyzer is also tested alone, against a directly computed transform. Bins are 48000 / 1024 =
// 46.875 Hz apart, so a tone at a multiple of that sits exactly on a bin.
constexpr double kBinHz = static_cast<double>(kAudioOutputRate) / kSpectrumWindowSize;

class SpectrumTest : public ::testing::Test {
protected:
  // Writes one second of mono tone centred on the bin, whatever the file's rate, and starts it.
  // The caller must keep the returned channel, since the tone stops when it goes.
  std::unique_ptr<AudioChannel> PlayTone(int bin, float amplitude, int rate, FileKind kind = FileKind::WavFloat) {
    auto path = dir / ("tone" + std::to_string(bin) + "-" + std::to_string(rate) + ".wav");
    WriteClip(path, kind, rate, 1, Sine(bin * kBinHz, amplitude, rate, rate));
    auto channel = mixer->CreateChannel();
    channel->SetClip(mixer->LoadFile(path));
    channel->Play();
    return channel;
  }
  std::array<float, kSpectrumBins> Spectrum() {
    std::array<float, kSpectrumBins> out{};
    // A magnitude is never negative, so a bin that GetSpectrum left unwritten would show up as -1.
    out.fill(-1.0f);
    mixer->GetSpectrum(out.data());
    return out;
  }
  TempDir dir;
  HeadlessMixer mixer;
};

// Checks the peak, that both neighbours are lower, and that bins five or more away stay under a
// thousandth of the amplitude. Bins two to four away are left unchecked because the window's main
// lobe reaches into them.
void ExpectPeak(const std::array<float, kSpectrumBins>& s, int bin, float amplitude, float tolerance) {
  EXPECT_NEAR(s[bin], amplitude, tolerance) << "bin " << bin;
  for (int k = 0; k < kSpectrumBins; ++k) {
    if (std::abs(k - bin) == 1) {
      EXPECT_LT(s[k], s[bin]) << "bin " << k;
    }
    // Beyond the window's main lobe the leakage is about 90 dB down.
    if (std::abs(k - bin) >= 5) {
      ASSERT_LT(s[k], amplitude * 1e-3f) << "bin " << k << " of a tone on " << bin;
    }
  }
}

struct ToneCase {
  int bin;
  float amplitude;
};

class ToneTest : public SpectrumTest, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(ToneTest, ToneCentredOnABinReadsItsAmplitudeThere) {
  auto channel = PlayTone(GetParam().bin, GetParam().amplitude, kAudioOutputRate);
  // More than one window, so none of the silence before the start is left in it.
  mixer.Pull(3000);
  ExpectPeak(Spectrum(), GetParam().bin, GetParam().amplitude, 1e-3f * GetParam().amplitude);
}

INSTANTIATE_TEST_SUITE_P(Spectrum, ToneTest,
                         ::testing::Values(ToneCase{10, 0.5f}, ToneCase{64, 1.0f}, ToneCase{200, 0.25f},
                                           ToneCase{500, 0.8f}),
                         [](const auto& test) { return "Bin" + std::to_string(test.param.bin); });

TEST_F(SpectrumTest, SilenceReadsZeroAndTheIndexFollowsTheOutput) {
  // Read before any pull, so the spectrum must be defined even with no output yet.
  auto s = Spectrum();
  EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return v == 0.0f; }));
  mixer.Pull(1600);
  float out[kSpectrumBins];
  EXPECT_EQ(mixer->GetSpectrum(out), 1600u);
  EXPECT_TRUE(std::all_of(out, out + kSpectrumBins, [](float v) { return v == 0.0f; }));
}

struct GainCase {
  float volume;
  bool mute;
  // The tone's 0.8 times the volume, or zero when muted: 0.8 * 0.5 = 0.4.
  float heard;  // amplitude the spectrum should read
};

class GainTest : public SpectrumTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(GainTest, VolumeAndMuteChangeTheSpectrum) {
  auto channel = PlayTone(32, 0.8f, kAudioOutputRate);
  channel->SetLoop(true);
  mixer.Pull(2048);
  channel->SetVolume(GetParam().volume);
  channel->SetMute(GetParam().mute);
  mixer.Pull(1024);  // the whole window is heard with the new settings
  auto s = Spectrum();
  // A gain that faded in slowly would leave some of the old level in the window and miss this
  // tolerance.
  EXPECT_NEAR(s[32], GetParam().heard, 1e-3f);
  if (GetParam().heard == 0.0f) {
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Spectrum, GainTest,
                         ::testing::Values(GainCase{1.0f, false, 0.8f}, GainCase{0.5f, false, 0.4f},
                                           GainCase{0.0f, false, 0.0f}, GainCase{1.0f, true, 0.0f}),
                         [](const auto& test) {
                           // The muted case also has volume 1.0, so naming it by volume would
                           // repeat "Volume100", and test names must be unique.
                           return test.param.mute ? std::string("Muted")
                                                  : "Volume" + std::to_string(int(test.param.volume * 100));
                         });

TEST_F(SpectrumTest, ClipAt44100IsResampledKeepingPitchAndLength) {
  auto channel = PlayTone(100, 0.5f, 44100, FileKind::Wav16);
  ASSERT_TRUE(channel->Clip());
  EXPECT_NEAR(channel->Clip()->Length(), 1.0, 1e-9);
  mixer.Pull(20000);
  // Played without resampling, the tone would land near bin 109 (100 * 48000 / 44100) and the clip
  // would end after 44100 frames.
  ExpectPeak(Spectrum(), 100, 0.5f, 0.01f);
  // One second of source plays for one second of output: it ends between 47990 and 48010.
  mixer.Pull(27990);
  EXPECT_TRUE(channel->IsPlaying());
  mixer.Pull(20);
  EXPECT_FALSE(channel->IsPlaying());
}

TEST(SpectrumAnalyzerTest, WindowIsSymmetricBlackmanHarris) {
  SpectrumAnalyzer analyzer;
  const auto& w = analyzer.Window();
  // At n = 0 every cosine is 1, so the window's four terms add up to 0.00006, not zero.
  EXPECT_NEAR(w[0], 0.35875 - 0.48829 + 0.14128 - 0.01168, 1e-7);
  for (int n = 0; n < kSpectrumWindowSize / 2; ++n) ASSERT_FLOAT_EQ(w[n], w[kSpectrumWindowSize - 1 - n]);
  // The symmetric window's centre lies between samples 511 and 512, so neither reaches 1.0.
  EXPECT_LT(w[511], 1.0f);
  EXPECT_GT(w[511], 0.999f);
}

// Every bin against a plain DFT in double, for signals that stress different parts of the
// transform: a DC offset, the highest bins, an off-bin tone, noise and a lone click.
TEST(SpectrumAnalyzerTest, EveryBinMatchesAPlainTransform) {
  SpectrumAnalyzer analyzer;
  const auto& w = analyzer.Window();
  double windowSum = 0.0;
  for (float v : w) windowSum += v;
  std::uint32_t noise = 12345;
  auto next = [&] {
    noise = noise * 1664525u + 1013904223u;
    // Keeps the top 24 bits, which a float holds exactly, and maps them to -0.5 up to but not
    // including 0.5. The fixed seed makes each run the same.
    return static_cast<float>(noise >> 8) / static_cast<float>(1u << 24) - 0.5f;
  };
  std::vector<std::pair<const char*, std::function<float(int)>>> signals = {
      {"dc", [](int) { return 0.5f; }},
      {"nyquist", [](int n) { return n % 2 ? -0.7f : 0.7f; }},
      {"bin 511", [](int n) { return 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 511 * n / 1024)); }},
      {"off-bin",
       [](int n) { return 0.8f * static_cast<float>(std::cos(2 * std::numbers::pi * 37.3 * n / 1024 + 1)); }},
      {"noise", [&](int) { return next(); }},
      {"click", [](int n) { return n == 300 ? 1.0f : 0.0f; }},
  };
  for (auto& [name, signal] : signals) {
    SCOPED_TRACE(name);
    std::array<float, kSpectrumWindowSize> in{};
    // Stored once for both transforms, because calling the noise signal again would give different
    // samples.
    for (int n = 0; n < kSpectrumWindowSize; ++n) in[n] = signal(n);
    std::array<float, kSpectrumBins> out{};
    analyzer.Analyze(in.data(), out.data());
    double worst = 0.0, peak = 0.0;
    for (int k = 0; k < kSpectrumBins; ++k) {
      double sr = 0.0, si = 0.0;
      for (int n = 0; n < kSpectrumWindowSize; ++n) {
        // Analyze takes raw samples and applies the window itself, so the plain transform has to
        // apply it here.
        const double x = static_cast<double>(in[n]) * w[n], phase = 2 * std::numbers::pi * k * n / kSpectrumWindowSize;
        sr += x * std::cos(phase);
        si -= x * std::sin(phase);
      }
      // A tone's energy is split between positive and negative frequency, so 2 / windowSum
      // restores its amplitude. The constant 0.5 has no such split and reads 1.0 in bin 0.
      const double expected = std::hypot(sr, si) * 2.0 / windowSum;
      worst = std::max(worst, std::abs(expected - out[k]));
      peak = std::max(peak, expected);
    }
    // The allowed error scales with the strongest bin, with a floor so that a weak signal does not
    // demand more than float precision gives.
    EXPECT_LT(worst, 2e-6 * std::max(peak, 1e-3)) << "peak " << peak;
  }
}

}  // namespace
}  // namespace lb::test
