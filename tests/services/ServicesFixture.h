// A world with the scripted native services installed and the services on one object.
#pragma once

#include "support/GameFixture.h"

#include "backends/headless/ScriptedNativeServices.h"
#include "services/AppInfo.h"
#include "services/BriskoMaster.h"

namespace lbtest {

class ServicesFixture : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    lb::SetNativeServices(&native);
  }
  void TearDown() override {
    GameFixture::TearDown();
    lb::SetNativeServices(nullptr);
  }
  /// The facade and the app info after their first frame, with `settings` as the app sets them.
  Marvolt::BriskoMaster& MakeServices(nlohmann::json settings = nlohmann::json::object()) {
    world->SetSettings(std::move(settings));
    lb::GameObject* o = world->CreateGameObject("Services");
    auto* b = o->AddComponent<Marvolt::BriskoMaster>();
    o->AddComponent<Marvolt::AppInfo>();
    Frame();
    return *b;
  }

  lb::ScriptedNativeServices native;
};

}  // namespace lbtest
