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
  static void Fields(lb::FieldList<UIManager>& f) { f("startScreen", &UIManager::startScreen); }
  static void Methods(lb::MethodList<UIManager>& m) { m("StartGame", &UIManager::StartGame); }

  /// A tap on the play area: starts the run or buys the character, unless the press dragged the carousel.
  void StartGame();
  void OnGameStateChanged(GameState newState, GameState oldState);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

private:
  static inline lb::Ref<UIManager> instance_;
};

}  // namespace Marvolt
