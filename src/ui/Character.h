// The component on every character template: its name, price and free flag, and the purchase.
// The upper-cased name is the character's unlock key in the preferences store, so two names that
// differ only in letter case share one flag.
#pragma once

#include "platform/World.h"

#include <string>

namespace Marvolt {

class Character : public lb::Component {
  LB_COMPONENT(Character)
public:
  /// Index in the roster; the carousel writes it into each copy it makes.
  int characterSequenceNumber = 0;
  /// Upper-cased when the component wakes.
  std::string characterName;
  int price = 0;
  bool isFree = false;
  static void Fields(lb::FieldList<Character>& f) {
    f("characterSequenceNumber", &Character::characterSequenceNumber)("characterName", &Character::characterName)(
        "price", &Character::price)("isFree", &Character::isFree);
  }

  /// The preferences key of the unlock flag: the name upper-cased.
  std::string UnlockKey() const;
  /// Free, or bought before (the stored flag is 1).
  bool IsUnlocked() const;
  /// True if the character is or becomes unlocked; buys it when the balance covers the price.
  bool Unlock();

  void Awake() override;
};

}  // namespace Marvolt
