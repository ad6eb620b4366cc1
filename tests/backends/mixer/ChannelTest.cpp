// Channels on the headless mixer: one-shots over a looping clip, pause and resume, looping,
// stopping and the position, checked sample by sample on clips whose values are known.
#include <gtest/gtest.h>

#include "AudioFixtures.h"

namespace lb::test {
namespace {

class ChannelTest : public ::testing::Test {
protected:
  // The clip is written as float at the output rate, so neither rounding nor resampling changes
  // its samples and the tests can compare output with them directly. The check is an EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  AudioClipPtr Clip(const std::string& name, const std::vector<float>& samples, int channels = 1) {
    auto path = dir / (name + ".wav");
    WriteClip(path, FileKind::WavFloat, kAudioOutputRate, channels, samples);
    auto clip = mixer->LoadFile(path, ClipLoadMode::Decode);
    EXPECT_TRUE(clip);
    return clip;
  }
  // Declared before the mixer so that it is destroyed after it: the folder outlasts the mixer that
  // loaded clips from it.
  TempDir dir;
  HeadlessMixer mixer;
};

TEST_F(ChannelTest, OneShotMixesAtChannelVolumeTimesScaleOverLoopingClip) {
  auto loopClip = Clip("bed", Constant(0.25f, 1000));
  auto shot = Clip("shot", Constant(0.5f, 300));
  auto channel = mixer->CreateChannel();
  channel->SetClip(loopClip);
  channel->SetLoop(true);
  channel->SetVolume(0.5f);
  channel->Play();
  mixer.Pull(100);
  channel->PlayOneShot(shot, 0.5f);
  channel->PlayOneShot(shot, 0.25f);  // a second copy overlaps the first
  auto out = mixer.Pull(600);
  const float bed = 0.5f * 0.25f;
  // The bed gives 0.5 * 0.25 = 0.125, the first shot 0.125 and the second 0.0625, so the overlap
  // is 0.3125. Both shots start with the next pull and last 300 frames, after which only the bed
  // is left.
  const float both = bed + 0.5f * 0.5f * 0.5f + 0.5f * 0.25f * 0.5f;
  for (int f = 0; f < 600; ++f) {
    float want = f < 300 ? both : bed;
    ASSERT_FLOAT_EQ(out[2 * f], want) << "frame " << f;
    ASSERT_FLOAT_EQ(out[2 * f + 1], want) << "frame " << f;  // mono plays on both sides
  }
  EXPECT_TRUE(channel->IsPlaying());
  channel->SetMute(true);
  for (float s : mixer.Pull(64)) ASSERT_EQ(s, 0.0f);
}

TEST_F(ChannelTest, StereoClipKeepsItsSidesAndOneShotsMuteAndStopWithChannel) {
  std::vector<float> stereo;
  for (int i = 0; i < 500; ++i) stereo.insert(stereo.end(), {0.1f, -0.3f});
  auto clip = Clip("stereo", stereo, 2);
  auto channel = mixer->CreateChannel();
  channel->PlayOneShot(clip, 1.0f);
  auto out = mixer.Pull(10);
  EXPECT_FLOAT_EQ(out[0], 0.1f);
  EXPECT_FLOAT_EQ(out[1], -0.3f);
  channel->SetMute(true);
  for (float s : mixer.Pull(10)) ASSERT_EQ(s, 0.0f);
  // Unmuted first, so that the silence below can only come from Stop. Only 20 of the clip's 500
  // frames have been pulled by then, so it has not run out either.
  channel->SetMute(false);
  channel->Stop();
  for (float s : mixer.Pull(10)) ASSERT_EQ(s, 0.0f);
}

TEST_F(ChannelTest, PauseAndResumeKeepThePosition) {
  const int length = 4800;
  auto channel = mixer->CreateChannel();
  channel->SetClip(Clip("ramp", Ramp(length)));
  channel->Play();
  mixer.Pull(1000);
  channel->Pause();
  EXPECT_FALSE(channel->IsPlaying());
  EXPECT_DOUBLE_EQ(channel->Time(), 1000.0 / kAudioOutputRate);
  // Pulling while paused gives silence and must not move the position, or the ramp would resume at
  // a later value.
  for (float s : mixer.Pull(2000)) ASSERT_EQ(s, 0.0f);
  EXPECT_DOUBLE_EQ(channel->Time(), 1000.0 / kAudioOutputRate);
  channel->Resume();
  EXPECT_TRUE(channel->IsPlaying());
  auto out = mixer.Pull(10);
  EXPECT_FLOAT_EQ(out[0], 1000.0f / length);
  // Output is stereo, so index 18 is the left side of frame 9, which is clip frame 1000 + 9.
  EXPECT_FLOAT_EQ(out[18], 1009.0f / length);
  channel->Resume();  // not paused: nothing happens
  channel->Play();    // from the start again
  EXPECT_FLOAT_EQ(mixer.Pull(1)[0], 0.0f / length);
}

struct LoopCase {
  bool loop;
  int pulled;
};

class LoopTest : public ChannelTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopTest, WrapsAroundOrEndsAtTheClipsEnd) {
  const int length = 1000;
  auto channel = mixer->CreateChannel();
  channel->SetClip(Clip("ramp", Ramp(length)));
  channel->SetLoop(GetParam().loop);
  channel->Play();
  auto out = mixer.Pull(GetParam().pulled);
  for (int f = 0; f < GetParam().pulled; ++f) {
    // The ramp's value names the clip frame: when looping, output frame 2499 must hold clip frame
    // 499. A clip played once gives silence from frame 1000 on.
    float want = (GetParam().loop || f < length) ? static_cast<float>(f % length) / length : 0.0f;
    ASSERT_FLOAT_EQ(out[2 * f], want) << "frame " << f;
  }
  EXPECT_EQ(channel->IsPlaying(), GetParam().loop);
  if (GetParam().loop) {
    // Pulling exactly one length leaves a looping clip at time 0 and still playing, while 2500
    // frames leave it at frame 500.
    EXPECT_DOUBLE_EQ(channel->Time(), static_cast<double>(GetParam().pulled % length) / kAudioOutputRate);
  } else {
    // A clip that ended by itself reports 0, not its length.
    EXPECT_EQ(channel->Time(), 0.0);
  }
}

// Each mode is pulled both past the end and exactly to it, where an error of one frame in wrapping
// or ending would show.
INSTANTIATE_TEST_SUITE_P(Channel, LoopTest,
                         ::testing::Values(LoopCase{true, 2500}, LoopCase{true, 1000}, LoopCase{false, 1700},
                                           LoopCase{false, 1000}),
                         [](const auto& test) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, and they must differ: Loop2500, Once1700.
                           return std::string(test.param.loop ? "Loop" : "Once") + std::to_string(test.param.pulled);
                         });

TEST_F(ChannelTest, LoopSwitchedOffWhilePlayingEndsAtTheNextEnd) {
  auto channel = mixer->CreateChannel();
  channel->SetClip(Clip("ramp", Ramp(1000)));
  channel->SetLoop(true);
  channel->Play();
  // This leaves the clip at frame 500 of its second pass, so 500 frames remain: output frame 499
  // is the last sample and frame 500 is silent.
  mixer.Pull(1500);
  channel->SetLoop(false);
  auto out = mixer.Pull(600);
  EXPECT_FLOAT_EQ(out[2 * 499], 999.0f / 1000);
  EXPECT_EQ(out[2 * 500], 0.0f);
  EXPECT_FALSE(channel->IsPlaying());
}

TEST_F(ChannelTest, SetTimeMovesAPlayingClip) {
  auto channel = mixer->CreateChannel();
  channel->SetClip(Clip("ramp", Ramp(4800)));
  channel->SetTime(0.05);  // stopped: ignored
  EXPECT_EQ(channel->Time(), 0.0);
  channel->Play();
  channel->SetTime(0.05);
  EXPECT_DOUBLE_EQ(channel->Time(), 0.05);
  // 0.05 s is clip frame 2400 at 48000 frames a second, the middle of the ramp.
  EXPECT_FLOAT_EQ(mixer.Pull(1)[0], 2400.0f / 4800);
}

TEST_F(ChannelTest, ChannelWithoutClipAndDestroyedChannelAreSilent) {
  auto channel = mixer->CreateChannel();
  // Without a clip Play has no effect, and the channel can still be given one and played
  // afterwards.
  channel->Play();
  EXPECT_FALSE(channel->IsPlaying());
  channel->SetClip(Clip("bed", Constant(0.5f, 48000)));
  channel->SetLoop(true);
  channel->Play();
  // The clip loops, so it could not have ended by itself: the silence must come from the channel
  // being gone, from the first frame pulled.
  channel.reset();
  for (float s : mixer.Pull(100)) ASSERT_EQ(s, 0.0f);
}

}  // namespace
}  // namespace lb::test
