// The popup manager: spawns the rate-us, songs, game-over and pause popups from their templates
// under its own object, at scale zero, and opens them. The first manager stays for the game.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class Popup;

class PopupManager : public lb::Component {
  LB_COMPONENT(PopupManager)
public:
  /// The live manager, or nullptr before one exists.
  static PopupManager* Instance() { return instance_.Get(); }

  lb::Ref<lb::GameObject> RateUsTemplate;
  lb::Ref<lb::GameObject> SongsTemplate;
  lb::Ref<lb::GameObject> GameOverTemplate;
  lb::Ref<lb::GameObject> GamePauseTemplate;
  /// The "quit the game?" question of the back key on the start screen.
  lb::Ref<lb::GameObject> QuitTemplate;
  static void Fields(lb::FieldList<PopupManager>& f) {
    f("RateUsTemplate", &PopupManager::RateUsTemplate)("SongsTemplate", &PopupManager::SongsTemplate)(
        "GameOverTemplate", &PopupManager::GameOverTemplate)("GamePauseTemplate", &PopupManager::GamePauseTemplate)(
        "QuitTemplate", &PopupManager::QuitTemplate);
  }
  static void Methods(lb::MethodList<PopupManager>& m) {
    m("OpenRateUs", &PopupManager::OpenRateUs)("OpenSongsMenu", &PopupManager::OpenSongsMenu)(
        "OpenGameOver", &PopupManager::OpenGameOver)("OpenGamePause", &PopupManager::OpenGamePause)(
        "OpenQuitConfirm", &PopupManager::OpenQuitConfirm);
  }

  void OpenRateUs() { Spawn("OpenRateUs", RateUsTemplate); }
  void OpenSongsMenu() { Spawn("OpenSongsMenu", SongsTemplate); }
  void OpenGameOver() { Spawn("OpenGameOver", GameOverTemplate); }
  void OpenGamePause() { Spawn("OpenGamePause", GamePauseTemplate); }
  void OpenQuitConfirm() { Spawn("OpenQuitConfirm", QuitTemplate); }
  /// The pause popup, opened; its Popup (nullptr for a scene error).
  Popup* OpenPausePopup() { return Spawn("OpenGamePause", GamePauseTemplate); }
  /// The popup drawn on top of the others that is not already closing, or nullptr.
  Popup* Topmost() const;

  void Awake() override;
  void OnDestroy() override;

private:
  /// Spawns and opens a copy of `tpl`; returns the copy's Popup (nullptr for a scene error).
  Popup* Spawn(const char* op, const lb::Ref<lb::GameObject>& tpl);

  static lb::Ref<PopupManager> instance_;
};

}  // namespace Marvolt
