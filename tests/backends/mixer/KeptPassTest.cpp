// Keeping a streamed song's decoded pass: later loops and later plays read it instead of the
// file and give exactly the samples that decoding again gives; the budget bounds what is kept
// and gets its bytes back when the clip goes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "AudioFixtures.h"
#include "backends/mixer/MixerClip.h"

namespace lb::test {
namespace {

constexpr int kSeconds = 2;
constexpr std::size_t kClipFrames = static_cast<std::size_t>(kAudioOutputRate) * kSeconds;
constexpr std::size_t kRoomy = std::size_t{64} << 20;

MixerConfig Keeping(std::size_t bytes) {
  MixerConfig config;
  config.keepDecodedBytes = bytes;
  return config;
}

struct KeepCase {
  FileKind kind;
  int rate;
  int channels;
  std::size_t pull;  // frames per pull
};

std::filesystem::path WriteSong(const std::filesystem::path& path, FileKind kind, int rate, int channels) {
  auto left = Sine(440, 0.4f, rate, std::int64_t{rate} * kSeconds);
  auto right = Sine(660, 0.3f, rate, std::int64_t{rate} * kSeconds);
  std::vector<float> samples;
  for (std::size_t i = 0; i < left.size(); ++i) {
    samples.push_back(left[i]);
    if (channels == 2) samples.push_back(right[i]);
  }
  WriteClip(path, kind, rate, channels, samples);
  return path;
}

/// Plays `path` looping on a new channel from `startSeconds` for `frames` output frames.
std::vector<float> Play(HeadlessMixer& mixer, const std::filesystem::path& path, std::size_t frames,
                        std::size_t pull = 4096, double startSeconds = 0.0) {
  auto clip = mixer->LoadFile(path, ClipLoadMode::Stream);
  EXPECT_TRUE(clip && clip->IsStreamed());
  auto channel = mixer->CreateChannel();
  channel->SetClip(clip);
  channel->SetLoop(true);
  if (startSeconds > 0.0) channel->SetTime(startSeconds);
  channel->Play();
  std::vector<float> out;
  while (out.size() < frames * 2) {
    auto part = mixer.Pull(std::min(pull, frames - out.size() / 2));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

std::size_t Differing(const float* a, const float* b, std::size_t count) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) n += a[i] != b[i];
  return n;
}

class KeptPassTest : public ::testing::TestWithParam<KeepCase> {
protected:
  TempDir dir;
};

TEST_P(KeptPassTest, LaterLoopsReplayTheDecodedPassExactly) {
  const auto& p = GetParam();
  auto path = WriteSong(dir / (p.kind == FileKind::Ogg ? "song.ogg" : "song.wav"), p.kind, p.rate, p.channels);
  HeadlessMixer keeping(Keeping(kRoomy)), decoding;
  const std::size_t total = kClipFrames * 3 + kClipFrames / 2;
  auto kept = Play(keeping, path, total, p.pull);
  auto again = Play(decoding, path, total, p.pull);

  ASSERT_EQ(kept.size(), again.size());
  EXPECT_EQ(Differing(kept.data(), again.data(), kept.size()), 0u);
  // Loop 2 (read from memory) is loop 1 (decoded) sample for sample, and so is loop 3.
  EXPECT_EQ(Differing(kept.data(), kept.data() + kClipFrames * 2, kClipFrames * 2), 0u);
  EXPECT_EQ(Differing(kept.data(), kept.data() + kClipFrames * 4, kClipFrames * 2), 0u);
  EXPECT_GT(*std::max_element(kept.begin(), kept.end()), 0.25f);
  EXPECT_EQ(keeping->KeptBytes(), kClipFrames * p.channels * sizeof(float));
  EXPECT_EQ(decoding->KeptBytes(), 0u);

  // What the walls read is the same too.
  std::array<float, kSpectrumBins> a{}, b{};
  keeping->GetSpectrum(a.data());
  decoding->GetSpectrum(b.data());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(a)), 0);
}

INSTANTIATE_TEST_SUITE_P(Keeping, KeptPassTest,
                         ::testing::Values(KeepCase{FileKind::Ogg, 44100, 2, 1600},
                                           KeepCase{FileKind::Ogg, 48000, 1, 4096},
                                           KeepCase{FileKind::Wav16, 22050, 2, 333}),
                         [](const auto& test) {
                           const char* kind = test.param.kind == FileKind::Ogg ? "Ogg" : "Wav";
                           return kind + std::to_string(test.param.rate) + "Hz" + std::to_string(test.param.channels) +
                                  "ch";
                         });

TEST(KeptPass, ALaterPlayReadsMemoryNotTheFile) {
  TempDir dir;
  auto path = WriteSong(dir / "song.ogg", FileKind::Ogg, 44100, 2);
  HeadlessMixer mixer(Keeping(kRoomy));
  auto first = Play(mixer, path, kClipFrames + kClipFrames / 4);
  ASSERT_GT(mixer->KeptBytes(), 0u);
  // Gone from disk: only the kept pass can still give the song.
  std::filesystem::remove(path);
  auto second = Play(mixer, path, kClipFrames / 2);
  // The first play's channel is gone, so the output is the second play alone.
  EXPECT_EQ(Differing(first.data(), second.data(), second.size()), 0u);
  EXPECT_GT(*std::max_element(second.begin(), second.end()), 0.25f);
}

TEST(KeptPass, APlayFromTheMiddleDecodesToTheEndThenReplays) {
  TempDir dir;
  auto path = WriteSong(dir / "song.ogg", FileKind::Ogg, 44100, 2);
  HeadlessMixer keeping(Keeping(kRoomy)), decoding;
  const std::size_t total = kClipFrames * 3;
  auto kept = Play(keeping, path, total, 4096, 1.25);
  auto again = Play(decoding, path, total, 4096, 1.25);
  EXPECT_EQ(Differing(kept.data(), again.data(), kept.size()), 0u);
  // The partial first pass is not the whole song, so the second pass is the one kept.
  EXPECT_EQ(keeping->KeptBytes(), kClipFrames * 2 * sizeof(float));
}

TEST(KeptPass, TheBudgetBoundsWhatIsKeptAndGetsItBack) {
  TempDir dir;
  auto path = WriteSong(dir / "song.ogg", FileKind::Ogg, 48000, 2);
  const std::size_t passBytes = kClipFrames * 2 * sizeof(float);
  struct Case {
    std::size_t budget;
    std::size_t kept;
  };
  for (Case c : {Case{passBytes - 1, 0}, Case{passBytes, passBytes}, Case{passBytes * 2 - 1, passBytes}}) {
    SCOPED_TRACE(c.budget);
    HeadlessMixer decoding;
    auto again = Play(decoding, path, kClipFrames * 2 + 100);
    {
      HeadlessMixer mixer(Keeping(c.budget));
      // Two plays at once: the second may not record a pass of its own past the budget.
      auto clip = mixer->LoadFile(path, ClipLoadMode::Stream);
      auto other = mixer->CreateChannel();
      other->SetClip(clip);
      other->SetLoop(true);
      other->SetVolume(0.0f);
      other->Play();
      auto out = Play(mixer, path, kClipFrames * 2 + 100);
      EXPECT_EQ(Differing(out.data(), again.data(), out.size()), 0u);
      EXPECT_EQ(mixer->KeptBytes(), c.kept);
      // Once no play and no caller holds the clip, its bytes are free again.
      other.reset();
      clip.reset();
      mixer.Pull(16);
      EXPECT_EQ(mixer->KeptBytes(), 0u);
    }
  }
}

}  // namespace
}  // namespace lb::test
