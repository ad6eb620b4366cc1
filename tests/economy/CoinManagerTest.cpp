// The coin balance: first start, the store, Reset, the event, and the first-wins instance.
#include "support/GameFixture.h"

#include "economy/CoinManager.h"

#include <climits>

using namespace Marvolt;
using namespace lbtest;

namespace {

// Records CoinsUpdated raises.
struct BalanceLog {
  std::vector<int> values;
  void On(int v) { values.push_back(v); }
  BalanceLog() { CoinManager::CoinsUpdated.Subscribe(this, &BalanceLog::On); }
  ~BalanceLog() { CoinManager::CoinsUpdated.Unsubscribe(this, &BalanceLog::On); }
};

class Coins : public GameFixture {
protected:
  // A scene holding only a coin manager with the given initial balance.
  void LoadManager(int initialCoins) {
    nlohmann::json scene = {
        {"objects",
         {{{"name", "CoinManager"}, {"components", {{{"type", "CoinManager"}, {"initialCoins", initialCoins}}}}}}}};
    ASSERT_TRUE(world->LoadSceneData("Coins", scene));
    Frame();
  }
  CoinManager& cm() { return *CoinManager::Instance(); }
};

TEST_F(Coins, FirstStartWithAnEmptyStoreUsesInitialCoinsUntilSomethingIsStored) {
  LoadManager(0);
  EXPECT_EQ(cm().Coins(), 0);
  EXPECT_FALSE(prefs.HasKey("KORVA_COINS"));  // reading the default stores nothing
  BalanceLog log;
  cm().AddCoins(1);
  EXPECT_EQ(prefs.GetInt("KORVA_COINS", -1), 1);
  EXPECT_EQ(log.values, std::vector<int>{1});
}

TEST_F(Coins, ResetReloadsTheStoredBalanceNotTheInitialOne) {
  LoadManager(50);
  EXPECT_EQ(cm().Coins(), 50);
  cm().AddCoins(3);
  cm().RemoveCoins(10);
  EXPECT_EQ(prefs.GetInt("KORVA_COINS", -1), 43);
  cm().Reset();
  EXPECT_EQ(cm().Coins(), 43);
  // A stored balance wins over initialCoins in a later run too, and 0 is a stored value.
  cm().RemoveCoins(43);
  MakeWorld();
  LoadManager(50);
  EXPECT_EQ(cm().Coins(), 0);
}

TEST_F(Coins, RemoveCoinsRaisesTheNewBalanceAndIsNotGuarded) {
  LoadManager(5);
  BalanceLog log;
  cm().RemoveCoins(7);
  EXPECT_EQ(cm().Coins(), -2);
  EXPECT_EQ(log.values, std::vector<int>{-2});
}

TEST_F(Coins, TheFirstManagerStaysAcrossSceneLoadsAndACopyRemovesItself) {
  LoadManager(0);
  CoinManager* first = &cm();
  cm().AddCoins(4);
  LoadManager(99);  // a new scene with its own manager
  EXPECT_EQ(CoinManager::Instance(), first);
  EXPECT_EQ(cm().Coins(), 4);
  EXPECT_EQ(world->FindObjectsOfType<CoinManager>().size(), 1u);
}

TEST_F(Coins, TheGameSceneHasACoinManagerThatStartsFromTheStore) {
  prefs.SetInt("KORVA_COINS", 120);
  Load();
  Frame();
  ASSERT_NE(CoinManager::Instance(), nullptr);
  EXPECT_EQ(cm().Coins(), 120);
}

}  // namespace

// What the store holds and what the sums give: the balance never wraps, and a negative stored
// balance (an edited file) is not taken as the player's.
TEST_F(Coins, StoredValuesAreCheckedAndSumsSaturate) {
  struct Case {
    const char* name;
    int stored;
    bool add;  // AddCoins(amount), else RemoveCoins(amount)
    int amount;
    int read, after;
  } const cases[] = {
      {"MaxPlusACoin", INT_MAX, true, 1, INT_MAX, INT_MAX},
      {"AHugeReward", 10, true, INT_MAX, 10, INT_MAX},
      {"NegativeStored", -50, true, 1, 0, 1},
      {"LowestStored", INT_MIN, false, 1, 0, -1},
      {"RemovingTheLowest", 0, false, INT_MIN, 0, INT_MAX},
  };
  for (const Case& c : cases) {
    prefs.DeleteAll();
    prefs.SetInt("KORVA_COINS", c.stored);
    MakeWorld();
    LoadManager(7);
    EXPECT_EQ(cm().Coins(), c.read) << c.name;
    if (c.add) cm().AddCoins(c.amount);
    else cm().RemoveCoins(c.amount);
    EXPECT_EQ(cm().Coins(), c.after) << c.name;
    EXPECT_EQ(prefs.GetInt("KORVA_COINS", 0), c.after) << c.name;
  }
}
