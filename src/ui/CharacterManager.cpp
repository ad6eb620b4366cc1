// The roster's single instance and the stored selection.
#include "ui/CharacterManager.h"

namespace Marvolt {

using namespace lb;

Ref<CharacterManager> CharacterManager::instance_;

void CharacterManager::Awake() {
  // The first list stays for the whole game; a later copy removes its own object.
  if (instance_ && instance_.Get() != this) {
    DestroyImmediate(gameObject());
    return;
  }
  instance_ = this;
  DontDestroyOnLoad(gameObject());
}

void CharacterManager::OnDestroy() {
  if (instance_.Get() == this) instance_ = nullptr;
}

int CharacterManager::CurrentCharacterIndex() const { return Prefs().GetInt(CURRENT_CHARACTER_KEY, 0); }

void CharacterManager::SetCurrentCharacterIndex(int index) {
  Prefs().SetInt(CURRENT_CHARACTER_KEY, index);
  Prefs().Save();
}

}  // namespace Marvolt
