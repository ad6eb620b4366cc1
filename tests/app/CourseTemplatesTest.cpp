// The scene's course content: every segment template that the difficulty mix or tiers name
// loads, the moving hazards among them, and the built-in perfect player, taking off on the
// templates' marks, clears a course made of that template alone (so each also follows itself)
// for a minute and a half of play, every take-off judged PERFECT; the templates take turns with
// the songs, so each tempo is played.
#include "app/AllComponents.h"
#include "app/Autoplay.h"
#include "app/GameWorld.h"
#include "backends/mixer/Mixer.h"
#include "backends/headless/NullAudioDevice.h"
#include "backends/headless/MemoryPreferences.h"
#include "course/DifficultyCurve.h"
#include "course/MovingHazards.h"
#include "course/PlaneManager.h"
#include "course/PlaneScript.h"
#include "course/TakeoffMark.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "support/MemoryEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace lb;
using namespace Marvolt;

namespace {

constexpr double kFps = 30.0;
constexpr double kPlaySeconds = 90.0;

class CourseTemplates : public ::testing::Test {
protected:
  void SetUp() override {
    mixer = app::MakeGameMixer();
    device = std::make_unique<NullAudioDevice>(*mixer);
    world = app::MakeGameWorld(app::GameAssetRoots(), 7, *mixer);
    world->SetPreferences(&prefs);
    world->SetEventSink(&events);
    world->hooks().endOfFrame = [this](float dt) { device->EndFrame(dt); };
    app::RegisterAllComponents();
    GameManager::isRestart = false;
    GameManager::SetGameCount(0);
    InstallGameEventReporter(*world);
    ASSERT_TRUE(world->LoadSceneNow("GameScene"));
  }
  void TearDown() override {
    world.reset();
    RemoveGameEventReporter();
    device.reset();
    mixer.reset();
  }
  DifficultyCurve* Curve() { return PlaneManager::Instance()->GetComponent<DifficultyCurve>(); }

  std::unique_ptr<Mixer> mixer;
  std::unique_ptr<NullAudioDevice> device;
  MemoryPreferences prefs;
  lbtest::MemoryEvents events;
  std::unique_ptr<World> world;
};

TEST_F(CourseTemplates, ThePerfectPlayerClearsEveryTemplateOfTheTiers) {
  ASSERT_NE(Curve(), nullptr);
  std::vector<std::string> names;
  auto add = [&names](const Ref<GameObject>& t) {
    ASSERT_TRUE(t) << "the curve names a template that did not load";
    if (std::find(names.begin(), names.end(), t->name()) == names.end()) names.push_back(t->name());
  };
  for (const DifficultyTier& tier : Curve()->tiers) {
    ASSERT_FALSE(tier.templates.empty());
    for (const Ref<GameObject>& t : tier.templates) add(t);
  }
  for (const SegmentWeight& w : Curve()->mix) add(w.segment);
  ASSERT_GE(names.size(), 8u);
  // Every kind of moving hazard is in the mix: the enemy, and platforms moving sideways and forward.
  int enemies = 0, sideways = 0, forward = 0;
  for (const std::string& n : names) {
    GameObject* tpl = world->Template(n);
    if (tpl->GetComponentInChildren<MovingEnemy>(true)) ++enemies;
    if (const auto* mp = tpl->GetComponentInChildren<MovingPlane>(true)) ++(mp->changePlayerLane ? sideways : forward);
  }
  EXPECT_GE(enemies, 1);
  EXPECT_GE(sideways, 1);
  EXPECT_GE(forward, 1);

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A fresh scene for each: the course of this template alone, at every tier.
    TearDown();
    // The songs' tempos in turn: the marks must hold at each.
    prefs.SetInt("Selectedsong", int(&name - names.data()) % 3);
    SetUp();
    events.lines.clear();
    GameObject* tpl = world->Template(name);
    ASSERT_NE(tpl, nullptr);
    const PlaneScript* seg = tpl->GetComponent<PlaneScript>();
    ASSERT_NE(seg, nullptr);
    // Whole bars of the design grid (66 units), and long enough to hold a coin slot.
    EXPECT_NEAR(std::fmod(seg->planeHolderSize.z, 66.0f), 0.0f, 1e-3f);
    EXPECT_GT(seg->planeHolderSize.z, 100.0f);
    DifficultyTier only;
    only.templates = {tpl};
    Curve()->mix.clear();
    Curve()->tiers = {only};
    Curve()->Restart();

    app::Autoplay player(*world, nullptr);
    InputState input;
    long frame = 0;
    while (world->time().time < kPlaySeconds + 3.0) {
      player.Sample(frame++, input);
      world->RunFrame(input, 1.0 / kFps);
    }
    EXPECT_TRUE(events.Named("died").empty()) << "died at " << events.Named("died")[0]["time"];
    std::set<std::string> laid;
    size_t count = 0;
    for (const auto& e : events.Named("segment")) {
      laid.insert(e["template"].get<std::string>());
      ++count;
    }
    EXPECT_EQ(laid, std::set<std::string>{name});
    // The player went on through the course: many copies laid, and jumps taken on them.
    EXPECT_GE(count * seg->planeHolderSize.z, 33.0 * kPlaySeconds * 0.9);
    // A sideways platform makes one of a copy's two lane changes: one jump a copy, and the last
    // copy laid is still ahead of the player.
    const auto* carry = tpl->GetComponentInChildren<MovingPlane>(true);
    EXPECT_GE(events.Named("jump").size(), carry && carry->changePlayerLane ? count - 1 : count);
    // Every take-off but the run's opening hop judged on its mark, and no mark missed.
    if (tpl->GetComponentInChildren<TakeoffMark>(true)) {
      const auto judged = events.Named("judge");
      EXPECT_EQ(judged.size() + 1, events.Named("jump").size());
      for (const auto& j : judged) EXPECT_EQ(j["kind"], "perfect") << "at " << j["time"];
    }
  }
}

}  // namespace
