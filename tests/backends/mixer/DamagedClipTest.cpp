// Damaged clips: a file cut off (whose header then tells no length, or a wrong one) plays what
// it holds and never blocks the frame; one that yields no audio at all ends with a log line.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "AudioFixtures.h"
#include "backends/mixer/ClipDecoder.h"

namespace lb::test {
namespace {

/// Ends the test binary when a test takes far too long: the fault these tests catch is a hang.
class Watchdog {
public:
  explicit Watchdog(int seconds) {
    thread = std::thread([this, seconds] {
      std::unique_lock lock(mutex);
      if (!done.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished; })) {
        std::fprintf(stderr, "a damaged clip blocked the mixer for %d s\n", seconds);
        std::_Exit(1);
      }
    });
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mutex);
      finished = true;
    }
    done.notify_one();
    thread.join();
  }

private:
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread thread;
};

/// Keeps the first `bytes` of a file.
void Truncate(const std::filesystem::path& path, std::uintmax_t bytes) { std::filesystem::resize_file(path, bytes); }

constexpr std::uintmax_t kWavHeaderBytes = 44;

struct DamageCase {
  const char* name;
  FileKind kind;
  int rate;
  int channels;
  double keep;               // the part of the file's bytes kept
  std::uintmax_t keepBytes;  // or, when not 0, this many
  bool lengthKnown;          // what the decoder makes of the header
  bool hasAudio;             // some of the clip's sound survives
};

class DamagedClipTest : public ::testing::TestWithParam<DamageCase> {
protected:
  void SetUp() override {
    const auto& p = GetParam();
    path = dir / (std::string(p.name) + (p.kind == FileKind::Ogg ? ".ogg" : ".wav"));
    std::vector<float> samples;
    for (float v : Sine(330, 0.5f, p.rate, p.rate * 4))
      for (int c = 0; c < p.channels; ++c) samples.push_back(v);
    WriteClip(path, p.kind, p.rate, p.channels, samples);
    const auto size = std::filesystem::file_size(path);
    Truncate(path, p.keepBytes ? p.keepBytes : static_cast<std::uintmax_t>(static_cast<double>(size) * p.keep));
  }
  TempDir dir;
  std::filesystem::path path;
};

TEST_P(DamagedClipTest, PlaysWhatItHoldsAndNeverBlocks) {
  const auto& p = GetParam();
  Watchdog watchdog(20);
  LogCapture log;
  auto decoder = ClipDecoder::Open(path);
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->Format().lengthKnown, p.lengthKnown);

  // Decoded whole: as long as what the file holds, not what its header claimed.
  HeadlessMixer mixer;
  auto decoded = mixer->LoadFile(path, ClipLoadMode::Decode);
  ASSERT_TRUE(decoded);
  EXPECT_FALSE(decoded->IsStreamed());
  EXPECT_LE(decoded->Length(), 4.0 + 1e-9);
  if (p.hasAudio) {
    EXPECT_GT(decoded->Length(), 0.5);
  }

  // Streamed in a loop, 12 s of output (three passes of a whole clip) come out frame by frame.
  auto channel = mixer->CreateChannel();
  channel->SetClip(mixer->LoadFile(path, ClipLoadMode::Stream));
  channel->SetLoop(true);
  channel->Play();
  float loudest = 0.0f;
  float loudestLate = 0.0f;
  for (int frame = 0; frame < 360; ++frame) {
    for (float v : mixer.Pull(1600)) {
      loudest = std::max(loudest, std::abs(v));
      if (frame >= 240) loudestLate = std::max(loudestLate, std::abs(v));
    }
  }
  if (p.hasAudio) {
    EXPECT_GT(loudest, 0.3f);
    EXPECT_GT(loudestLate, 0.3f) << "the loop did not come round again";
    EXPECT_TRUE(channel->IsPlaying());
  } else {
    EXPECT_FALSE(channel->IsPlaying());
    EXPECT_TRUE(log.Contains("gave no audio"));
  }
}

INSTANTIATE_TEST_SUITE_P(Damaged, DamagedClipTest,
                         ::testing::Values(
                             // A cut Ogg stream has no last page to tell its length: libsndfile reports the largest
                             // count, which at a rate to resample from overflowed the clip's length.
                             DamageCase{"OggCutResampled", FileKind::Ogg, 44100, 2, 0.8, 0, false, true},
                             DamageCase{"OggCut", FileKind::Ogg, 48000, 1, 0.8, 0, false, true},
                             // The headers and part of the first audio page: not one frame decodes.
                             DamageCase{"OggHeadersOnly", FileKind::Ogg, 44100, 2, 0.45, 0, false, false},
                             // A WAV cut off keeps the length its header claims; the rest is silence.
                             DamageCase{"WavCut", FileKind::Wav16, 22050, 1, 0.5, 0, true, true},
                             // The header alone: a length but not one frame of audio.
                             DamageCase{"WavHeaderOnly", FileKind::Wav16, 48000, 2, 0, kWavHeaderBytes, true, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace lb::test
