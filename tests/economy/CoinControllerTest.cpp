// A coin on the course: grow, bounce and spin, collection that pays once, the exit animation,
// removal by a "DeathPlane" object, the fly-up, and no spin or bounce for a coin taken while it grows.
#include "support/GameFixture.h"

#include "economy/CoinController.h"
#include "economy/CoinManager.h"
#include "platform/PhysicsComponents.h"

#include <cmath>

using namespace Marvolt;
using namespace lbtest;

namespace {

class CoinOnCourse : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    Load();
    Frame();
    coinObject = world->Instantiate(world->Template("coin"), {15.0f, 10.0f, 300.0f}, glm::quat(1, 0, 0, 0));
    coin = coinObject->GetComponent<CoinController>();
    normalScale = world->Template("coin")->transform()->localScale();
  }
  // A collider standing for something that touches the coin.
  lb::Collider& Toucher(const std::string& tag) {
    lb::GameObject* o = world->CreateGameObject(tag);
    o->SetTag(tag);
    return *o->AddComponent<lb::BoxCollider>();
  }
  int CoinSounds() const {
    int n = 0;
    for (const auto& s : events.Named("sound")) n += s["name"] == "coin";
    return n;
  }
  float Y() const { return coinObject->transform()->position().y; }
  float ScaleZ() const { return coinObject->transform()->localScale().z; }

  lb::Ref<lb::GameObject> coinObject;
  lb::Ref<CoinController> coin;
  glm::vec3 normalScale{1.0f};
};

TEST_F(CoinOnCourse, GrowsInForAboutASecondThenBouncesHalfAUnitOnceASecondAndSpinsTwoDegreesAFrame) {
  EXPECT_EQ(ScaleZ(), normalScale.z);  // not started yet
  Frame();                             // its first frame starts the growth from zero
  EXPECT_GT(ScaleZ(), 0.0f);
  EXPECT_LT(ScaleZ(), normalScale.z * 0.1f);
  int grown = 1;
  while (ScaleZ() <= normalScale.z && grown < 60) {
    Frame();
    ++grown;
  }
  EXPECT_NEAR(grown, 29, 1);
  // Watch two seconds of bouncing: heights stay in [start, start + 0.5], both ends are reached
  // exactly, and the lowest points come a second apart.
  const float start = Y();
  std::vector<int> lows;
  float top = start;
  glm::quat last = coinObject->transform()->localRotation();
  for (int f = 1; f <= 61; ++f) {
    Frame();
    const float y = Y();
    EXPECT_GE(y, start - 1e-5f);
    EXPECT_LE(y, start + 0.5f + 1e-5f);
    top = std::max(top, y);
    if (y == start) lows.push_back(f);
    const glm::quat now = coinObject->transform()->localRotation();
    EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(last) * now)), 2.0f, 1e-2f) << "frame " << f;
    last = now;
  }
  EXPECT_FLOAT_EQ(top, start + 0.5f);
  ASSERT_GE(lows.size(), 2u);
  EXPECT_NEAR(lows[1] - lows[0], 30, 1);
  EXPECT_FLOAT_EQ(coinObject->transform()->position().x, 15.0f);
  EXPECT_FLOAT_EQ(coinObject->transform()->position().z, 300.0f);
}

TEST_F(CoinOnCourse, CollectingPaysExactlyOnceThenShrinksOutOfViewAndIsDestroyedAfterASecond) {
  Frame(40);  // grown and bouncing
  lb::Collider& player = Toucher("Player");
  coin->OnTriggerEnter(player);
  EXPECT_TRUE(coin->collected());
  // The trigger entered again while the coin animates out pays nothing more.
  coin->OnTriggerEnter(player);
  Frame();
  coin->OnTriggerEnter(player);
  EXPECT_EQ(CoinManager::Instance()->Coins(), 1);
  EXPECT_EQ(prefs.GetInt("KORVA_COINS", 0), 1);
  EXPECT_EQ(CoinSounds(), 1);
  ASSERT_EQ(events.Named("coin").size(), 1u);
  EXPECT_EQ(events.Named("coin")[0]["value"], 1);

  float biggest = 0.0f;
  int hiddenFrom = -1;
  int frames = 1;
  while (coinObject && frames < 60) {
    biggest = std::max(biggest, ScaleZ());
    if (hiddenFrom < 0 && ScaleZ() == 0.0f) hiddenFrom = frames;
    if (hiddenFrom >= 0) {
      EXPECT_EQ(ScaleZ(), 0.0f) << "seen again at frame " << frames;
    }
    Frame();
    ++frames;
  }
  EXPECT_NEAR(biggest / normalScale.z, 2.0f, 0.05f);  // swells to twice its size first
  EXPECT_NEAR(hiddenFrom, 19, 1);                     // gone from view at about 0.6 s
  EXPECT_NEAR(frames, 31, 1);                         // destroyed after one second
  EXPECT_FALSE(coinObject);
}

TEST_F(CoinOnCourse, ACoinCollectedWhileGrowingPaysAndDoesNotGrowBackIntoView) {
  Frame(5);
  ASSERT_LT(ScaleZ(), normalScale.z * 0.5f);
  coin->OnTriggerEnter(Toucher("Player"));
  EXPECT_EQ(CoinManager::Instance()->Coins(), 1);
  Frame(20);
  ASSERT_TRUE(coinObject);
  EXPECT_EQ(ScaleZ(), 0.0f);
  Frame(12);
  EXPECT_FALSE(coinObject);
}

// A coin taken while it grows never starts its bounce and spin: it stands still while it
// animates out and swells to no more than twice the size it had when taken. Taken once grown, it
// keeps spinning and bouncing on its way out; never taken, it goes on doing both.
TEST_F(CoinOnCourse, OnlyAGrownCoinSpinsAndBounces) {
  struct Case {
    int collectAfter;  // frames of the coin's life before the player touches it; -1: never
    bool grown;
  };
  const Case cases[] = {{1, false}, {10, false}, {20, false}, {27, false}, {40, true}, {-1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("collected after " + std::to_string(c.collectAfter) + " frames");
    lb::Ref<lb::GameObject> o = world->Instantiate(world->Template("coin"), {-15.0f, 10.0f, 400.0f},
                                                   glm::quat(1, 0, 0, 0));
    auto* controller = o->GetComponent<CoinController>();
    Frame(c.collectAfter < 0 ? 40 : c.collectAfter);
    const float takenAt = o->transform()->localScale().z;
    if (!c.grown) {
      ASSERT_LT(takenAt, normalScale.z);
    }
    if (c.collectAfter >= 0) controller->OnTriggerEnter(Toucher("Player"));
    const float y0 = o->transform()->position().y;
    glm::quat last = o->transform()->localRotation();
    float lowest = y0, highest = y0, biggest = 0.0f;
    int spun = 0, frames = 0;
    for (; o && frames < 31; ++frames) {
      Frame();
      if (!o) break;
      const glm::quat now = o->transform()->localRotation();
      spun += glm::angle(glm::inverse(last) * now) > 1e-3f;
      last = now;
      lowest = std::min(lowest, o->transform()->position().y);
      highest = std::max(highest, o->transform()->position().y);
      biggest = std::max(biggest, o->transform()->localScale().z);
    }
    if (c.grown) {
      EXPECT_GE(spun, 28);
      EXPECT_GT(highest - lowest, 0.3f);
    } else {
      EXPECT_EQ(spun, 0);
      EXPECT_EQ(lowest, y0);
      EXPECT_EQ(highest, y0);
      EXPECT_LE(biggest, 2.0f * takenAt + 1e-4f);
    }
    if (c.collectAfter >= 0) {
      EXPECT_FALSE(o) << "still there after a second";
    }
    if (o) world->Destroy(o.Get());
    Frame();
  }
}

TEST_F(CoinOnCourse, ADeathPlaneRemovesTheCoinAtTheEndOfTheFrameWithoutPaying) {
  Frame(3);
  coin->OnTriggerEnter(Toucher("DeathPlane"));
  EXPECT_TRUE(coinObject);  // end of the frame, not at once
  Frame();
  EXPECT_FALSE(coinObject);
  EXPECT_EQ(CoinManager::Instance()->Coins(), 0);
  EXPECT_FALSE(prefs.HasKey("KORVA_COINS"));
  EXPECT_EQ(CoinSounds(), 0);
  // Anything else touching it does nothing.
  lb::GameObject* other = world->Instantiate(world->Template("coin"));
  other->GetComponent<CoinController>()->OnTriggerEnter(Toucher("Untagged"));
  Frame();
  EXPECT_EQ(CoinManager::Instance()->Coins(), 0);
}

TEST_F(CoinOnCourse, GoUpFliesTenUpInHalfASecondThenParksInactiveUnderTheCoinManager) {
  Frame(40);
  const float start = Y();
  coin->GoUp();
  float top = start;
  for (int f = 0; f < 16 && coinObject->activeSelf(); ++f) {
    Frame();
    if (coinObject->activeSelf()) top = std::max(top, Y());
  }
  EXPECT_FLOAT_EQ(top, start + 10.0f);
  lb::GameObject* parked = coinObject.Get();
  ASSERT_NE(parked, nullptr);
  EXPECT_FALSE(parked->activeSelf());
  EXPECT_EQ(parked->transform()->parent(), CoinManager::Instance()->transform());
  EXPECT_EQ(parked->transform()->position(), glm::vec3(0.0f));
  EXPECT_TRUE(parked->GetComponent<lb::MeshCollider>()->enabled());
}

}  // namespace
