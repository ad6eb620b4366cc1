// The built-in player's skill levels: the names the command line takes, and the delays a
// person's presses follow (reaction time plus a normal timing error clipped at 0), drawn from a
// stream of its own that a seed repeats; that an ad over the screen never stalls it; and that
// the perfect player takes off on the marks again in the run after one that ended.
#include "app/AllComponents.h"
#include "app/Autoplay.h"

#include "app/GameWorld.h"
#include "backends/mixer/Mixer.h"
#include "backends/headless/MemoryPreferences.h"
#include "backends/headless/NullAudioDevice.h"
#include "course/PlayerController.h"
#include "course/RigidPlayerController.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "platform/Ads.h"
#include "services/HouseAds.h"
#include "support/MemoryEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace lb;
using namespace lb::app;

namespace {

std::vector<double> Delays(World& world, const AutoplaySkill& skill, uint64_t seed, int count) {
  Autoplay player(world, nullptr, skill, seed);
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(player.NextDelay());
  return out;
}

TEST(AutoplaySkill, LevelsAndTheirTiming) {
  struct Case {
    const char* level;
    bool human;
    double reaction, sigma;
  };
  const Case cases[] = {{"perfect", false, 0.0, 0.0},
                        {"expert", true, 0.150, 0.050},
                        {"casual", true, 0.250, 0.100},
                        {"novice", true, 0.450, 0.200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    auto skill = FindAutoplaySkill(c.level);
    ASSERT_TRUE(skill);
    EXPECT_EQ(skill->human, c.human);
    EXPECT_DOUBLE_EQ(skill->timing.reactionSeconds, c.reaction);
    EXPECT_DOUBLE_EQ(skill->timing.errorSigmaSeconds, c.sigma);
  }
  for (const char* bad : {"", "Casual", "pro", "perfect "}) EXPECT_FALSE(FindAutoplaySkill(bad)) << bad;
}

TEST(AutoplaySkill, DelaysAreTheReactionPlusAHalfNormalErrorThatASeedRepeats) {
  World world;
  for (const char* level : {"expert", "casual", "novice"}) {
    SCOPED_TRACE(level);
    const AutoplaySkill skill = *FindAutoplaySkill(level);
    const double reaction = skill.timing.reactionSeconds, sigma = skill.timing.errorSigmaSeconds;
    const std::vector<double> d = Delays(world, skill, 7, 20000);
    EXPECT_EQ(d, Delays(world, skill, 7, 20000));
    EXPECT_NE(d, Delays(world, skill, 8, 20000));
    double sum = 0.0, biggest = 0.0;
    int onTime = 0;
    for (double x : d) {
      EXPECT_GE(x, reaction);
      sum += x;
      biggest = std::max(biggest, x);
      onTime += x == reaction;
    }
    // Clipped at 0, half the errors vanish; the others average sigma * sqrt(2 / pi).
    EXPECT_NEAR(onTime / double(d.size()), 0.5, 0.02);
    EXPECT_NEAR(sum / double(d.size()), reaction + sigma * 0.39894, sigma * 0.02);
    EXPECT_GT(biggest, reaction + 3.0 * sigma);  // a normal tail, not a uniform spread
    EXPECT_LT(biggest, reaction + 6.0 * sigma);
  }
}

}  // namespace

// The built-in player is a demo that must never stall behind an ad in the window: it closes a
// plain ad as soon as its button is there (long before the ad would end on its own) and goes on
// to play.
TEST(AutoplayWithAds, TheBuiltInPlayerClosesAnAdAndGoesOnToPlay) {
  auto mixer = MakeGameMixer();
  auto world = MakeGameWorld(GameAssetRoots(), 1, *mixer);
  MemoryPreferences prefs;
  world->SetPreferences(&prefs);
  lb::app::RegisterAllComponents();
  Marvolt::GameManager::SetGameCount(0);
  ASSERT_TRUE(world->LoadSceneNow("GameScene"));
  Marvolt::HouseAdService ads;
  ads.Attach(world.get());
  SetAds(&ads);
  Autoplay player(*world, nullptr, AutoplaySkill{}, 1);
  InputState state;
  world->RunFrame(state, 1.0 / 30.0);
  ads.Show("video", nullptr);
  ASSERT_TRUE(ads.Covering());
  long frame = 1;
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i, ++frame) {
      player.Sample(frame, state);
      world->RunFrame(state, 1.0 / 30.0);
    }
  };
  run(60);
  EXPECT_FALSE(ads.Covering()) << "the ad was left up for two seconds";
  for (int i = 0; i < 30 * 30 && Marvolt::GameManager::Instance()->gameState() != Marvolt::GameState::Playing; ++i)
    run(1);
  EXPECT_EQ(Marvolt::GameManager::Instance()->gameState(), Marvolt::GameState::Playing);
  SetAds(nullptr);
  ads.Attach(nullptr);
}

// The marks of the run before lie far ahead of the start of the next: the one it last pressed
// for once hid every mark of the next run up to its place, so that it never jumped again.
TEST(AutoplayAfterARun, ThePerfectPlayerTakesOffOnTheMarksOfTheNextRun) {
  auto mixer = MakeGameMixer();
  NullAudioDevice device(*mixer);
  auto world = MakeGameWorld(GameAssetRoots(), 3, *mixer);
  MemoryPreferences prefs;
  lbtest::MemoryEvents events;
  world->SetPreferences(&prefs);
  world->SetEventSink(&events);
  world->hooks().endOfFrame = [&device](float dt) { device.EndFrame(dt); };
  lb::app::RegisterAllComponents();
  Marvolt::GameManager::isRestart = false;
  Marvolt::GameManager::SetGameCount(0);
  Marvolt::InstallGameEventReporter(*world);
  ASSERT_TRUE(world->LoadSceneNow("GameScene"));
  Autoplay player(*world, nullptr, AutoplaySkill{}, 3);
  InputState state;
  long frame = 0;
  auto until = [&](double seconds, auto done) {
    for (const double end = world->time().time + seconds; world->time().time < end && !done(); ++frame) {
      player.Sample(frame, state);
      world->RunFrame(state, 1.0 / 30.0);
    }
  };
  auto playing = [] { return Marvolt::GameManager::Instance()->gameState() == Marvolt::GameState::Playing; };
  until(30.0, playing);
  until(30.0, [] { return false; });
  ASSERT_TRUE(playing());
  ASSERT_TRUE(events.Named("died").empty());
  // Ended by hand far along the course, with marks pressed for on the way.
  ASSERT_GE(events.Named("judge").size(), 5u);
  Marvolt::GameManager::Instance()->playerController->GetComponent<Marvolt::RigidPlayerController>()->Die();
  until(30.0, [&] { return !playing(); });
  until(60.0, playing);
  ASSERT_TRUE(playing());
  const std::size_t judgedBefore = events.Named("judge").size();
  const std::size_t diedBefore = events.Named("died").size();
  until(30.0, [] { return false; });
  EXPECT_EQ(events.Named("died").size(), diedBefore) << "the next run ended at its first hazards";
  const auto judged = events.Named("judge");
  ASSERT_GE(judged.size(), judgedBefore + 5);
  for (std::size_t i = judgedBefore; i < judged.size(); ++i) EXPECT_EQ(judged[i]["kind"], "perfect");
  Marvolt::RemoveGameEventReporter();
  world->SetEventSink(nullptr);
}
