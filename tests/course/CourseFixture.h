// The game scene with real physics (Bullet), for the player and course tests.
#pragma once

#include "support/GameFixture.h"

#include "backends/bullet/BulletPhysicsWorld.h"
#include "course/PlayerController.h"
#include "course/RigidPlayerController.h"
#include "platform/PhysicsComponents.h"

namespace lbtest {

class CourseFixture : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    world->physics().SetBackend(lb::CreateBulletPhysicsWorld());
    Load();
    Frame();
  }
  /// Starts a run and returns the spawned player's controller (after its first frame).
  Marvolt::RigidPlayerController& StartRun() {
    gm().StartGame();
    Frame(2);
    return *gm().playerController->GetComponent<Marvolt::RigidPlayerController>();
  }
  glm::vec3 PlayerPos() { return gm().playerController->transform()->position(); }
};

}  // namespace lbtest
