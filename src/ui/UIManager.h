// The hub of the interface: the scene's buttons call its operations. This first version holds
// the start path and shows the start screen only while the game prepares.
#pragma once

#include "game/GameState.h"
#include "platform/World.h"

namespace Marvolt {

class UIManager : public lb::Component {
  LB_COMPONENT(UIManager)
public:
  static UIManager* Instance() { return instance_.Get(); }
  /// The start screen with the play area; shown in Prepare only.
  lb::Ref<lb::GameObject> startScreen;
  /// The game-over screen with the restart button; shown a second after a run ends.
  lb::Ref<lb::GameObject> gameOverScreen;
  static void Fields(lb::FieldList<UIManager>& f) {
    f("startScreen", &UIManager::startScreen)("gameOverScreen", &UIManager::gameOverScreen);
  }
  static void Methods(lb::MethodList<UIManager>& m) {
    m("StartGame", &UIManager::StartGame)("RestartGame", &UIManager::RestartGame)(
        "ShowGameOverUI", &UIManager::ShowGameOverUI);
  }

  /// A tap on the play area: starts the run or buys the character, unless the press dragged the carousel.
  void StartGame();
  /// Back to the start screen with a clean course.
  void RestartGame();
  void ShowGameOverUI();
  void OnGameStateChanged(GameState newState, GameState oldState);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

private:
  static inline lb::Ref<UIManager> instance_;
};

}  // namespace Marvolt
