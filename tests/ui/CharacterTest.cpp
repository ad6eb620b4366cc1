// A character's unlock flag and purchase: free characters, stored flags, the exact balance,
// too few coins, and names that differ only in letter case.
#include "support/GameFixture.h"

#include "economy/CoinManager.h"
#include "ui/Character.h"

using namespace Marvolt;
using namespace lbtest;

namespace {

// Runs on a bare world holding just a coin manager, so each test sets the stored balance and flags
// itself and calls Unlock() directly, with no carousel or scene.
class CharacterUnlock : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    world->CreateGameObject("CoinManager")->AddComponent<CoinManager>();
    Frame();
  }
  // The reference stays usable because the world holds the object. The fields are filled in after
  // AddComponent, so the component is created without them.
  Character& Make(const std::string& name, int price, bool isFree = false) {
    Character* c = world->CreateGameObject(name)->AddComponent<Character>();
    c->characterName = name;
    c->price = price;
    c->isFree = isFree;
    return *c;
  }
  CoinManager& coins() { return *CoinManager::Instance(); }
};

struct UnlockCase {
  const char* what;
  bool isFree;
  int storedFlag;  // -1: nothing stored
  int balance;
  int price;
  bool result;
  int balanceAfter;
  int flagAfter;  // -1: still nothing stored
};

TEST_F(CharacterUnlock, UnlockFollowsTheFlagThePriceAndTheBalance) {
  const UnlockCase cases[] = {
      {"free", true, -1, 0, 500, true, 0, -1},
      {"bought before", false, 1, 0, 500, true, 0, 1},
      {"price equals the balance", false, -1, 300, 300, true, 0, 1},
      {"balance above the price", false, -1, 301, 300, true, 1, 1},
      {"one coin short", false, -1, 299, 300, false, 299, -1},
      {"a flag other than 1 is not bought", false, 2, 10, 300, false, 10, 2},
  };
  for (const UnlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one world and one key, ROBOT, so a flag bought in one row would make the next
    // row's character count as owned.
    prefs.DeleteAll();
    if (c.storedFlag >= 0) prefs.SetInt("ROBOT", c.storedFlag);
    prefs.SetInt("KORVA_COINS", c.balance);
    // The manager already exists, so Reset() makes it take up the balance just stored.
    coins().Reset();
    Character& robot = Make("Robot", c.price, c.isFree);
    EXPECT_EQ(robot.Unlock(), c.result);
    EXPECT_EQ(coins().Coins(), c.balanceAfter);
    // Reading a missing key as -1 tells "never written" from a stored 0: at 299 coins against a
    // price of 300, the refusal must leave no flag behind.
    EXPECT_EQ(prefs.HasKey("ROBOT") ? prefs.GetInt("ROBOT", 0) : -1, c.flagAfter);
    EXPECT_EQ(robot.IsUnlocked(), c.result);
  }
}

TEST_F(CharacterUnlock, APurchaseIsReportedWithItsIndexAndPrice) {
  prefs.SetInt("KORVA_COINS", 40);
  coins().Reset();
  Character& ninja = Make("Ninja", 40);
  ninja.characterSequenceNumber = 3;
  ASSERT_TRUE(ninja.Unlock());
  // The first purchase spent all 40 coins, so this success can come only from the stored flag.
  ASSERT_TRUE(ninja.Unlock());  // already bought: true, no second purchase
  const auto purchases = events.Named("purchase");
  ASSERT_EQ(purchases.size(), 1u);
  EXPECT_EQ(purchases[0]["index"], 3);
  EXPECT_EQ(purchases[0]["price"], 40);
}

TEST_F(CharacterUnlock, NamesThatDifferOnlyInCaseShareOneFlag) {
  prefs.SetInt("KORVA_COINS", 100);
  coins().Reset();
  Character& a = Make("Hero", 60);
  Character& b = Make("hERo", 60);
  EXPECT_EQ(a.UnlockKey(), "HERO");
  EXPECT_EQ(b.UnlockKey(), "HERO");
  ASSERT_TRUE(a.Unlock());
  EXPECT_TRUE(b.IsUnlocked());
  // With 100 - 60 = 40 coins left, a second purchase at 60 would be refused, so true here proves
  // the flag is shared.
  EXPECT_TRUE(b.Unlock());
  EXPECT_EQ(coins().Coins(), 40);  // paid once
}

TEST_F(CharacterUnlock, TheNameIsUpperCasedWhenTheComponentWakes) {
  world->AddTemplate("tKnight",
                     {{"name", "Knight"}, {"components", {{{"type", "Character"}, {"characterName", "Sir Knight"}}}}});
  lb::GameObject* copy = world->Instantiate(world->Template("tKnight"));
  EXPECT_EQ(copy->GetComponent<Character>()->characterName, "SIR KNIGHT");
  // The template must give the same key as its copy, so that a flag stored through one is found
  // through the other.
  EXPECT_EQ(world->Template("tKnight")->GetComponent<Character>()->UnlockKey(), "SIR KNIGHT");
}

}  // namespace
