// The back key and the pause during a run. Escape (the Android back key arrives as Escape)
// closes the topmost popup or panel; on the bare start screen it asks whether to quit; during a
// run it pauses, as do the in-game pause button and the window losing its focus. A pause stops
// game time (GameState stays Playing) under the pause popup; resume counts down before time runs
// again; restart and home leave the run without counting a game over.
#pragma once

#include "game/GameState.h"
#include "platform/Presentation.h"
#include "platform/World.h"

namespace Marvolt {

class Popup;

class PauseController : public lb::Component {
  LB_COMPONENT(PauseController)
public:
  static PauseController* Instance() { return instance_.Get(); }

  /// The in-game pause button: shown while a run is going and not paused.
  lb::Ref<lb::GameObject> pauseButton;
  /// The big "3", "2", "1" of the resume countdown.
  lb::Ref<lb::Text> countdownText;
  /// Seconds of real time between resume and the game running again.
  float countdownSeconds = 3.0f;
  static void Fields(lb::FieldList<PauseController>& f) {
    f("pauseButton", &PauseController::pauseButton)("countdownText", &PauseController::countdownText)(
        "countdownSeconds", &PauseController::countdownSeconds);
  }
  static void Methods(lb::MethodList<PauseController>& m) {
    m("Pause", &PauseController::Pause)("Resume", &PauseController::Resume)(
        "PauseRestart", &PauseController::PauseRestart)("PauseHome", &PauseController::PauseHome)(
        "Back", &PauseController::Back);
  }

  /// During a run: time scale 0 and the pause popup. Nothing otherwise or when already paused.
  void Pause();
  /// Closes the pause popup and counts down; the time scale returns when the count ends.
  void Resume();
  /// Ends the paused run without a game over and starts a new one.
  void PauseRestart();
  /// Ends the paused run without a game over and goes back to the start screen.
  void PauseHome();
  /// What the back key does on the screen shown now.
  void Back();
  /// The run is paused (popup open or counting down).
  bool IsPaused() const { return paused_; }
  bool IsCountingDown() const { return counting_; }
  /// The open pause popup's root, or null when none is open.
  const lb::GameObject* OpenPopup() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

private:
  void OnApplicationPaused(bool paused);
  void OnGameStateChanged(GameState newState, GameState oldState);
  /// Leaves a paused run for the start screen; the run is not counted as a game over.
  void LeaveRun();
  void ShowPauseButton(bool on);
  lb::Routine Countdown();
  lb::Routine StartNewRun();

  bool paused_ = false;
  bool counting_ = false;
  lb::RoutineHandle countdown_;
  lb::Ref<Popup> pausePopup_;
  static inline lb::Ref<PauseController> instance_;
};

/// The buttons of the pause popup, forwarded to the pause controller.
class PausePopup : public lb::Component {
  LB_COMPONENT(PausePopup)
public:
  static void Methods(lb::MethodList<PausePopup>& m) {
    m("Resume", &PausePopup::Resume)("Restart", &PausePopup::Restart)("Home", &PausePopup::Home);
  }
  void Resume();
  void Restart();
  void Home();
};

/// The quit question's "yes": everything is saved and the game ends.
class QuitPopup : public lb::Component {
  LB_COMPONENT(QuitPopup)
public:
  static void Methods(lb::MethodList<QuitPopup>& m) { m("Quit", &QuitPopup::Quit); }
  void Quit();
};

}  // namespace Marvolt
