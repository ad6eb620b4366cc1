// The program's choice of sound output: headless runs never touch SDL, and a machine with no
// usable sound card plays on the null device after one log line, at the game clock's pace.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "app/AudioOutput.h"
#include "backends/mixer/Mixer.h"
#include "support/LogCapture.h"

namespace lb::test {
namespace {

TEST(AudioOutputTest, NoUsableDeviceFallsBackToTheNullDeviceWithOneLogLine) {
  Mixer mixer(MixerConfig{});
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  LogCapture log;
  auto device = OpenAudioDevice(mixer, false);
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(device);
  EXPECT_STREQ(device->Name(), "null");
  EXPECT_EQ(log.lines.size(), 1u);
  device->EndFrame(1.0 / 30);
  EXPECT_EQ(mixer.FramesOutput(), 1600u);
}

TEST(AudioOutputTest, HeadlessNeverTriesSdl) {
  Mixer mixer(MixerConfig{});
  LogCapture log;
  auto device = OpenAudioDevice(mixer, true);
  EXPECT_STREQ(device->Name(), "null");
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace lb::test
