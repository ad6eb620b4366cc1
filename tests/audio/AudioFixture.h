// A world on the fake audio service with an in-memory preferences store and event stream, and
// a temporary asset folder holding empty stand-ins for the clip files the scenes name.
#pragma once

#include "support/LogCapture.h"
#include "FakeAudio.h"

#include "backends/headless/MemoryPreferences.h"
#include "support/MemoryEvents.h"
#include "app/AllComponents.h"
#include "game/GameEvents.h"
#include "platform/Log.h"
#include "platform/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace lbtest {

using lb::test::LogCapture;

class AudioFixture : public ::testing::Test {
protected:
  void SetUp() override {
    static int counter = 0;
    root = std::filesystem::temp_directory_path() /
           ("lanebeat-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(root);
    lb::app::RegisterAllComponents();
    MakeWorld();
  }
  void TearDown() override {
    world.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  /// A fresh world on the same store and asset folder (a restart of the game).
  void MakeWorld() {
    world.reset();
    audio = std::make_unique<FakeAudio>();
    lb::WorldConfig cfg;
    cfg.assetRoots = {root};
    cfg.assetRoots.insert(cfg.assetRoots.end(), moreAssetRoots.begin(), moreAssetRoots.end());
    world = std::make_unique<lb::World>(cfg);
    world->SetPreferences(&prefs);
    world->SetEventSink(&events);
    world->SetAudio(audio.get());
  }
  /// An empty file at an asset path, so the asset lookup finds it.
  void Asset(const std::string& relative) {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream(root / relative).put('\0');
  }
  void Load(const nlohmann::json& scene) { ASSERT_TRUE(world->LoadSceneData("Test", scene)); }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) world->RunFrame(input, 1.0 / 30.0);
  }

  std::filesystem::path root;
  /// Folders searched after `root` (the game's own scenes and templates), set before MakeWorld.
  std::vector<std::filesystem::path> moreAssetRoots;
  lb::MemoryPreferences prefs;
  MemoryEvents events;
  lb::InputState input;
  // The service outlives the world: channels go with their components first.
  std::unique_ptr<FakeAudio> audio;
  std::unique_ptr<lb::World> world;
};

}  // namespace lbtest
