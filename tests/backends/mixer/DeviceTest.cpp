// Output devices: the null device pulls exactly one frame's share of samples per game frame,
// carrying fractions; SDL's callback pulls on its own thread (SDL's dummy driver stands in for
// a sound card); with no usable SDL driver it opens nothing and says so once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "AudioFixtures.h"
#include "backends/headless/NullAudioDevice.h"
#include "backends/sdl/SdlAudioDevice.h"

namespace lb::test {
namespace {

struct PaceCase {
  int fps;
  int frames;
  std::uint64_t least, most;  // bounds on one frame's pull
  std::uint64_t total;
};

class NullDevicePaceTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(NullDevicePaceTest, PullsOneFramesShareAndCarriesTheRest) {
  const auto& p = GetParam();
  HeadlessMixer mixer;
  NullAudioDevice device(*mixer);
  std::uint64_t before = 0;
  for (int i = 0; i < p.frames; ++i) {
    device.EndFrame(1.0 / p.fps);
    std::uint64_t pulled = mixer->FramesOutput() - before;
    ASSERT_GE(pulled, p.least) << "frame " << i;
    ASSERT_LE(pulled, p.most) << "frame " << i;
    before = mixer->FramesOutput();
  }
  EXPECT_EQ(mixer->FramesOutput(), p.total);
  EXPECT_EQ(device.FramesPulled(), p.total);
}

INSTANTIATE_TEST_SUITE_P(Devices, NullDevicePaceTest,
                         ::testing::Values(PaceCase{30, 300, 1600, 1600, 480000}, PaceCase{60, 120, 800, 800, 96000},
                                           PaceCase{144, 288, 333, 334, 96000}, PaceCase{7, 14, 6857, 6858, 96000}),
                         [](const auto& test) { return std::to_string(test.param.fps) + "fps"; });

TEST(NullDeviceTest, BadFrameTimeIsLoggedAndPullsNothing) {
  HeadlessMixer mixer;
  NullAudioDevice device(*mixer);
  LogCapture log;
  device.EndFrame(-1.0);
  device.EndFrame(std::nan(""));
  EXPECT_EQ(mixer->FramesOutput(), 0u);
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(NullDeviceTest, StreamedSongPlaysThroughTheDeviceDeterministically) {
  TempDir dir;
  WriteClip(dir / "song.ogg", FileKind::Ogg, 44100, 2, std::vector<float>(44100 * 2 * 2, 0.25f));
  std::vector<float> spectra[2];
  for (auto& spectrum : spectra) {
    HeadlessMixer mixer;
    NullAudioDevice device(*mixer);
    auto channel = mixer->CreateChannel();
    channel->SetClip(mixer->LoadFile(dir / "song.ogg", ClipLoadMode::Stream));
    channel->Play();
    // A long frame pulls more than a stream's buffer in one go.
    device.EndFrame(0.5);
    spectrum.resize(kSpectrumBins);
    EXPECT_EQ(mixer->GetSpectrum(spectrum.data()), 24000u);
    EXPECT_GT(spectrum[0], 0.1f);
  }
  EXPECT_EQ(spectra[0], spectra[1]);
}

// The streamer decodes on its own thread while the null device pulls; every pull must still
// see exactly the clip's samples, past a whole ring and a loop, whatever the threads' timing.
TEST(NullDeviceTest, StreamedSongThroughTheStreamerIsTheDecodedClipSampleForSample) {
  TempDir dir;
  const int rate = 44100;
  WriteClip(dir / "song.wav", FileKind::Wav16, rate, 1, Ramp(rate * 4));
  std::vector<float> out[2];
  for (ClipLoadMode mode : {ClipLoadMode::Decode, ClipLoadMode::Stream}) {
    const auto file = dir / (mode == ClipLoadMode::Stream ? "streamed.wav" : "decoded.wav");
    {
      HeadlessMixer mixer;
      ASSERT_TRUE(mixer->StartRecording(file));
      NullAudioDevice device(*mixer);
      auto channel = mixer->CreateChannel();
      channel->SetClip(mixer->LoadFile(dir / "song.wav", mode));
      channel->SetLoop(true);
      channel->Play();
      for (int i = 0; i < 30 * 9; ++i) device.EndFrame(1.0 / 30);
    }
    int r = 0, ch = 0, format = 0;
    out[mode == ClipLoadMode::Stream] = ReadClip(file, r, ch, format);
  }
  ASSERT_EQ(out[0].size(), std::size_t(kAudioOutputRate) * 9 * 2);
  ASSERT_EQ(out[1].size(), out[0].size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < out[0].size(); ++i) differing += out[0][i] != out[1][i];
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(*std::max_element(out[1].begin(), out[1].end()), 0.9f);
}

// The null device mixes only the part of a frame's pull that the spectrum or a recording can
// read back; the voices, the spectrum and the recording must be what mixing everything gives.
TEST(NullDeviceTest, APullMixesOnlyWhatCanBeReadBackAndChangesNothingElse) {
  TempDir dir;
  WriteClip(dir / "song.wav", FileKind::Wav16, 44100, 2, Sine(300, 0.5f, 44100, 44100 * 2 * 3));
  WriteClip(dir / "blip.wav", FileKind::WavFloat, 48000, 1, Sine(2000, 0.5f, 48000, 400));
  for (int fps : {10, 30, 60}) {
    for (bool record : {false, true}) {
      SCOPED_TRACE(std::to_string(fps) + (record ? " fps, recording" : " fps"));
      HeadlessMixer plain, device;
      std::array<std::unique_ptr<AudioChannel>, 2> songs, blips;
      for (int m = 0; m < 2; ++m) {
        Mixer& mixer = m ? *device : *plain;
        if (record) {
          ASSERT_TRUE(mixer.StartRecording(dir / (std::to_string(m) + ".wav")));
        }
        songs[m] = mixer.CreateChannel();
        songs[m]->SetClip(mixer.LoadFile(dir / "song.wav", ClipLoadMode::Stream));
        songs[m]->SetLoop(true);
        songs[m]->Play();
        blips[m] = mixer.CreateChannel();
      }
      {
        NullAudioDevice pulls(*device);
        for (int frame = 0; frame < fps * 4; ++frame) {
          // An effect that ends early in the frame, where nothing is mixed.
          if (frame % 3 == 0) {
            blips[0]->PlayOneShot(plain->LoadFile(dir / "blip.wav"));
            blips[1]->PlayOneShot(device->LoadFile(dir / "blip.wav"));
          }
          plain.Pull(static_cast<std::size_t>(kAudioOutputRate / fps));
          pulls.EndFrame(1.0 / fps);
          std::array<float, kSpectrumBins> a{}, b{};
          ASSERT_EQ(plain->GetSpectrum(a.data()), device->GetSpectrum(b.data()));
          ASSERT_EQ(a, b) << "frame " << frame;
          ASSERT_EQ(songs[0]->Time(), songs[1]->Time());
          ASSERT_EQ(blips[0]->IsPlaying(), blips[1]->IsPlaying());
        }
      }
      if (!record) continue;
      plain->Close();
      device->Close();
      int r = 0, ch = 0, format = 0;
      auto heardPlain = ReadClip(dir / "0.wav", r, ch, format), heardDevice = ReadClip(dir / "1.wav", r, ch, format);
      EXPECT_EQ(heardPlain.size(), std::size_t(kAudioOutputRate) * 4 * 2);
      EXPECT_TRUE(heardPlain == heardDevice);
    }
  }
}

std::unique_ptr<SdlAudioDevice> OpenWithDriver(Mixer& mixer, const char* driver) {
  setenv("SDL_AUDIODRIVER", driver, 1);
  return SdlAudioDevice::Open(mixer);
}

TEST(SdlDeviceTest, CallbackPullsFromTheMixerOnItsOwnThread) {
  TempDir dir;
  WriteClip(dir / "song.wav", FileKind::Wav16, 44100, 1, Sine(1000, 0.5f, 44100, 44100 * 2));
  WriteClip(dir / "click.wav", FileKind::Wav16, 48000, 1, Constant(0.1f, 2400));
  HeadlessMixer mixer;
  auto device = OpenWithDriver(*mixer, "dummy");
  if (!device) GTEST_SKIP() << "this SDL has no dummy audio driver";
  auto channel = mixer->CreateChannel();
  channel->SetClip(mixer->LoadFile(dir / "song.wav", ClipLoadMode::Stream));
  channel->SetLoop(true);
  channel->Play();
  auto effects = mixer->CreateChannel();
  auto click = mixer->LoadFile(dir / "click.wav");
  float spectrum[kSpectrumBins] = {};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The main thread keeps sending commands while SDL's thread mixes and the streamer decodes.
  for (int i = 0; mixer->FramesOutput() < 24000 && std::chrono::steady_clock::now() < deadline; ++i) {
    effects->PlayOneShot(click, 0.5f);
    effects->SetVolume(i % 2 ? 1.0f : 0.5f);
    channel->Pause();
    channel->Resume();
    mixer->GetSpectrum(spectrum);
    device->EndFrame(0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  mixer->GetSpectrum(spectrum);
  EXPECT_GE(mixer->FramesOutput(), 24000u);
  EXPECT_GT(*std::max_element(spectrum, spectrum + kSpectrumBins), 0.1f);
  EXPECT_TRUE(channel->IsPlaying());
  channel.reset();
  device.reset();
}

TEST(SdlDeviceTest, NoUsableDriverOpensNothingWithOneLogLine) {
  HeadlessMixer mixer;
  LogCapture log;
  EXPECT_FALSE(OpenWithDriver(*mixer, "no-such-driver"));
  EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace lb::test
