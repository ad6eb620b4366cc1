// The game's event reporter: the class-wide events of the game manager and the score manager,
// written to the event stream.
#include "game/GameEvents.h"

#include "economy/ScoreManager.h"
#include "game/GameManager.h"

#include <memory>
#include <vector>

namespace Marvolt {

using namespace lb;

namespace {
// Forwards the class-wide state, score and highscore events to the event stream of one World. The
// current reporter sits in gReporter, and gAside is a stack of those parked while another world
// reports, so set-aside and bring-back calls must nest in pairs. A reporter holds a bare World
// pointer, so that world must outlive its subscriptions.
struct Reporter {
  World* world;
  void OnState(GameState n, GameState o) {
    world->Emit("state", {{"new", GameStateName(n)}, {"old", GameStateName(o)}});
  }
  void OnScore(int score) { world->Emit("score", {{"score", score}}); }
  void OnHighscore(int value) { world->Emit("highscore", {{"value", value}}); }
};
std::unique_ptr<Reporter> gReporter;
std::vector<std::unique_ptr<Reporter>> gAside;
}  // namespace

void InstallGameEventReporter(World& world) {
  RemoveGameEventReporter();
  gReporter = std::make_unique<Reporter>(Reporter{&world});
  GameManager::GameStateChanged.Subscribe(gReporter.get(), &Reporter::OnState);
  ScoreManager::ScoreUpdated.Subscribe(gReporter.get(), &Reporter::OnScore);
  ScoreManager::HighscoreUpdated.Subscribe(gReporter.get(), &Reporter::OnHighscore);
}

void RemoveGameEventReporter() {
  if (!gReporter) return;
  // The events were given the reporter's raw address, so all three let go of it before the reset
  // frees it.
  GameManager::GameStateChanged.Unsubscribe(gReporter.get(), &Reporter::OnState);
  ScoreManager::ScoreUpdated.Unsubscribe(gReporter.get(), &Reporter::OnScore);
  ScoreManager::HighscoreUpdated.Unsubscribe(gReporter.get(), &Reporter::OnHighscore);
  gReporter.reset();
}

}  // namespace Marvolt

namespace Marvolt {

// With no reporter installed this parks a null, and the matching bring-back then restores "none".
void SetAsideGameEventReporter() { gAside.push_back(std::move(gReporter)); }

void BringBackGameEventReporter() {
  RemoveGameEventReporter();
  if (gAside.empty()) return;
  gReporter = std::move(gAside.back());
  gAside.pop_back();
}

}  // namespace Marvolt
