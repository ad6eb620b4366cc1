// The sound manager against the real mixer on the null device: what a pass reads is the
// game's own output, so a tone played as music shows up in its bin and its band.
#include "AudioFixture.h"

#include "audio/SoundManager.h"
#include "backends/mixer/Mixer.h"
#include "backends/headless/NullAudioDevice.h"

#include <sndfile.h>

#include <cmath>

using namespace Marvolt;
using namespace lbtest;

namespace {

void WriteSine(const std::filesystem::path& path, double hz, float amplitude, double seconds) {
  SF_INFO info{};
  info.samplerate = lb::kAudioOutputRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  std::vector<float> samples(std::size_t(seconds * info.samplerate));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / info.samplerate));
  sf_write_float(file, samples.data(), sf_count_t(samples.size()));
  sf_close(file);
}

class MixerSpectrum : public AudioFixture {};

TEST_F(MixerSpectrum, AToneAsMusicLightsItsBinAndItsBandAndMutingDarkensThem) {
  std::filesystem::create_directories(root / "audio");
  WriteSine(root / "audio/tone.wav", 100 * 46.875, 0.5f, 2.0);  // centred on bin 100
  lb::Mixer mixer({});
  {
    lb::NullAudioDevice device(mixer);
    MakeWorld();
    world->SetAudio(&mixer);
    world->hooks().endOfFrame = [&device](float dt) { device.EndFrame(dt); };
    Load({{"objects",
           {{{"name", "Sound"},
             {"components",
              {{{"type", "AudioSource"}},
               {{"type", "SoundManager"},
                {"background", {{"clip", {{"asset", "audio/tone.wav"}}}}},
                {"bgmSource", {{"ref", "Sound"}}}}}}}}}});
    Frame();
    SoundManager& sm = *SoundManager::Instance();
    sm.PlayMusic(sm.background);
    Frame(3);
    EXPECT_NEAR(sm.spectrum[100], 0.5f, 0.01f);
    EXPECT_LT(sm.spectrum[90], 0.01f);
    EXPECT_EQ(sm.maxVol, sm.sampleDownData[4]);  // band 4 covers bins 64 to 124
    sm.SetMusicOn(false);
    Frame(2);  // the muted output reaches the whole window
    EXPECT_LT(sm.spectrum[100], 1e-6f);
    EXPECT_EQ(sm.maxVol, 0.0f);
    world.reset();
  }
}

}  // namespace
