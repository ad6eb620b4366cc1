// Streaming: a clip streamed from its file plays exactly the samples of the same clip decoded
// whole, across loop wrap-arounds and whatever size the pulls have, and holds only a bounded
// buffer while it plays.
#include <gtest/gtest.h>

#include "AudioFixtures.h"
#include "backends/mixer/ClipStream.h"
#include "backends/mixer/MixerClip.h"

namespace lb::test {
namespace {

struct StreamCase {
  FileKind kind;
  int rate;
  int channels;
  std::size_t pull;  // frames per pull
};

class StreamingTest : public ::testing::TestWithParam<StreamCase> {
protected:
  std::vector<float> Play(HeadlessMixer& mixer, ClipLoadMode mode, std::size_t total) {
    auto clip = mixer->LoadFile(path, mode);
    EXPECT_TRUE(clip);
    EXPECT_EQ(clip->IsStreamed(), mode == ClipLoadMode::Stream);
    auto channel = mixer->CreateChannel();
    channel->SetClip(clip);
    channel->SetLoop(true);
    channel->Play();
    std::vector<float> out;
    while (out.size() < total * 2) {
      auto part = mixer.Pull(GetParam().pull);
      out.insert(out.end(), part.begin(), part.end());
    }
    // The position wraps with the clip, here three seconds long at any source rate.
    const auto clipFrames = static_cast<std::size_t>(kAudioOutputRate) * 3;
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_DOUBLE_EQ(channel->Time(), static_cast<double>(out.size() / 2 % clipFrames) / kAudioOutputRate);
    return out;
  }
  TempDir dir;
  std::filesystem::path path;
};

TEST_P(StreamingTest, StreamedClipPlaysTheSamplesOfTheDecodedClip) {
  const auto& p = GetParam();
  const int seconds = 3;
  std::vector<float> samples;
  auto left = Sine(440, 0.4f, p.rate, p.rate * seconds);
  auto right = Sine(660, 0.3f, p.rate, p.rate * seconds);
  for (std::size_t i = 0; i < left.size(); ++i) {
    samples.push_back(left[i]);
    if (p.channels == 2) samples.push_back(right[i]);
  }
  path = dir / (p.kind == FileKind::Ogg ? "song.ogg" : "song.wav");
  WriteClip(path, p.kind, p.rate, p.channels, samples);

  // Past one loop wrap-around (3 s of clip, 3.5 s of output).
  const std::size_t total = kAudioOutputRate * seconds + kAudioOutputRate / 2;
  HeadlessMixer decodedMixer, streamedMixer;
  auto decoded = Play(decodedMixer, ClipLoadMode::Decode, total);
  auto streamed = Play(streamedMixer, ClipLoadMode::Stream, total);
  ASSERT_EQ(decoded.size(), streamed.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < decoded.size(); ++i) differing += decoded[i] != streamed[i];
  EXPECT_EQ(differing, 0u);
  // Not silence by accident.
  EXPECT_GT(*std::max_element(streamed.begin(), streamed.end()), 0.25f);
  EXPECT_LE(streamedMixer->StreamBufferBytes(), 2 * ClipStream::kBufferFrames * sizeof(float) * 2);
}

INSTANTIATE_TEST_SUITE_P(
    Streaming, StreamingTest,
    ::testing::Values(StreamCase{FileKind::WavFloat, 48000, 2, 1600}, StreamCase{FileKind::Wav16, 44100, 1, 333},
                      StreamCase{FileKind::Ogg, 44100, 2, 4096}, StreamCase{FileKind::Ogg, 22050, 1, 1601}),
    [](const auto& test) {
      const char* kind = test.param.kind == FileKind::Ogg ? "Ogg" : "Wav";
      return kind + std::to_string(test.param.rate) + "Hz" + std::to_string(test.param.channels) + "ch";
    });

TEST(StreamedClipTest, HoldsNoSamplesAndEndsAtItsLength) {
  TempDir dir;
  WriteClip(dir / "song.wav", FileKind::Wav16, 32000, 1, Constant(0.5f, 32000));
  auto clip = MixerClip::Load(dir / "song.wav", ClipLoadMode::Stream, 8.0);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->SampleBytes(), 0u);
  HeadlessMixer mixer;
  auto channel = mixer->CreateChannel();
  channel->SetClip(clip);
  channel->Play();
  mixer.Pull(47999);
  EXPECT_TRUE(channel->IsPlaying());
  EXPECT_GT(mixer->StreamBufferBytes(), 0u);
  mixer.Pull(2);
  EXPECT_FALSE(channel->IsPlaying());
  mixer.Pull(1);
  EXPECT_EQ(mixer->StreamBufferBytes(), 0u);  // the stream was let go
}

}  // namespace
}  // namespace lb::test
