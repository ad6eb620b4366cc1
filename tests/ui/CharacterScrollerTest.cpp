// The character carousel: its build (clamped index, stripped copies, tints, layer), the drag
// threshold, line and circle snaps, the nearest-character rules, spin and turn-back, hints and
// labels, and play or buy in the game scene.
#include "CarouselFixture.h"

#include "course/PlayerController.h"
#include "course/RigidPlayerController.h"
#include "platform/PhysicsComponents.h"
#include "support/LogCapture.h"

#include <cmath>

using namespace Marvolt;
using namespace lbtest;

namespace {

constexpr float kTwoPi = 6.2831855f;

class Carousel : public CarouselFixture {
protected:
  // An object of the game scene's carousel interface, shown or hidden.
  lb::GameObject* Ui(const std::string& name) {
    return world->Find("CharacterSelection/UI")->transform()->Find(name)->gameObject();
  }
};

TEST_F(Carousel, AStoredIndexBeyondTheRosterStartsOnTheLastCharacterOfTheGameScene) {
  prefs.SetInt("KORVA_CURRENT_CHARACTER", 7);
  prefs.SetInt("ASTRONAUT", 1);  // the last character is owned, so the carousel may start on it
  Load();
  Frame();
  CharacterScroller& s = scroller();
  ASSERT_EQ(s.Copies().size(), 5u);
  EXPECT_EQ(s.CurrentCharacter(), s.Copies()[4].Get());
  const int uiLayer = world->LayerByName("CharacterSelectionUI");
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    lb::GameObject* copy = s.Copies()[std::size_t(i)].Get();
    EXPECT_EQ(copy->transform()->parent(), s.transform());
    EXPECT_EQ(copy->layer(), uiLayer);
    EXPECT_EQ(copy->GetComponent<Character>()->characterSequenceNumber, i);
    // Shown only: no body, and the run's driver stays off.
    EXPECT_EQ(copy->GetComponentInChildren<lb::Rigidbody>(), nullptr);
    EXPECT_FALSE(copy->GetComponentInChildren<RigidPlayerController>()->enabled());
    // Character 0 is free and the last one bought: white; the others are locked: their own
    // colours darkened by the scene's lock colour (alpha 0, which a tint ignores), not a black
    // silhouette.
    const glm::vec4 tint = copy->GetComponentInChildren<lb::MeshRenderer>()->tint;
    EXPECT_EQ(tint, i == 0 || i == 4 ? glm::vec4(1.0f) : glm::vec4(0.4f, 0.4f, 0.4f, 0.0f));
  }
  // The roster's prices rise in steps from a free first character.
  int lastPrice = -1;
  for (const auto& copy : s.Copies()) {
    const int price = copy->GetComponent<Character>()->price;
    EXPECT_GT(price, lastPrice);
    lastPrice = price;
  }
  EXPECT_TRUE(s.Copies()[0]->GetComponent<Character>()->isFree);
  // Its own camera draws the carousel layer.
  lb::Camera* cam = world->Find("CharacterSelection/Camera")->GetComponent<lb::Camera>();
  EXPECT_TRUE(cam->cullingMask.Contains(uiLayer));
  EXPECT_TRUE(cam->orthographic);  // line style
  EXPECT_TRUE(Ui("TapToPlay")->activeSelf());
  EXPECT_FALSE(Ui("NotEnoughCoins")->activeSelf());
}

// A stored character the player does not own (edited, or an index clamped onto a locked one)
// would leave the play area buying instead of playing: the carousel starts on the first owned one.
TEST_F(Carousel, AStoredCharacterThatIsNotOwnedStartsOnTheFirstOwnedOne) {
  for (int stored : {1, 7}) {
    SCOPED_TRACE(stored);
    MakeWorld();
    prefs.DeleteAll();
    prefs.SetInt("KORVA_CURRENT_CHARACTER", stored);
    lb::test::LogCapture log;
    Load();
    Frame();
    EXPECT_EQ(scroller().CurrentCharacter(), scroller().Copies()[0].Get());
    EXPECT_TRUE(Ui("TapToPlay")->activeSelf());
    EXPECT_EQ(log.Count("is not owned; starting on character 0"), 1);
    Tap();
    EXPECT_EQ(gm().gameState(), GameState::Playing);
    EXPECT_EQ(prefs.GetInt("KORVA_CURRENT_CHARACTER", -1), 0);
  }
}

struct HintCase {
  const char* what;
  int index;
  int balance;
  bool play, unlock, notEnough, lockImage, price, select, unlockBtn, lockBtn;
};

TEST_F(Carousel, HintsAndButtonsFollowTheCurrentCharacterAndTheBalance) {
  const HintCase cases[] = {
      {"unlocked", 0, 0, true, false, false, false, false, true, false, false},
      {"locked, price equals the balance", 2, 20, false, true, false, true, true, false, true, false},
      {"locked, price above the balance", 2, 19, false, false, true, true, true, false, false, true},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.what);
    MakeWorld();
    prefs.DeleteAll();
    prefs.SetInt("KORVA_COINS", c.balance);
    BuildCarousel(3);
    ASSERT_TRUE(SwipeTo(c.index));
    Frame();
    const bool expected[] = {c.play, c.unlock, c.notEnough, c.lockImage, c.price, c.select, c.unlockBtn, c.lockBtn};
    for (std::size_t h = 0; h < std::size(kHints); ++h) EXPECT_EQ(Shown(kHints[h]), expected[h]) << kHints[h];
    EXPECT_EQ(world->Find("Carousel/TotalCoins")->GetComponent<lb::Text>()->text, std::to_string(c.balance));
    // The price shows while the character is locked, not once it is the player's.
    EXPECT_EQ(Shown("PriceText"), c.index != 0);
    EXPECT_EQ(Shown("PriceImg"), c.index != 0);
  }
}

TEST_F(Carousel, TravelBelowTheThresholdNeitherMovesNorCountsAsADrag) {
  BuildCarousel(3);
  const glm::vec3 before = Copy(1)->transform()->localPosition();
  Press(300);
  MoveTo(297);
  MoveTo(295.5f);  // 4.5 pixels in all, from the press point
  EXPECT_FALSE(scroller().hasMoved);
  EXPECT_EQ(Copy(1)->transform()->localPosition(), before);
  Release();
  EXPECT_FALSE(scroller().hasMoved);  // a plain tap: the interface acts on it
  Press(300);
  MoveTo(298);
  MoveTo(295);  // the travel adds up to the threshold
  EXPECT_TRUE(scroller().hasMoved);
  EXPECT_LT(Copy(1)->transform()->localPosition().x, before.x);  // finger left, row left
}

TEST_F(Carousel, LineReleaseSnapsTheNearestCharacterToTheCentre) {
  BuildCarousel(4);
  ASSERT_EQ(CurrentIndex(), 0);
  // Each 40-pixel step in a frame moves the row by 40 * 30 / 10 * 0.25 / 30 = 1 unit.
  Press(600);
  for (float x = 560; x >= 400; x -= 40) MoveTo(x);  // 5 units left
  ASSERT_NEAR(Copy(2)->transform()->localPosition().x, 1.0f, 1e-3f);
  Release();
  EXPECT_EQ(CurrentIndex(), 2);
  EXPECT_FALSE(scroller().IsCurrentCharacterRotating());
  SettleSnap();
  EXPECT_TRUE(scroller().IsCurrentCharacterRotating());
  lb::Transform* tf = Copy(2)->transform();
  EXPECT_NEAR(tf->localPosition().x, 0.0f, 1e-4f);
  EXPECT_NEAR(tf->localPosition().z, 2.0f, 1e-4f);  // stepped forward
  EXPECT_NEAR(tf->localScale().x, 1.5f, 1e-4f);
  EXPECT_NEAR(Copy(1)->transform()->localPosition().x, -3.0f, 1e-4f);
  EXPECT_NEAR(Copy(1)->transform()->localScale().x, 1.0f, 1e-4f);
  const auto changes = events.Named("character");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["index"], 2);
  EXPECT_EQ(changes[0]["unlocked"], false);
}

TEST_F(Carousel, LineLayoutScalesAndStepsForwardByDistanceFromTheCentre) {
  BuildCarousel(2);
  struct Case {
    float x, scale, z;
  } cases[] = {
      {0.0f, 1.5f, 2.0f}, {0.75f, 1.25f, 1.0f}, {-0.75f, 1.25f, 1.0f}, {1.5f, 1.0f, 0.0f}, {-4.0f, 1.0f, 0.0f}};
  lb::Transform* tf = Copy(1)->transform();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    tf->SetLocalPosition({c.x, 0.3f, 9.0f});
    scroller().MoveAndScale(tf, glm::vec3(0.0f));
    EXPECT_NEAR(tf->localScale().x, c.scale, 1e-5f);
    EXPECT_NEAR(tf->localPosition().z, c.z, 1e-5f);
    EXPECT_FLOAT_EQ(tf->localPosition().y, 0.3f);
  }
}

TEST_F(Carousel, LineNearestOnEqualDistancesIsTheEarlierCharacter) {
  BuildCarousel(3);
  Copy(0)->transform()->SetLocalPosition({-9.0f, 0, 0});
  Copy(1)->transform()->SetLocalPosition({-1.5f, 0, 0});
  Copy(2)->transform()->SetLocalPosition({1.5f, 0, 0});
  EXPECT_EQ(scroller().FindCharacterNearestToCenter(), Copy(1));
  Copy(2)->transform()->SetLocalPosition({1.4f, 0, 0});
  EXPECT_EQ(scroller().FindCharacterNearestToCenter(), Copy(2));
}

TEST_F(Carousel, CircleWithSixCharactersRoundsToTheNearestSlotAndSnapsToTwoPi) {
  BuildCarousel(6, {{"scrollerStyle", "Circle"}, {"characterScrollerRadius", 10.0f}});
  CharacterScroller& s = scroller();
  EXPECT_NEAR(s.CharacterAngleSpace(), kTwoPi / 6.0f, 1e-6f);
  struct Case {
    float angle;
    int nearest;
  } cases[] = {{0.2f, 0}, {5.9f, 0}, {3.0f * kTwoPi / 6.0f + 0.4f, 3}, {1.3f, 1}};
  for (const Case& c : cases) {
    s.SetCurrentAngle(c.angle);
    EXPECT_EQ(s.FindCharacterNearestToCenterCircleVer(), Copy(c.nearest)) << c.angle;
  }
  // 5.9 / spacing is about 5.63: slot 6, which is character 0, and the snap goes up to 2 pi.
  s.SetCurrentAngle(5.9f);
  s.StartRoutine(s.SnapAndRotateCircleVer());
  float last = s.CurrentAngle();
  for (int f = 0; f < 60 && std::abs(s.CurrentAngle() - kTwoPi) > 0.01f; ++f) {
    Frame();
    EXPECT_GE(s.CurrentAngle(), last);  // approaches from below, never wraps round
    last = s.CurrentAngle();
  }
  EXPECT_NEAR(s.CurrentAngle(), kTwoPi, 0.01f);
  const glm::vec3 front = Copy(0)->transform()->localPosition();
  EXPECT_NEAR(front.x, 0.0f, 0.1f);
  EXPECT_NEAR(front.z, -10.0f, 0.01f);
  EXPECT_NEAR(Copy(0)->transform()->localScale().x, 1.5f, 0.01f);
  EXPECT_NEAR(Copy(3)->transform()->localScale().x, 1.0f, 1e-5f);
}

TEST_F(Carousel, CircleDragTurnsTheRingAndTheReleaseSettlesOnASlot) {
  BuildCarousel(5, {{"scrollerStyle", "Circle"}, {"characterScrollerRadius", 10.0f}});
  Press(600);
  for (float x = 400; x >= 0; x -= 200) MoveTo(x);  // finger right to left: the angle grows
  EXPECT_GT(scroller().CurrentAngle(), 0.0f);
  Release();
  const int target = CurrentIndex();
  SettleSnap();
  const float spacing = scroller().CharacterAngleSpace();
  EXPECT_NEAR(std::remainder(scroller().CurrentAngle() - spacing * float(target), kTwoPi), 0.0f, 0.011f);
  EXPECT_TRUE(scroller().IsCurrentCharacterRotating());
}

TEST_F(Carousel, TheCurrentCharacterSpinsAndTurnsBackTheLongWayWhenDragged) {
  BuildCarousel(2);
  lb::Transform* tf = Copy(0)->transform();
  const float spunBefore = tf->eulerAngles().y;
  Frame(3);
  EXPECT_NEAR(tf->eulerAngles().y - spunBefore, 3.0f, 1e-3f);  // 30 degrees a second, a frame each
  tf->SetEulerAngles({0, 350, 0});
  scroller().StopRotateCurrentCharacter(true);
  float last = 350.0f;
  int frames = 0;
  while (tf->eulerAngles().y > 1e-3f && frames < 90) {
    Frame();
    ++frames;
    EXPECT_LT(tf->eulerAngles().y, last);  // 349, 348, ... not over 360
    last = tf->eulerAngles().y;
  }
  EXPECT_NEAR(frames, 59, 1);  // 350 degrees at 180 a second
  EXPECT_FALSE(scroller().IsCurrentCharacterRotating());
  // Hidden and shown again, the carousel spins its character again.
  scroller().gameObject()->SetActive(false);
  scroller().gameObject()->SetActive(true);
  EXPECT_TRUE(scroller().IsCurrentCharacterRotating());
}

TEST_F(Carousel, BuyingAtTheExactBalanceThenPlayingInTheGameScene) {
  prefs.SetInt("KORVA_COINS", 99);
  Load();
  Frame();
  ASSERT_TRUE(SwipeTo(1));
  CharacterScroller& s = scroller();
  Character* ninja = s.CurrentCharacter()->GetComponent<Character>();
  prefs.SetInt("KORVA_COINS", ninja->price - 1);
  CoinManager::Instance()->Reset();
  Tap();  // one coin short: nothing happens
  EXPECT_EQ(gm().gameState(), GameState::Prepare);
  EXPECT_EQ(CoinManager::Instance()->Coins(), ninja->price - 1);
  EXPECT_EQ(Sounds("unlock"), 0);

  CoinManager::Instance()->AddCoins(1);
  Tap();  // a price equal to the balance buys it
  EXPECT_EQ(CoinManager::Instance()->Coins(), 0);
  EXPECT_EQ(prefs.GetInt("NINJA", 0), 1);
  EXPECT_EQ(Sounds("unlock"), 1);
  EXPECT_EQ(gm().gameState(), GameState::Prepare);
  EXPECT_EQ(s.CurrentCharacter()->GetComponentInChildren<lb::MeshRenderer>()->tint, glm::vec4(1.0f));
  EXPECT_TRUE(Ui("TapToPlay")->activeSelf());
  EXPECT_TRUE(Ui("SelectButton")->activeSelf());
  EXPECT_FALSE(Ui("UnlockButton")->activeSelf());
  EXPECT_FALSE(Ui("Price")->activeSelf());
  Frame();
  // A bought character shows no price under SELECTED.
  EXPECT_FALSE(Ui("PriceText")->activeSelf());
  EXPECT_FALSE(Ui("PriceImg")->activeSelf());

  Tap();  // now it plays, as the selected character
  EXPECT_EQ(gm().gameState(), GameState::Playing);
  EXPECT_EQ(prefs.GetInt("KORVA_CURRENT_CHARACTER", -1), 1);
  EXPECT_FALSE(s.playerTemp);  // made, then removed when play began
  Frame();
  ASSERT_TRUE(gm().playerController);
  EXPECT_EQ(gm().playerController->transform()->parent()->gameObject()->name(), "Ninja");
}

}  // namespace
