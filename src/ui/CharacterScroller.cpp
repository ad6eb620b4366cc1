// The carousel's play path.
#include "ui/CharacterScroller.h"

#include "game/GameManager.h"
#include "ui/CharacterManager.h"

namespace Marvolt {

using namespace lb;

void CharacterScroller::Awake() {
  // The newest carousel wins; the older one's object goes at once.
  if (CharacterScroller* old = instance_.Get(); old && old != this) DestroyImmediate(old->gameObject());
  instance_ = this;
}

void CharacterScroller::OnDestroy() {
  if (instance_.Get() == this) instance_ = nullptr;
}

void CharacterScroller::StartGameOrUnlockCharacter() {
  if (!tapToPlayText || tapToPlayText->activeInHierarchy()) {
    SelectCharacter();
    GameManager::Instance()->SetGameState(GameState::Playing);
  }
}

void CharacterScroller::SelectCharacter() {
  CharacterManager* characters = CharacterManager::Instance();
  characters->SetCurrentCharacterIndex(currentIndex);
  const int index = characters->CurrentCharacterIndex();
  if (index >= 0 && std::size_t(index) < characters->characters.size())
    playerTemp = world().Instantiate(characters->characters[std::size_t(index)].Get());
}

}  // namespace Marvolt
