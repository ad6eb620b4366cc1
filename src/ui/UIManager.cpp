// The start path of the interface.
#include "ui/UIManager.h"

#include "game/GameManager.h"
#include "ui/CharacterScroller.h"

namespace Marvolt {

using namespace lb;

void UIManager::Awake() { instance_ = this; }

void UIManager::OnDestroy() {
  if (instance_.Get() == this) instance_ = nullptr;
}

void UIManager::OnEnable() { GameManager::GameStateChanged.Subscribe(this, &UIManager::OnGameStateChanged); }

void UIManager::OnDisable() { GameManager::GameStateChanged.Unsubscribe(this, &UIManager::OnGameStateChanged); }

void UIManager::StartGame() {
  EmitEvent("ui", {{"op", "StartGame"}});
  CharacterScroller* scroller = CharacterScroller::Instance();
  if (scroller && !scroller->hasMoved) scroller->StartGameOrUnlockCharacter();
}

void UIManager::OnGameStateChanged(GameState newState, GameState) {
  if (startScreen) startScreen->SetActive(newState == GameState::Prepare);
}

}  // namespace Marvolt
