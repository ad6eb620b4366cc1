// The roster's single instance and the stored selection.
#include "ui/CharacterManager.h"
#include "platform/SingleInstance.h"

namespace Marvolt {

using namespace lb;

Ref<CharacterManager> CharacterManager::instance_;

void CharacterManager::Awake() {
  if (!lb::KeepFirstInstance(instance_, this)) return;
}

void CharacterManager::OnDestroy() {
  lb::ReleaseInstance(instance_, this);
}

int CharacterManager::CurrentCharacterIndex() const { return Prefs().GetInt(CURRENT_CHARACTER_KEY, 0); }

void CharacterManager::SetCurrentCharacterIndex(int index) {
  Prefs().SetInt(CURRENT_CHARACTER_KEY, index);
  Prefs().Save();
}

}  // namespace Marvolt
