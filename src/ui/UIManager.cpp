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

void UIManager::RestartGame() {
  EmitEvent("ui", {{"op", "RestartGame"}});
  GameManager::Instance()->CleanScene();
  if (gameOverScreen) gameOverScreen->SetActive(false);
}

void UIManager::ShowGameOverUI() {
  EmitEvent("ui", {{"op", "ShowGameOverUI"}});
  if (gameOverScreen && GameManager::Instance()->gameState() == GameState::GameOver) gameOverScreen->SetActive(true);
}

void UIManager::OnGameStateChanged(GameState newState, GameState) {
  if (startScreen) startScreen->SetActive(newState == GameState::Prepare);
  if (newState == GameState::GameOver) Invoke("ShowGameOverUI", 1.0f);
}

}  // namespace Marvolt
