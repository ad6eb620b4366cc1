// The hub of the game scene: owns the game state and announces every change, spawns the
// selected character when a run begins, ends the run when the player dies (sound, persisted
// game-over count; the ad and rating cadence with the game-over screen), cleans the scene for a
// new run or reloads it, and holds the tuning values the player, course, walls and camera read.
#pragma once

#include "game/GameState.h"
#include "platform/Event.h"
#include "platform/World.h"

#include <vector>

namespace Marvolt {

class PlayerController;
class CameraController;

class GameManager : public lb::Component {
  LB_COMPONENT(GameManager)
public:
  enum class PointCountingMode : int32_t { ByDistance = 0, ByJumping = 1 };

  // ---- Class-wide state; lives for the whole process ----
  static GameManager* Instance() { return instance_.Get(); }
  static lb::Event<lb::Transform*> PlayerHasBeenSpawned;
  static lb::Event<GameState, GameState> GameStateChanged;
  static bool isRestart;
  static int GameCount() { return _gameCount; }
  static void SetGameCount(int value) { _gameCount = value; }

  // ---- Tuning and scene references ----
  int targetFrameRate = 30;
  float coinFrequency = 0.1f;
  /// Course length per coin slot of a segment (the slots are ceil(length / this)).
  float coinSlotLength = 100.0f;
  /// A coin whose lane has no ground at its place goes to the other lane, where the player runs.
  bool coinTakesOtherLane = false;
  int numberOfMovingWall = 50;
  float fftVisualizationMagnitute = 8.0f;
  float fftOffsetFactor = 4.0f;
  float fftDropDownTime = 1.0f;
  float fftThreshold = 0.1f;
  float jumpTime = 1.0f;
  float playerSpeed = 30.0f;
  bool lockCameraMovementX = true;
  bool lockCameraMovementY = true;
  float jumpHeight = 50.0f;
  PointCountingMode pointCountingMode = PointCountingMode::ByJumping;
  float distancePerPoint = 500.0f;
  int pointPerjump = 1;
  bool enableMovingWall = false;
  lb::Ref<lb::Transform> lCenter;
  lb::Ref<lb::Transform> rCenter;
  lb::Ref<PlayerController> playerController;
  lb::Ref<lb::GameObject> playerTemplate;
  std::vector<lb::Ref<lb::GameObject>> InstantiatedWall;
  lb::Ref<lb::GameObject> originalWall;
  lb::Ref<lb::GameObject> coinTemplate;
  lb::Ref<CameraController> cameraController;
  lb::Ref<lb::GameObject> originalPlane;
  lb::LayerMask groundLayerMask;
  std::vector<lb::Ref<lb::GameObject>> coinList;

  static void Fields(lb::FieldList<GameManager>& f);
  static void Methods(lb::MethodList<GameManager>& m);

  // ---- The state ----
  GameState gameState() const { return _gameState; }
  /// Stores a new state and raises GameStateChanged (new, old); nothing when it is unchanged.
  void SetGameState(GameState value);

  // ---- Operations ----
  void PrepareGame();
  void StartGame();
  void GameOver();
  /// The ad or the rating prompt that the last game over's count called for, once; the
  /// game-over screen asks for it as it shows, so neither covers the score the moment of death.
  void ShowGameOverCadence();
  void RestartGame(float delay, bool characterSelectionCall);
  void HidePlayer();
  void ShowPlayer();
  void CleanScene();
  /// Lays the course again in Prepare (the daily mode changes which course the next run gets).
  void RelayCourse();
  void OnGameStateChanged(GameState newState, GameState oldState);
  void PlayerController_PlayerDied();

  // ---- Callbacks ----
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;

private:
  lb::Routine CRRestartGame(float delay);
  lb::Routine WaitToGetPlayerController(lb::Ref<lb::GameObject> player);

  static lb::Ref<GameManager> instance_;
  static int _gameCount;
  GameState _gameState = GameState::Prepare;
  enum class CadenceTurn { None, RateUs, Ad };
  CadenceTurn cadenceDue_ = CadenceTurn::None;
};

inline std::array<std::pair<GameManager::PointCountingMode, const char*>, 2> EnumNames(GameManager::PointCountingMode) {
  return {{{GameManager::PointCountingMode::ByDistance, "ByDistance"},
           {GameManager::PointCountingMode::ByJumping, "ByJumping"}}};
}

}  // namespace Marvolt
