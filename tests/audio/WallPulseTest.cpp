// Walls that pulse, in the real game scene: the bass walls swell at a kick and fall between
// kicks, the kick flash keeps to three a second with the reduced-flashing switch on, and the
// switch is pressed on the settings panel as a player would.
#include "AudioFixture.h"
#include "audio/BeatPulse.h"
#include "audio/MovingWall.h"
#include "audio/SpectrumPeak.h"
#include "audio/Wall.h"
#include "game/GameManager.h"
#include "game/ReducedFlashing.h"
#include "platform/Presentation.h"
#include "support/ScreenPress.h"

using namespace Marvolt;
using namespace lbtest;

namespace {

class WallPulse : public AudioFixture {
protected:
  void SetUp() override {
    AudioFixture::SetUp();
    GameManager::isRestart = false;
    GameManager::SetGameCount(0);
    moreAssetRoots = {LB_TEST_ASSET_DIR};
    MakeWorld();
  }
  void Launch() {
    ASSERT_TRUE(world->LoadSceneNow("GameScene"));
    Frame();
  }
  // A bar of music as the spectrum sees it: bass and a little of everything else, the bass
  // jumping up at the kick.
  void Spectrum(bool kick) {
    std::fill(audio->spectrum.begin(), audio->spectrum.end(), 0.05f);
    std::fill(audio->spectrum.begin(), audio->spectrum.begin() + 8, kick ? 1.0f : 0.3f);
  }
  /// Mean x scale of the walls that follow the lowest bands, in the viewing window.
  float BassWalls() {
    Wall* wall = world->Find("Course/Wall")->GetComponent<Wall>();
    float sum = 0.0f;
    int n = 0;
    for (const lb::Ref<MovingWall>& m : wall->movingWalls()) {
      if (!m || m->sampleIndex != 0) continue;
      sum += m->transform()->localScale().x;
      ++n;
    }
    EXPECT_GT(n, 0);
    return n ? sum / float(n) : 0.0f;
  }
  /// Runs `seconds` of kicks every `every` frames; returns the size change at each kick
  /// (largest size over the two frames from the kick against the size just before it).
  std::vector<float> Kicks(int every, double seconds) {
    std::vector<float> changes;
    const int frames = int(seconds * 30);
    for (int f = 0; f < frames; ++f) {
      if (f % every != 0) {
        Spectrum(false);
        Frame();
        continue;
      }
      const float before = BassWalls();
      Spectrum(true);
      Frame();
      const float first = BassWalls();
      Spectrum(false);
      Frame();
      ++f;
      changes.push_back(std::max(first, BassWalls()) / before - 1.0f);
    }
    return changes;
  }
  void Press(const std::string& path) {
    SCOPED_TRACE(path);
    lb::test::Press(*world, input, world->Find(path), [this] { Frame(); });
    Frame(20);
  }
};

TEST_F(WallPulse, TheBassWallsSwellAtTheKickAndFallBetweenKicks) {
  Launch();
  Spectrum(false);
  Frame(30);
  // A kick every half second (120 bpm): after the first, each one swells the walls by far
  // more than a fifth, because between kicks they have fallen back.
  const std::vector<float> changes = Kicks(15, 4.0);
  ASSERT_GE(changes.size(), 6u);
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_GE(changes[i], 0.2f) << "kick " << i;
  // Between kicks the walls go back down, and not to nothing.
  Frame(13);
  EXPECT_LT(BassWalls(), 0.7f * 324.0f);
  EXPECT_GT(BassWalls(), 4.0f);
}

TEST_F(WallPulse, ReducedFlashingKeepsTheKickFlashToThreeASecond) {
  struct Case {
    int reduced;
    bool capped;
  };
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(c.reduced);
    prefs.SetInt(REDUCED_FLASHING_PREF_KEY, c.reduced);
    MakeWorld();
    Launch();
    Spectrum(false);
    Frame(30);
    SpectrumPeak& peak = *SpectrumPeak::Instance();
    const int kicks0 = peak.kicks(), flashes0 = peak.flashes();
    // A kick every 8 frames is nearly four a second.
    Kicks(8, 3.0);
    const int kicks = peak.kicks() - kicks0, flashes = peak.flashes() - flashes0;
    EXPECT_GE(kicks, 10);
    if (c.capped) {
      EXPECT_LE(flashes, 3 * 3 + 1);
      EXPECT_LT(flashes, kicks);
    } else {
      EXPECT_EQ(flashes, kicks);
    }
  }
}

TEST_F(WallPulse, AKickThickensTheBarsWhateverTheFlashingSwitchSays) {
  for (int reduced : {0, 1}) {
    SCOPED_TRACE(reduced);
    prefs.SetInt(REDUCED_FLASHING_PREF_KEY, reduced);
    MakeWorld();
    Launch();
    Spectrum(false);
    Frame(30);
    Wall* wall = world->Find("Course/Wall")->GetComponent<Wall>();
    const float cameraZ = GameManager::Instance()->cameraController->camPos.z;
    const MovingWall* inView = nullptr;
    for (const lb::Ref<MovingWall>& w : wall->movingWalls())
      if (w && MovingWall::InWindow(w->pos.z, cameraZ, w->windowNear, w->windowFar)) inView = w.Get();
    ASSERT_NE(inView, nullptr);
    const MovingWall& m = *inView;
    ASSERT_GT(m.kickGrow, 0.0f);
    lb::Transform& bar = *m.transform()->GetChild(0);
    const float before = bar.localScale().z;
    Spectrum(true);
    Frame();
    float thickest = bar.localScale().z;
    Frame();
    thickest = std::max(thickest, bar.localScale().z);
    EXPECT_GE(thickest, before * (1.0f + 0.6f * m.kickGrow));
    // Between kicks the bar goes back to its own thickness.
    Spectrum(false);
    Frame(30);
    EXPECT_FLOAT_EQ(bar.localScale().z, 1.0f);
  }
}

TEST(BeatPulse, ThePulseJumpsOnTheBeatFadesAndOnlyGrowsWithFewerFlashes) {
  EXPECT_FLOAT_EQ(BeatPulse::PulseAt(0.0, 0.12f), 1.0f);
  EXPECT_NEAR(BeatPulse::PulseAt(0.12, 0.12f), std::exp(-1.0f), 1e-6f);
  EXPECT_LT(BeatPulse::PulseAt(0.4, 0.12f), 0.05f);
  EXPECT_EQ(BeatPulse::PulseAt(-0.1, 0.12f), 0.0f);
  EXPECT_EQ(BeatPulse::PulseAt(0.1, 0.0f), 0.0f);
  const glm::vec4 full = BeatPulse::BeatVector(1.0f, 0.6f, 0.12f, false);
  const glm::vec4 reduced = BeatPulse::BeatVector(1.0f, 0.6f, 0.12f, true);
  EXPECT_FLOAT_EQ(full.x, 0.6f);
  EXPECT_EQ(reduced.x, 0.0f);
  EXPECT_FLOAT_EQ(reduced.y, full.y);
}

TEST(FlashGate, NoMoreThanThreeFlashesStartInAnySecondWhenReduced) {
  FlashGate reduced, full;
  int allowed = 0, allowedFull = 0;
  std::vector<double> starts;
  for (int i = 0; i < 40; ++i) {  // ten a second for four seconds
    const double t = i * 0.1;
    if (reduced.Allow(t, true)) {
      ++allowed;
      starts.push_back(t);
    }
    allowedFull += full.Allow(t, false);
  }
  EXPECT_EQ(allowedFull, 40);
  EXPECT_EQ(allowed, 12);
  for (size_t i = 3; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 3], 1.0 - 1e-9);
}

TEST_F(WallPulse, TheSettingsPanelSwitchesReducedFlashingOnAndOff) {
  Launch();
  const std::string label = "Canvas/SettingsUI/Panel/FlashingBtn/Label";
  Press("Canvas/MenuButtons/SettingsBtn");
  EXPECT_EQ(world->Find(label)->GetComponent<lb::Text>()->text, "OFF");
  Press("Canvas/SettingsUI/Panel/FlashingBtn");
  EXPECT_EQ(prefs.GetInt(REDUCED_FLASHING_PREF_KEY, 0), 1);
  EXPECT_EQ(world->Find(label)->GetComponent<lb::Text>()->text, "ON");
  Press("Canvas/SettingsUI/Panel/CloseBtn");
  // After a relaunch the panel shows the stored state, and a press turns it off again.
  MakeWorld();
  Launch();
  Press("Canvas/MenuButtons/SettingsBtn");
  EXPECT_EQ(world->Find(label)->GetComponent<lb::Text>()->text, "ON");
  Press("Canvas/SettingsUI/Panel/FlashingBtn");
  EXPECT_EQ(prefs.GetInt(REDUCED_FLASHING_PREF_KEY, 1), 0);
}

}  // namespace
