// A game scene on the headless backends with an in-memory preferences store, for the game tests.
#pragma once

#include "backends/headless/MemoryPreferences.h"
#include "support/MemoryEvents.h"
#include "app/AllComponents.h"
#include "game/GameEvents.h"
#include "course/PlaneManager.h"
#include "game/GameManager.h"
#include "platform/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lbtest {

class GameFixture : public ::testing::Test {
protected:
  void SetUp() override {
    lb::app::RegisterAllComponents();
    Marvolt::GameManager::isRestart = false;
    Marvolt::GameManager::SetGameCount(0);
    Marvolt::PlaneManager::SetCoursesLaid(0);
    MakeWorld();
  }
  void TearDown() override {
    Marvolt::RemoveGameEventReporter();
    world.reset();
  }
  /// A fresh world (the process-wide state stays, as it does across scene loads).
  void MakeWorld() {
    Marvolt::RemoveGameEventReporter();
    world.reset();
    lb::WorldConfig cfg;
    cfg.assetRoots = {LB_TEST_ASSET_DIR};
    world = std::make_unique<lb::World>(cfg);
    world->SetPreferences(&prefs);
    world->SetEventSink(&events);
    Marvolt::InstallGameEventReporter(*world);
  }
  void Load(const std::string& scene = "GameScene") { ASSERT_TRUE(world->LoadSceneNow(scene)); }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      world->RunFrame(input, 1.0 / 30.0);
      input.BeginFrame();
    }
  }
  /// A press and release at the centre of a 540x960 screen, over two frames.
  void Tap() {
    input.pointerDown = input.pointerHeld = true;
    input.pointerPosition = {270, 480};
    Frame();
    input.pointerUp = true;
    input.pointerHeld = false;
    Frame();
  }
  Marvolt::GameManager& gm() { return *Marvolt::GameManager::Instance(); }

  lb::MemoryPreferences prefs;
  MemoryEvents events;
  lb::InputState input;
  std::unique_ptr<lb::World> world;
};

}  // namespace lbtest
