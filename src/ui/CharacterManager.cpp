// The roster's single instance and the stored selection.
#include "ui/CharacterManager.h"
#include "platform/SingleInstance.h"
#include "platform/StoredValues.h"

namespace Marvolt {

using namespace lb;

Ref<CharacterManager> CharacterManager::instance_;

void CharacterManager::Awake() {
  if (!lb::KeepFirstInstance(instance_, this)) return;
}

void CharacterManager::OnDestroy() { lb::ReleaseInstance(instance_, this); }

int CharacterManager::CurrentCharacterIndex() const {
  // An index past the roster (an edited file, or a roster that shrank) picks the nearest character.
  const int last = characters.empty() ? 0 : int(characters.size()) - 1;
  return ReadIntInRange(Prefs(), CURRENT_CHARACTER_KEY, 0, 0, last);
}

void CharacterManager::SetCurrentCharacterIndex(int index) {
  Prefs().SetInt(CURRENT_CHARACTER_KEY, index);
  Prefs().Save();
}

}  // namespace Marvolt
