// The windowed frame loop with a scripted window: the engine's pause while the window is in the
// background (game time stops, audio pauses, preferences are saved once), its setting, and the
// window's close ending the loop.
#include "app/WindowedLoop.h"

#include "backends/headless/MemoryPreferences.h"
#include "backends/headless/NullRenderer.h"
#include "engine/SceneRenderer.h"
#include "platform/Render.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace lb;

/// A window whose background state and close are scripted per frame.
class ScriptedWindow final : public Window {
public:
  std::vector<bool> background;  ///< per polled frame; false past the end
  long closeAt = -1;             ///< the frame whose poll reports the window closed
  long polls = 0;
  glm::ivec2 DrawableSize() const override { return {540, 960}; }
  glm::ivec2 WindowSize() const override { return {540, 960}; }
  void Poll(InputState& state) override {
    state.BeginFrame();
    state.quitRequested = polls == closeAt;
    current_ = std::size_t(polls) < background.size() && background[std::size_t(polls)];
    ++polls;
  }
  const WindowEvents& Events() const override { return events_; }
  bool InBackground() const override { return current_; }
  void SwapBuffers() override {}
  bool SetVsync(bool on) override {
    vsync = on;
    return true;
  }
  bool VsyncOn() const override { return vsync; }
  bool vsync = false;
  void SetFullscreen(bool) override {}
  bool IsFullscreen() const override { return false; }

private:
  WindowEvents events_;
  bool current_ = false;
};

class CountingAudio final : public AudioDevice {
public:
  std::vector<bool> pauses;
  const char* Name() const override { return "counting"; }
  void EndFrame(double) override {}
  void SetPaused(bool paused) override { pauses.push_back(paused); }
};

/// The in-memory store, counting saves.
class CountingPreferences final : public Preferences {
public:
  int saves = 0;
  int GetInt(std::string_view k, int d) const override { return m.GetInt(k, d); }
  float GetFloat(std::string_view k, float d) const override { return m.GetFloat(k, d); }
  std::string GetString(std::string_view k, std::string_view d) const override { return m.GetString(k, d); }
  void SetInt(std::string_view k, int v) override { m.SetInt(k, v); }
  void SetFloat(std::string_view k, float v) override { m.SetFloat(k, v); }
  void SetString(std::string_view k, std::string_view v) override { m.SetString(k, v); }
  bool HasKey(std::string_view k) const override { return m.HasKey(k); }
  void DeleteKey(std::string_view k) override { m.DeleteKey(k); }
  void DeleteAll() override { m.DeleteAll(); }
  void Save() override { ++saves; }
  void Commit() override {}

private:
  MemoryPreferences m;
};

class WindowedLoop : public ::testing::Test {
protected:
  void SetUp() override { world.SetPreferences(&prefs); }
  int Run(long frames, bool pauseInBackground = true, bool uncapped = true) {
    app::Options o;
    o.frames = frames;
    o.uncapped = uncapped;
    app::WindowedSettings s;
    s.pauseInBackground = pauseInBackground;
    return app::RunWindowedLoop(world, window, renderer, window, audio, o, s, std::chrono::steady_clock::now());
  }
  World world;
  ScriptedWindow window;
  NullRenderer renderer;
  CountingAudio audio;
  CountingPreferences prefs;
};

TEST_F(WindowedLoop, AWindowInTheBackgroundPausesTheEngineUntilItReturns) {
  window.background = {false, false, true, true, true, false, false};
  ASSERT_EQ(Run(7), 0);
  EXPECT_EQ(audio.pauses, (std::vector<bool>{true, false}));
  EXPECT_EQ(prefs.saves, 1);
  EXPECT_FALSE(world.paused());
  // Three of the seven frames ran paused: only four counted as game frames.
  EXPECT_EQ(world.time().frameCount, 4u);
}

TEST_F(WindowedLoop, TheSettingKeepsTheGameRunningInTheBackground) {
  window.background = {true, true, true};
  ASSERT_EQ(Run(3, false), 0);
  EXPECT_TRUE(audio.pauses.empty());
  EXPECT_EQ(world.time().frameCount, 3u);
}

// The fixed clock: game time is the frames' own, however long the drawing took; the frame times
// recorded are still the real ones, and a --seconds limit counts whole frames as headless does.
TEST_F(WindowedLoop, OnTheFixedClockEachFrameIsOneStepOfGameTime) {
  app::Options o;
  o.fixedClock = true;
  o.fps = 40;
  o.seconds = 0.5;
  FrameTimes times;
  app::WindowedSettings s;
  s.frameTimes = &times;
  ASSERT_EQ(app::RunWindowedLoop(world, window, renderer, window, audio, o, s, std::chrono::steady_clock::now()), 0);
  EXPECT_EQ(window.polls, 21);
  EXPECT_EQ(world.time().frameCount, 21u);
  // The first frame starts the clock, as headless.
  EXPECT_NEAR(world.time().time, 20.0 / 40.0, 1e-9);
  EXPECT_NEAR(world.time().unscaledTime, 20.0 / 40.0, 1e-9);
  EXPECT_EQ(times.Count(), 20u);
}

// A lower bound only: the loop must sleep, however fast the machine.
TEST_F(WindowedLoop, ASceneWithoutARateIsPacedWhereVsyncIsMissing) {
  ASSERT_LE(world.targetFrameRate, 0);
  window.vsync = false;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Run(13, true, false), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 12.0 / 60.0) << "the frames were not paced without vsync";
}

TEST_F(WindowedLoop, ClosingTheWindowEndsTheLoop) {
  window.closeAt = 4;
  ASSERT_EQ(Run(-1), 0);
  EXPECT_EQ(window.polls, 5);
  EXPECT_EQ(world.time().frameCount, 4u);
}

}  // namespace
