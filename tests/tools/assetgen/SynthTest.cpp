// The synthesiser's guarantees that the assets rely on: the limiter's ceiling, envelopes that
// start and end at silence, and every sound effect being short, clean and repeatable.
#include "Dsp.h"
#include "Fx.h"
#include "SoundEffects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lb::assetgen {
namespace {

TEST(Limiter, HoldsTheCeilingAndLeavesQuietAudioAlone) {
  Buffer loud;
  loud.Resize(48000);
  Noise noise(7);
  for (size_t i = 0; i < loud.Frames(); ++i) {
    // Bursts up to 4x full scale with sharp onsets: the hard case for a look-ahead limiter.
    float burst = (i / 4000) % 2 ? 4.0f : 0.3f;
    loud.left[i] = noise.White() * burst;
    loud.right[i] = noise.White() * burst * 0.5f;
  }
  Limit(loud, 0.8f);
  EXPECT_LE(Measure(loud).peak, 0.8f + 1e-6f);

  Buffer quiet;
  quiet.Resize(4800);
  for (size_t i = 0; i < quiet.Frames(); ++i) quiet.left[i] = quiet.right[i] = 0.5f * std::sin(i * 0.01f);
  Buffer before = quiet;
  Limit(quiet, 0.8f);
  EXPECT_EQ(quiet.left, before.left);
}

TEST(Adsr, StartsAndEndsSilentAndDoesNotJumpAtRelease) {
  const Adsr env{0.01, 0.1, 0.6, 0.2};
  const double gate = 0.3;
  EXPECT_EQ(env.At(0.0, gate), 0.0f);
  EXPECT_EQ(env.At(gate + env.release, gate), 0.0f);
  EXPECT_NEAR(env.At(gate - 1e-6, gate), env.At(gate + 1e-6, gate), 1e-3);
  // A gate shorter than the attack releases from where the attack got to.
  EXPECT_NEAR(env.At(0.005 + 1e-6, 0.005), 0.5f, 1e-3);
}

TEST(Oscillator, BandLimitedSawHasLittleEnergyAboveNyquistFoldback) {
  // A 5 kHz saw: harmonics 5, 10, 15, 20 kHz are real; a naive saw would fold 25, 30 ... kHz
  // back to 23, 18, 13 ... kHz. Measure one aliased line against the fundamental.
  Oscillator saw(Wave::Saw);
  const int n = 48000;
  std::vector<float> x(n);
  for (float& v : x) v = saw.Next(5000.0);
  auto magnitude = [&](double hz) {
    double re = 0, im = 0;
    for (int i = 0; i < n; ++i) {
      re += x[i] * std::cos(2 * kPi * hz * i / kSampleRate);
      im += x[i] * std::sin(2 * kPi * hz * i / kSampleRate);
    }
    return std::hypot(re, im);
  };
  const double fundamental = magnitude(5000), alias = magnitude(23000 - 5000);  // 30 kHz folds to 18 kHz
  EXPECT_LT(alias, fundamental * 0.05);
}

struct EffectCase {
  const char* name;
  Buffer (*render)();
  double maxSeconds;
};

class Effect : public testing::TestWithParam<EffectCase> {};

TEST_P(Effect, IsShortCleanAndRepeatable) {
  const EffectCase& c = GetParam();
  Buffer a = c.render();
  ASSERT_GT(a.Frames(), 0u);
  EXPECT_LE(a.Frames() / double(kSampleRate), c.maxSeconds);
  Level level = Measure(a);
  EXPECT_LT(level.peak, 0.9f);
  EXPECT_GT(level.peak, 0.2f);
  for (const auto* ch : {&a.left, &a.right}) {
    // Starting and ending at silence is what keeps a one-shot from clicking.
    EXPECT_LT(std::abs(ch->front()), 1e-3f);
    EXPECT_LT(std::abs(ch->back()), 1e-3f);
    for (float s : *ch) ASSERT_TRUE(std::isfinite(s));
  }
  Buffer b = c.render();
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
}

INSTANTIATE_TEST_SUITE_P(AllEffects, Effect,
                         testing::Values(EffectCase{"button", ButtonClick, 0.15}, EffectCase{"tick", Tick, 0.1},
                                         EffectCase{"coin", Coin, 1.0}, EffectCase{"score", ScoreBlip, 0.3},
                                         EffectCase{"jump", Jump, 0.5}, EffectCase{"gameOver", GameOverSting, 2.0},
                                         EffectCase{"rewarded", Rewarded, 2.5}, EffectCase{"unlock", Unlock, 2.0},
                                         EffectCase{"GameOverJingle", GameOverJingle, 5.0}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace lb::assetgen
