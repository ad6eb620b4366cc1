// Recording: the file is a 32-bit float stereo WAV (RF64 past 4 GiB) at the output rate holding exactly the
// frames the mixer put out, from the first; a late or unwritable start is refused.
#include <gtest/gtest.h>

#include <sndfile.h>

#include "AudioFixtures.h"

namespace lb::test {
namespace {

TEST(RecordingTest, RecordingEqualsThePulledOutput) {
  TempDir dir;
  WriteClip(dir / "tone.wav", FileKind::Wav16, 44100, 1, Sine(523, 0.6f, 44100, 44100));
  WriteClip(dir / "click.ogg", FileKind::Ogg, 48000, 2, std::vector<float>(9600, 0.2f));
  std::vector<float> pulled;
  {
    HeadlessMixer mixer;
    ASSERT_TRUE(mixer->StartRecording(dir / "out.wav"));
    auto channel = mixer->CreateChannel();
    channel->SetClip(mixer->LoadFile(dir / "tone.wav"));
    channel->SetLoop(true);
    channel->SetVolume(0.7f);
    channel->Play();
    for (int frame = 0; frame < 90; ++frame) {
      if (frame % 20 == 5) channel->PlayOneShot(mixer->LoadFile(dir / "click.ogg"), 0.5f);
      auto part = mixer.Pull(1600);
      pulled.insert(pulled.end(), part.begin(), part.end());
    }
    mixer->Close();
  }
  int rate = 0, channels = 0, format = 0;
  auto recorded = ReadClip(dir / "out.wav", rate, channels, format);
  EXPECT_EQ(rate, kAudioOutputRate);
  EXPECT_EQ(channels, 2);
  // Written as RF64 so that it can pass 4 GiB; one that stays smaller is closed as a WAV
  // (WAVE_FORMAT_EXTENSIBLE, as libsndfile downgrades RF64).
  EXPECT_EQ(format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
  ASSERT_EQ(recorded.size(), pulled.size());
  EXPECT_TRUE(recorded == pulled);
}

TEST(RecordingTest, LateOrUnwritableRecordingIsRefused) {
  TempDir dir;
  LogCapture log;
  {
    HeadlessMixer mixer;
    EXPECT_FALSE(mixer->StartRecording(dir / "missing-folder" / "out.wav"));
    mixer.Pull(1);
    EXPECT_FALSE(mixer->StartRecording(dir / "late.wav"));
  }
  EXPECT_EQ(log.lines.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(dir / "late.wav"));
}

}  // namespace
}  // namespace lb::test
