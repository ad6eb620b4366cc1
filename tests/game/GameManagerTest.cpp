// The game manager: state events, run start, game over with its cadence, clean-up and restart.
#include "support/GameFixture.h"

#include "audio/SoundManager.h"
#include "audio/Wall.h"
#include "course/CameraController.h"
#include "course/PlaneManager.h"
#include "course/PlaneScript.h"
#include "course/PlayerController.h"
#include "economy/ScoreManager.h"
#include "services/BriskoMaster.h"
#include "services/Brisko_Ads_Manager.h"
#include "ui/CharacterManager.h"
#include "ui/CharacterScroller.h"
#include "support/LogCapture.h"

#include <climits>
#include <functional>

using namespace Marvolt;
using namespace lbtest;

namespace {

// Drives the game scene frame by frame in a headless world and checks what the game manager leaves
// behind: its state, the events it raises, the counters it stores and the objects it spawns or
// removes. A test loads the scene and runs a frame before it uses gm(), which dereferences the
// current instance. Events and preferences belong to the fixture, so they outlive a scene reload
// and a new world. The game count and the restart flag are static: the fixture resets them in
// SetUp but not in MakeWorld.
class GameFlow : public GameFixture {};

TEST_F(GameFlow, FreshLoadRaisesNoStateEventUntilPlayIsPressed) {
  Load();
  Frame(5);
  EXPECT_EQ(gm().gameState(), GameState::Prepare);
  EXPECT_TRUE(events.Named("state").empty());
  EXPECT_EQ(world->targetFrameRate, 30);
  // The stored song is the background music, which the game manager starts, once.
  const auto sounds = events.Named("sound");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds.back()["name"], "neon-run");
  EXPECT_EQ(sounds.back()["channel"], "music");
  EXPECT_EQ(SoundManager::Instance()->musicStateNow(), SoundManager::PlayingState::Playing);
  // Counts the ui events whose op is StartGame by adding the comparison as 0 or 1. It reads the
  // events anew on each call, so the same lambda serves before and after the tap.
  auto startGameCalls = [&] {
    int n = 0;
    for (const auto& line : events.Named("ui")) n += line["op"] == "StartGame";
    return n;
  };
  EXPECT_EQ(startGameCalls(), 0);
  Tap();
  auto states = events.Named("state");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]["new"], "Playing");
  EXPECT_EQ(states[0]["old"], "Prepare");
  EXPECT_EQ(startGameCalls(), 1);
}

TEST_F(GameFlow, SettingTheSameStateRaisesNothing) {
  Load();
  Frame();
  int raised = 0;
  struct Counter {
    int* n;
    void On(GameState, GameState) { ++*n; }
  } counter{&raised};
  // The event is static and holds a pointer to a local listener, so the listener must be
  // unsubscribed before it goes out of scope.
  GameManager::GameStateChanged.Subscribe(&counter, &Counter::On);
  // Prepare to Prepare and the second Playing are no changes; the step from Prepare to Playing
  // between them is the one event counted.
  gm().SetGameState(GameState::Prepare);
  gm().SetGameState(GameState::Playing);
  gm().SetGameState(GameState::Playing);
  GameManager::GameStateChanged.Unsubscribe(&counter, &Counter::On);
  EXPECT_EQ(raised, 1);
}

TEST_F(GameFlow, PlayingSpawnsTheSelectedCharacterAndAnnouncesItAtTheEndOfTheFrame) {
  Load();
  Frame();
  lb::Transform* announced = nullptr;
  // Starts at -1 so that the 0 expected below can only come from the reading taken after
  // StartGame.
  int spawnedDuringRaise = -1;
  struct Listener {
    lb::Transform** out;
    void On(lb::Transform* t) { *out = t; }
  } listener{&announced};
  GameManager::PlayerHasBeenSpawned.Subscribe(&listener, &Listener::On);
  gm().StartGame();
  // StartGame has returned but the frame has not ended, so the state is already changed while no
  // player exists yet. Code that reacts to the state change cannot rely on playerController.
  spawnedDuringRaise = bool(gm().playerController);
  EXPECT_EQ(announced, nullptr);  // not before the end of the frame
  Frame();
  GameManager::PlayerHasBeenSpawned.Unsubscribe(&listener, &Listener::On);
  EXPECT_EQ(spawnedDuringRaise, 0);
  ASSERT_TRUE(gm().playerController);
  EXPECT_EQ(announced, gm().playerController->transform());
  // The controller sits one level below the root of the spawned character, so it is the parent
  // that carries the character's name.
  EXPECT_EQ(gm().playerController->transform()->parent()->gameObject()->name(), "Runner");
}

TEST_F(GameFlow, AnEmptyCharacterEntryFallsBackToThePreviousTemplate) {
  Load();
  Frame();
  // The roster keeps one entry, but that entry refers to no object. This is a different case from
  // an empty roster or an index out of range.
  CharacterManager::Instance()->characters = {lb::Ref<lb::GameObject>()};
  gm().StartGame();
  Frame();
  ASSERT_TRUE(gm().playerController);
  EXPECT_EQ(gm().playerController->transform()->parent()->gameObject()->name(), "Runner");
}

TEST_F(GameFlow, PlayerDeathEndsTheRunWithTheSoundAndTheCounters) {
  Load();
  Frame();
  gm().StartGame();
  Frame();
  gm().playerController->Die();
  EXPECT_EQ(gm().gameState(), GameState::GameOver);
  EXPECT_EQ(GameManager::GameCount(), 1);
  EXPECT_EQ(prefs.GetInt("GAMEOVER_COUNT", 0), 1);
  EXPECT_EQ(events.Named("sound").back()["name"], "gameOver");
  EXPECT_EQ(events.Named("sound").back()["channel"], "sfx");
  // A second game over while already over: no state event, but sound and counters again.
  const auto stateEvents = events.Named("state").size();
  // The counters follow the calls to GameOver, not the state change, so a caller that ends the
  // same run twice counts it twice.
  gm().GameOver();
  EXPECT_EQ(events.Named("state").size(), stateEvents);
  EXPECT_EQ(GameManager::GameCount(), 2);
  EXPECT_EQ(prefs.GetInt("GAMEOVER_COUNT", 0), 2);
}

// Every 4th game over asks for an ad and every 13th for a rating, with the ad winning when both
// fall together. Among 104 game overs that makes 104 / 4 = 26 ads, while 52 and 104 are multiples
// of both numbers and so are missing from the ratings.
TEST_F(GameFlow, PersistedGameOverCountDrivesAdsAndRating) {
  Load();
  Frame();
  std::vector<int> ads, rates;
  for (int count = 1; count <= 104; ++count) {
    // The request counters only grow, so comparing them before and after one round tells which
    // game over caused a request.
    const int adsBefore = Brisko_Ads_Manager::Instance()->gameOverAdRequests;
    const int ratesBefore = BriskoMaster::Instance()->rateUsRequests;
    gm().GameOver();
    gm().ShowGameOverCadence();  // as the game-over screen shows
    if (Brisko_Ads_Manager::Instance()->gameOverAdRequests > adsBefore) ads.push_back(count);
    if (BriskoMaster::Instance()->rateUsRequests > ratesBefore) rates.push_back(count);
  }
  EXPECT_EQ(std::vector<int>(ads.begin(), ads.begin() + 4), (std::vector<int>{4, 8, 12, 16}));
  EXPECT_EQ(rates, (std::vector<int>{13, 26, 39, 65, 78, 91}));
  EXPECT_TRUE(std::find(ads.begin(), ads.end(), 52) != ads.end());
  EXPECT_TRUE(std::find(ads.begin(), ads.end(), 104) != ads.end());
  EXPECT_EQ(ads.size(), 26u);
}

TEST_F(GameFlow, TheCadenceContinuesFromTheStoredCountAcrossRuns) {
  // Stored before Load so that the manager finds 12 and the single game over below becomes the
  // 13th, the first one due for a rating.
  prefs.SetInt("GAMEOVER_COUNT", 12);
  Load();
  Frame();
  gm().GameOver();  // 13
  EXPECT_EQ(BriskoMaster::Instance()->rateUsRequests, 0) << "the rating prompt came before the game-over screen";
  gm().ShowGameOverCadence();
  EXPECT_EQ(BriskoMaster::Instance()->rateUsRequests, 1);
  gm().ShowGameOverCadence();
  EXPECT_EQ(BriskoMaster::Instance()->rateUsRequests, 1) << "one game over, one prompt";
  EXPECT_EQ(Brisko_Ads_Manager::Instance()->gameOverAdRequests, 0);
  // The static count starts at 0 for the test and sees one game over, independent of the stored
  // count, which has reached 13.
  EXPECT_EQ(GameManager::GameCount(), 1);
}

TEST_F(GameFlow, CleanSceneBeforeAnyRunResetsEverythingButThePlayer) {
  Load();
  Frame();
  // Puts the wall and the first plane in the state a run would leave them in, so that the checks
  // below show CleanScene undoing it.
  gm().originalWall->SetActive(false);
  gm().originalWall->GetComponent<Wall>()->spawned = true;
  gm().originalPlane->GetComponent<PlaneScript>()->spawned = true;
  gm().CleanScene();
  EXPECT_TRUE(gm().originalWall->activeSelf());
  EXPECT_FALSE(gm().originalWall->GetComponent<Wall>()->spawned);
  // Re-armed, and since no state event follows (already in Prepare), it lays its fresh
  // successor at once.
  EXPECT_TRUE(gm().originalPlane->GetComponent<PlaneScript>()->spawned);
  EXPECT_EQ(gm().cameraController->transform()->position(), gm().cameraController->defaultPos());
  EXPECT_EQ(gm().gameState(), GameState::Prepare);
  EXPECT_TRUE(events.Named("state").empty());  // already in Prepare
}

TEST_F(GameFlow, CleanSceneAfterARunRemovesTheCourseAndThePlayer) {
  Load();
  Frame();
  gm().StartGame();
  Frame();
  ScoreManager::Instance()->AddScore(3);
  // These references turn false once their object is destroyed, which lets the test tell immediate
  // removal from removal at the end of the frame.
  lb::Ref<lb::GameObject> root(gm().playerController->transform()->parent()->gameObject());
  lb::GameObject* planes = PlaneManager::Instance()->gameObject();
  // The segments are children of the plane manager, while the coin has no parent and is known to
  // the game manager through coinList alone. The clean-up has to reach both kinds.
  lb::Ref<lb::GameObject> seg1(world->CreateGameObject("Seg1", planes->transform()));
  lb::Ref<lb::GameObject> seg2(world->CreateGameObject("Seg2", planes->transform()));
  lb::Ref<lb::GameObject> coin(world->CreateGameObject("Coin"));
  gm().coinList.push_back(coin);
  lb::Ref<lb::GameObject> wall(world->CreateGameObject("WallCopy"));
  // Walls are destroyed at once, so the clean-up has to cope with meeting the same object a second
  // time.
  gm().InstantiatedWall = {wall, wall};  // a reused wall is listed twice
  gm().playerController->Die();
  gm().CleanScene();
  EXPECT_FALSE(wall);  // at once
  EXPECT_TRUE(gm().InstantiatedWall.empty());
  EXPECT_TRUE(root && seg1 && seg2 && coin);  // these go at the end of the frame
  Frame();
  EXPECT_FALSE(root || seg1 || seg2 || coin);
  EXPECT_EQ(ScoreManager::Instance()->Score(), 0);
  EXPECT_EQ(gm().gameState(), GameState::Prepare);
  auto states = events.Named("state");
  EXPECT_EQ(states.back()["new"], "Prepare");
  EXPECT_EQ(states.back()["old"], "GameOver");
}

// The choice between playing and waiting has to survive the destruction of the manager that made
// it. With characterSelection false the new manager goes straight to Playing and has a player a
// frame later; with true it stays in Prepare without one. The restart flag is cleared by then in
// both cases, so a later load is not taken for a restart.
TEST_F(GameFlow, RestartReloadsTheSceneAndStartsPlayingOrWaits) {
  for (bool characterSelection : {false, true}) {
    SCOPED_TRACE(characterSelection);
    events.lines.clear();
    Load();
    Frame();
    lb::Ref<GameManager> first(&gm());
    gm().RestartGame(0.5f, characterSelection);
    // At 30 frames a second, 15 frames make 15 / 30 = 0.5 s, the delay passed to RestartGame.
    Frame(15);  // time 0.5 reached in the last of these frames; the load happens at its end
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_FALSE(first);  // the old manager went with its scene
    Frame();              // the new manager's first frame
    EXPECT_EQ(gm().gameState(), characterSelection ? GameState::Prepare : GameState::Playing);
    EXPECT_FALSE(GameManager::isRestart);
    Frame();
    EXPECT_EQ(bool(gm().playerController), !characterSelection);
    MakeWorld();
  }
}

// Score and sound managers are the same objects after the reload, whereas the game manager is
// replaced with its scene. Pointers to the first two stay valid across a load; one to the game
// manager does not.
TEST_F(GameFlow, GameCountAndKeptManagersSurviveAReload) {
  Load();
  Frame();
  gm().GameOver();
  ScoreManager* score = ScoreManager::Instance();
  SoundManager* sound = SoundManager::Instance();
  world->LoadScene("GameScene");
  Frame(2);
  EXPECT_EQ(GameManager::GameCount(), 1);
  EXPECT_EQ(ScoreManager::Instance(), score);  // the first stays; the new copy removed itself
  EXPECT_EQ(SoundManager::Instance(), sound);
  EXPECT_EQ(world->FindObjectsOfType<ScoreManager>().size(), 1u);
  EXPECT_EQ(world->FindObjectsOfType<GameManager>().size(), 1u);
}

TEST_F(GameFlow, HideAndShowPlayer) {
  Load();
  Frame();
  gm().HidePlayer();  // nothing to hide yet
  gm().StartGame();
  Frame();
  gm().HidePlayer();
  EXPECT_FALSE(gm().playerController->gameObject()->activeSelf());
  gm().ShowPlayer();
  EXPECT_TRUE(gm().playerController->gameObject()->activeSelf());
}

}  // namespace

namespace {

// The game-over count from the store: held at the int limit, and a negative or unreadable one
// (an edited file) counts from 0, with a log line.
TEST_F(GameFlow, TheStoredGameOverCountIsCheckedAndNeverWraps) {
  // The field after is the stored count expected once a single game over has been added: -8 is
  // read as 0 and becomes 1, while INT_MAX stays where it is.
  struct Case {
    const char* name;
    std::function<void(lb::Preferences&)> store;
    int after;
  } const cases[] = {
      {"AtTheLimit", [](lb::Preferences& p) { p.SetInt("GAMEOVER_COUNT", INT_MAX); }, INT_MAX},
      {"Negative", [](lb::Preferences& p) { p.SetInt("GAMEOVER_COUNT", -8); }, 1},
      {"Text", [](lb::Preferences& p) { p.SetString("GAMEOVER_COUNT", "lots"); }, 1},
  };
  // Set once for all cases, because MakeWorld leaves the static count alone. Each game over then
  // also tries to push this count past its limit.
  GameManager::SetGameCount(INT_MAX);
  for (const Case& c : cases) {
    prefs.DeleteAll();
    c.store(prefs);
    // Capturing starts before the world is made and the scene loaded, so the line about a bad
    // stored value is caught whenever it is read.
    lb::test::LogCapture log;
    MakeWorld();
    Load();
    Frame();
    gm().GameOver();
    EXPECT_EQ(prefs.GetInt("GAMEOVER_COUNT", 0), c.after) << c.name;
    EXPECT_EQ(GameManager::GameCount(), INT_MAX) << c.name;
    if (c.after == 1) {
      EXPECT_EQ(log.Count("GAMEOVER_COUNT"), 1) << c.name;
    }
  }
}

// A stored character index outside the roster picks the nearest character, so a run starts.
TEST_F(GameFlow, AStoredCharacterIndexOutsideTheRosterStillStartsARun) {
  // The index is clamped at both ends: -3 gives 0, while 99 and INT_MAX give the last entry, size
  // - 1.
  for (int stored : {99, -3, INT_MAX}) {
    prefs.DeleteAll();
    prefs.SetInt("KORVA_CURRENT_CHARACTER", stored);
    MakeWorld();
    Load();
    Frame();
    gm().StartGame();
    Frame();
    EXPECT_TRUE(gm().playerController) << stored;
    const int size = int(CharacterManager::Instance()->characters.size());
    EXPECT_EQ(CharacterManager::Instance()->CurrentCharacterIndex(), stored < 0 ? 0 : size - 1);
  }
}

}  // namespace
