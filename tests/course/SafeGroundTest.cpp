// The one rule of safe ground, case by case: what a ray down may hit and still be landed on.
// The hazard score and the built-in player both judge through it, so they agree at the edges.
#include "course/PlaneScript.h"
#include "course/SafeGround.h"
#include "platform/GameObject.h"
#include "platform/World.h"

#include <gtest/gtest.h>

using namespace Marvolt;

namespace {

constexpr int kGround = 8;
constexpr int kOther = 9;

enum class Hit { None, Ground, DeathPlane, UnderBrokenPlane, OtherLayer };

struct Case {
  const char* name;
  Hit hit;
  float y;  // where the ray hit, the runner's ground being at 0
  bool safe;
};

class SafeGround : public testing::TestWithParam<Case> {
protected:
  lb::World world;

  /// What a ray met; with no collider, nothing.
  lb::RaycastInfo Cast(Hit kind, float y) {
    if (kind == Hit::None) return {};
    lb::GameObject* slab = world.CreateGameObject("Slab");
    slab->SetLayer(kind == Hit::OtherLayer ? kOther : kGround);
    lb::GameObject* hitObject = slab;
    if (kind == Hit::DeathPlane) slab->SetTag("DeathPlane");
    if (kind == Hit::UnderBrokenPlane) {
      // The cracked look sits on the slab; the ray hits a child piece of it.
      slab->AddComponent<BrokenPlane>();
      hitObject = world.CreateGameObject("Piece");
      hitObject->SetLayer(kGround);
      hitObject->transform()->SetParent(slab->transform(), false);
    }
    lb::RaycastInfo info;
    info.collider = hitObject->AddComponent<lb::BoxCollider>();
    info.point = {0.0f, y, 0.0f};
    return info;
  }
};

TEST_P(SafeGround, JudgesTheHit) {
  const Case& c = GetParam();
  const auto hit = Cast(c.hit, c.y);
  EXPECT_EQ(IsSafeGround(hit, kGround, 0.0f), c.safe);
  // The form with the crack read beforehand gives the same answer.
  const bool cracked = hit.collider && OnCrackedPlane(*hit.collider);
  EXPECT_EQ(IsSafeGround(hit, kGround, 0.0f, cracked), c.safe);
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeGround,
                         testing::Values(Case{"NoHit", Hit::None, 0.0f, false}, Case{"Level", Hit::Ground, 0.0f, true},
                                         Case{"DeathPlane", Hit::DeathPlane, 0.0f, false},
                                         Case{"Up1_4", Hit::Ground, 1.4f, true}, Case{"Up1_5", Hit::Ground, 1.5f, true},
                                         Case{"Up1_6", Hit::Ground, 1.6f, false},
                                         Case{"Down1_5", Hit::Ground, -1.5f, true},
                                         Case{"Down1_6", Hit::Ground, -1.6f, false},
                                         Case{"BrokenPlaneParent", Hit::UnderBrokenPlane, 0.0f, false},
                                         Case{"OtherLayer", Hit::OtherLayer, 0.0f, false}),
                         [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
