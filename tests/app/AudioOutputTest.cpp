// The program's choice of sound output: headless runs never touch SDL, and a machine with no
// usable sound card plays on the null device after one log line, at the game clock's pace, and
// the open on a thread of its own hands over to whichever device came of it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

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

// Opened on its own thread: frames before the open ended pull nothing and never wait for it;
// then the device is SDL's (dummy driver) or, when SDL has none, the null device pulling a
// frame's share.
TEST(AudioOutputTest, ABackgroundOpenHandsOverToWhicheverDeviceCameOfIt) {
  for (const char* driver : {"dummy", "no-such-driver"}) {
    Mixer mixer(MixerConfig{});
    setenv("SDL_AUDIODRIVER", driver, 1);
    auto device = OpenAudioDeviceInBackground(mixer);
    ASSERT_TRUE(device);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::string(device->Name()) == "pending" && std::chrono::steady_clock::now() < deadline) {
      device->EndFrame(0.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::string name = device->Name();
    if (std::string(driver) == "dummy" && name == "null") continue;  // this SDL has no dummy driver
    EXPECT_EQ(name, std::string(driver) == "dummy" ? "sdl" : "null") << driver;
    if (name == "null") {
      const std::uint64_t before = mixer.FramesOutput();
      device->EndFrame(1.0 / 30);
      EXPECT_EQ(mixer.FramesOutput() - before, 1600u);
    }
  }
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace lb::test
