// Game state, run start and end, the game-over cadence, scene clean-up and restart.
#include "game/GameManager.h"

#include "game/DailyCourse.h"
#include "platform/SingleInstance.h"

#include "audio/SoundManager.h"
#include "audio/Wall.h"
#include "audio/WallManager.h"
#include "course/CameraController.h"
#include "course/PlaneManager.h"
#include "course/PlaneScript.h"
#include "course/PlayerController.h"
#include "economy/ScoreManager.h"
#include "platform/Log.h"
#include "platform/StoredValues.h"

#include <climits>
#include <utility>
#include "services/BriskoMaster.h"
#include "services/Brisko_Ads_Manager.h"
#include "ui/CharacterManager.h"
#include "ui/CharacterScroller.h"

namespace Marvolt {

using namespace lb;

// Drives a run through its states: SetGameState is the one path that raises GameStateChanged, and
// the manager listens to that event itself to spawn the player on Playing. The player's death
// leads to GameOver, which counts it and notes an ad or rating turn for the game-over screen to
// collect later. A new run then starts either through CleanScene, which resets the scene in place,
// or through RestartGame, which reloads it. The static members outlive a reload, and isRestart
// uses that to carry the wish to play at once into the next scene.
Ref<GameManager> GameManager::instance_;
Event<Transform*> GameManager::PlayerHasBeenSpawned;
Event<GameState, GameState> GameManager::GameStateChanged;
bool GameManager::isRestart = false;
int GameManager::_gameCount = 0;

namespace {
const char* const GAMEOVER_COUNT = "GAMEOVER_COUNT";
// The game-over cadence, on the count kept across sessions: the game-over ads every 4th game
// over, and the rating popup every 13th that is not also an ad's turn. (The game-over panel
// keeps a cadence of its own, Brisko_GameOverPanel::AD_EVERY.)
constexpr int ADS_EVERY_GAME_OVERS = 4;
// Of the first multiples of 13, the counts 13, 26 and 39 get the rating, while 52 also divides by
// 4 and goes to the ad.
constexpr int RATE_US_EVERY_GAME_OVERS = 13;
}  // namespace

const char* GameStateName(GameState state) {
  // The GameState{} argument only selects the EnumNames overload; its value is not used.
  for (const auto& [value, name] : EnumNames(GameState{}))
    if (value == state) return name;
  return "Unknown";
}

void GameManager::Fields(FieldList<GameManager>& f) {
  f("targetFrameRate", &GameManager::targetFrameRate)("coinFrequency", &GameManager::coinFrequency)(
      "coinSlotLength", &GameManager::coinSlotLength)("coinTakesOtherLane", &GameManager::coinTakesOtherLane)(
      "numberOfMovingWall", &GameManager::numberOfMovingWall)("fftVisualizationMagnitute",
                                                              &GameManager::fftVisualizationMagnitute)(
      "fftOffsetFactor", &GameManager::fftOffsetFactor)("fftDropDownTime", &GameManager::fftDropDownTime)(
      "fftThreshold", &GameManager::fftThreshold)("jumpTime", &GameManager::jumpTime)(
      "playerSpeed", &GameManager::playerSpeed)("lockCameraMovementX", &GameManager::lockCameraMovementX)(
      "lockCameraMovementY", &GameManager::lockCameraMovementY)("jumpHeight", &GameManager::jumpHeight)(
      "pointCountingMode", &GameManager::pointCountingMode)("distancePerPoint", &GameManager::distancePerPoint)(
      "pointPerjump", &GameManager::pointPerjump)("enableMovingWall", &GameManager::enableMovingWall)(
      "lCenter", &GameManager::lCenter)("rCenter", &GameManager::rCenter)(
      "playerController", &GameManager::playerController)("playerTemplate", &GameManager::playerTemplate)(
      "InstantiatedWall", &GameManager::InstantiatedWall)("originalWall", &GameManager::originalWall)(
      "coinTemplate", &GameManager::coinTemplate)("cameraController", &GameManager::cameraController)(
      "originalPlane", &GameManager::originalPlane)("groundLayerMask", &GameManager::groundLayerMask)(
      "coinList", &GameManager::coinList)("_gameState", &GameManager::_gameState);
}

void GameManager::Methods(MethodList<GameManager>& m) {
  m("PrepareGame", &GameManager::PrepareGame)("StartGame", &GameManager::StartGame)("GameOver", &GameManager::GameOver)(
      "HidePlayer", &GameManager::HidePlayer)("ShowPlayer", &GameManager::ShowPlayer)("CleanScene",
                                                                                      &GameManager::CleanScene);
}

void GameManager::SetGameState(GameState value) {
  // Setting the current state again raises nothing, so callers that need a reaction to Prepare
  // while already in it must trigger it themselves, as CleanScene does.
  if (value == _gameState) return;
  const GameState old = _gameState;
  // Stored before the event is raised, so a subscriber that reads gameState() sees the new state.
  _gameState = value;
  if (GameStateChanged.HasSubscribers()) GameStateChanged.Raise(value, old);
}

void GameManager::Awake() { lb::TakeNewestInstance(instance_, this); }

void GameManager::OnDestroy() { lb::ReleaseInstance(instance_, this); }

void GameManager::OnEnable() {
  PlayerController::PlayerDied.Subscribe(this, &GameManager::PlayerController_PlayerDied);
  GameStateChanged.Subscribe(this, &GameManager::OnGameStateChanged);
}

void GameManager::OnDisable() {
  // Both events are static and outlive this component, so a subscription left behind would point
  // at a manager that is gone.
  PlayerController::PlayerDied.Unsubscribe(this, &GameManager::PlayerController_PlayerDied);
  GameStateChanged.Unsubscribe(this, &GameManager::OnGameStateChanged);
}

void GameManager::Start() {
  world().targetFrameRate = targetFrameRate;
  // The score is reset before PrepareGame, because after a restart that call goes straight on to
  // Playing and the run has begun by the time it returns.
  ScoreManager::Instance()->Reset();
  PrepareGame();
  SoundManager* sound = SoundManager::Instance();
  sound->PlayMusic(sound->background, true);
  if (GameObject* cam = world().FindWithTag("MainCamera")) cameraController = cam->GetComponent<CameraController>();
}

void GameManager::PrepareGame() {
  SetGameState(GameState::Prepare);
  if (isRestart) {
    // Cleared before the switch to Playing, so the flag serves one scene load and the next
    // ordinary load stays in Prepare.
    isRestart = false;
    SetGameState(GameState::Playing);
  }
}

void GameManager::StartGame() { SetGameState(GameState::Playing); }

void GameManager::OnGameStateChanged(GameState newState, GameState) {
  if (newState != GameState::Playing) return;
  CharacterScroller* scroller = CharacterScroller::Instance();
  // The scroller's preview character is removed at once, so it is gone before the real player is
  // instantiated below.
  if (scroller && scroller->playerTemp) world().DestroyImmediate(scroller->playerTemp.Get());
  CharacterManager* characters = CharacterManager::Instance();
  const int index = characters->CurrentCharacterIndex();
  // The negative test must come first: cast to size_t, -1 would become a huge number.
  if (index < 0 || std::size_t(index) >= characters->characters.size()) {
    // Left as it is: the run goes on without a player.
    Log::Warning("character index ", index, " is out of range; no player spawned");
    return;
  }
  // An empty entry in the character list leaves playerTemplate as it was, so the run uses the
  // template set before.
  if (GameObject* entry = characters->characters[std::size_t(index)].Get()) playerTemplate = entry;
  GameObject* copy = world().Instantiate(playerTemplate.Get());
  StartRoutine(WaitToGetPlayerController(copy));
}

Routine GameManager::WaitToGetPlayerController(Ref<GameObject> player) {
  // The player is looked up only at the end of the frame. The copy may have been destroyed by
  // then, hence the test of the reference before it is used.
  co_await EndOfFrame{};
  if (!player) co_return;
  playerController = player->GetComponentInChildren<PlayerController>();
  if (playerController && PlayerHasBeenSpawned.HasSubscribers())
    PlayerHasBeenSpawned.Raise(playerController->transform());
}

void GameManager::PlayerController_PlayerDied() { GameOver(); }

void GameManager::GameOver() {
  SoundManager* sound = SoundManager::Instance();
  sound->PlaySound(sound->gameOver);
  // Subscribers run inside this call, before the counts and cadenceDue_ below change; a cadence
  // asked for from within the event would still be the earlier one. A second GameOver raises no
  // event here but is counted again.
  SetGameState(GameState::GameOver);
  _gameCount = SaturatingAdd(_gameCount, 1);
  // Unlike _gameCount, which starts at 0 in each process, this count is kept in the preferences. A
  // stored 11 becomes 12, which divides by 4 and gives the ad's turn; a stored 12 becomes 13,
  // which gives the rating's turn.
  const int count = SaturatingAdd(ReadIntInRange(Prefs(), GAMEOVER_COUNT, 0, 0, INT_MAX), 1);
  Prefs().SetInt(GAMEOVER_COUNT, count);
  // Game overs that come before the screen shows (a second call) keep the ad's turn over the
  // rating's, as one count on both cadences does.
  if (count % ADS_EVERY_GAME_OVERS == 0) cadenceDue_ = CadenceTurn::Ad;
  else if (count % RATE_US_EVERY_GAME_OVERS == 0 && cadenceDue_ != CadenceTurn::Ad) cadenceDue_ = CadenceTurn::RateUs;
}

void GameManager::ShowGameOverCadence() {
  // Taking the turn also clears it, so asking again before the next game over shows nothing.
  const CadenceTurn due = std::exchange(cadenceDue_, CadenceTurn::None);
  if (due == CadenceTurn::Ad) Brisko_Ads_Manager::Instance()->ShowGameOverAds();
  else if (due == CadenceTurn::RateUs) BriskoMaster::Instance()->OpenRateUs();
}

void GameManager::RestartGame(float delay, bool characterSelectionCall) {
  // A restart from character selection passes true and comes back in Prepare; any other restart
  // passes false, and PrepareGame goes on to Playing after the reload.
  isRestart = !characterSelectionCall;
  StartRoutine(CRRestartGame(delay));
}

Routine GameManager::CRRestartGame(float delay) {
  co_await WaitSeconds{delay};
  world().LoadScene(world().activeSceneName());
}

void GameManager::HidePlayer() {
  if (playerController) playerController->gameObject()->SetActive(false);
}

void GameManager::ShowPlayer() {
  if (playerController) playerController->gameObject()->SetActive(true);
}

void GameManager::RelayCourse() {
  for (const Ref<GameObject>& coin : coinList)
    if (coin) Destroy(coin.Get());
  Transform* planes = PlaneManager::Instance()->transform();
  // Counting upwards relies on Destroy leaving the child in its place during the loop; with
  // immediate removal the indices would shift and every second segment would be skipped.
  for (int i = 0; i < planes->childCount(); ++i) Destroy(planes->GetChild(i)->gameObject());
  PlaneScript* first = originalPlane->GetComponent<PlaneScript>();
  // The design-time segment is kept and used again, so its spawned mark is cleared before it is
  // asked to lay the next one.
  first->spawned = false;
  first->SpawnNextPlane();
}

void GameManager::CleanScene() {
  // The daily mode lasts one run, however it ends (a game over, the pause's home or restart):
  // the course laid after it is the endless one again.
  if (_gameState != GameState::Prepare) DailyRun::Disarm();
  for (const Ref<GameObject>& coin : coinList)
    if (coin) Destroy(coin.Get());
  WallManager::Instance()->wallList = {};
  Transform* planes = PlaneManager::Instance()->transform();
  for (int i = 0; i < planes->childCount(); ++i) Destroy(planes->GetChild(i)->gameObject());
  if (playerController) {
    // The controller may sit on a child of the spawned copy, as the lookup searches children, so
    // its parent object is destroyed when there is one.
    Transform* root = playerController->transform()->parent();
    Destroy(root ? root->gameObject() : playerController->gameObject());
  }
  CharacterScroller* scroller = CharacterScroller::Instance();
  if (scroller && scroller->playerTemp) DestroyImmediate(scroller->playerTemp.Get());
  if (cameraController) cameraController->ResetPos();
  // A reused wall segment is listed once per reuse: destroying an empty entry does nothing.
  for (const Ref<GameObject>& wall : InstantiatedWall) DestroyImmediate(wall.Get());
  // The list is emptied once its walls are destroyed, so the next clean-up does not go through
  // them again.
  InstantiatedWall = {};
  originalWall->SetActive(true);
  originalWall->GetComponent<Wall>()->spawned = false;
  PlaneScript* first = originalPlane->GetComponent<PlaneScript>();
  first->spawned = false;
  ScoreManager::Instance()->Reset();
  // Already in Prepare no state event follows, on which the design-time segment lays the course.
  if (_gameState == GameState::Prepare) first->SpawnNextPlane();
  // Comes last, so that subscribers reacting to Prepare find the score reset, the old run's
  // objects dealt with and both design-time segments ready to spawn again.
  SetGameState(GameState::Prepare);
}

}  // namespace Marvolt
