// The coin balance: the only place that changes it. It lives in the preferences store under
// "KORVA_COINS" and is written on every change; the first manager created stays for the whole
// game and later copies remove their own objects.
#pragma once

#include "platform/Event.h"
#include "platform/World.h"

namespace Marvolt {

class CoinManager : public lb::Component {
  LB_COMPONENT(CoinManager)
public:
  /// The live coin manager, or nullptr before one exists.
  static CoinManager* Instance() { return instance_.Get(); }
  /// Raised with the new balance on every change; never empty.
  static lb::Event<int> CoinsUpdated;

  /// The balance.
  int Coins() const { return _coins; }
  /// Adds `amount` (a collected coin, a reward), stores the balance and raises CoinsUpdated.
  void AddCoins(int amount);
  /// Takes `amount` away; the caller checks the price first, so the balance is not guarded.
  void RemoveCoins(int amount);
  /// Reloads the balance from the store; `initialCoins` when nothing is stored.
  void Reset();

  static void Fields(lb::FieldList<CoinManager>& f) { f("initialCoins", &CoinManager::initialCoins); }
  static void Methods(lb::MethodList<CoinManager>& m) {
    m("AddCoins", &CoinManager::AddCoins)("RemoveCoins", &CoinManager::RemoveCoins)("Reset", &CoinManager::Reset);
  }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

private:
  void SetCoins(int value);

  static constexpr const char* PPK_COINS = "KORVA_COINS";
  static lb::Ref<CoinManager> instance_;
  int initialCoins = 0;
  int _coins = 0;
};

}  // namespace Marvolt
