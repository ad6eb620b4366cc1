// The coin balance and its store.
#include "economy/CoinManager.h"
#include "platform/SingleInstance.h"
#include "platform/StoredValues.h"

#include <climits>

namespace Marvolt {

using namespace lb;

Ref<CoinManager> CoinManager::instance_;
Event<int> CoinManager::CoinsUpdated{Event<int>::NeverEmpty};

void CoinManager::Awake() {
  if (!lb::KeepFirstInstance(instance_, this)) return;
  // Loaded here as well as on the first frame: the carousel's first frame may come before this
  // manager's and already asks whether the balance covers a price.
  Reset();
}

void CoinManager::OnDestroy() { lb::ReleaseInstance(instance_, this); }

void CoinManager::Start() { Reset(); }

// A negative stored balance (an edited file) reads as 0; the game's own sums never wrap.
void CoinManager::Reset() { _coins = ReadIntInRange(Prefs(), PPK_COINS, initialCoins, 0, INT_MAX); }

void CoinManager::AddCoins(int amount) { SetCoins(SaturatingAdd(_coins, amount)); }

void CoinManager::RemoveCoins(int amount) { SetCoins(SaturatingSub(_coins, amount)); }

void CoinManager::SetCoins(int value) {
  _coins = value;
  Prefs().SetInt(PPK_COINS, _coins);
  CoinsUpdated.Raise(_coins);
}

}  // namespace Marvolt
