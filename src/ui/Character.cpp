// A character's unlock flag and its purchase.
#include "ui/Character.h"

#include "economy/CoinManager.h"
#include "platform/Log.h"

#include <cctype>

namespace Marvolt {

using namespace lb;

namespace {
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

void Character::Awake() { characterName = Upper(characterName); }

// Upper-cased here as well: a template's master copy never wakes, yet its flag is the same key.
std::string Character::UnlockKey() const { return Upper(characterName); }

bool Character::IsUnlocked() const { return isFree || Prefs().GetInt(UnlockKey(), 0) == 1; }

bool Character::Unlock() {
  if (IsUnlocked()) return true;
  CoinManager* coins = CoinManager::Instance();
  if (!coins) {
    Log::Warning("character '", characterName, "' cannot be bought: no coin manager in the game");
    return false;
  }
  // A price equal to the balance is affordable.
  if (coins->Coins() < price) return false;
  Prefs().SetInt(UnlockKey(), 1);
  Prefs().Save();
  coins->RemoveCoins(price);
  EmitEvent("purchase", {{"index", characterSequenceNumber}, {"price", price}});
  return true;
}

}  // namespace Marvolt
