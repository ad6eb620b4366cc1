// Reading the dead run's cause from its player and its streak from the take-off judge.
#include "ui/GameOverCause.h"

#include "course/DeathHazard.h"
#include "course/PlayerController.h"
#include "course/RigidPlayerController.h"
#include "course/TakeoffJudge.h"
#include "game/GameManager.h"

#include <string>

namespace Marvolt {

void GameOverCause::Refresh() {
  const GameManager* gm = GameManager::Instance();
  const RigidPlayerController* rpc = gm && gm->playerController
                                         ? gm->playerController->GetComponent<RigidPlayerController>()
                                         : nullptr;
  // An empty cause counts as no death, and a missing game manager, player or rigid controller ends
  // up the same way.
  const bool dead = rpc && !rpc->deathCause().empty();
  // The label is written in both cases, so a word from an earlier showing cannot stay on it.
  if (causeLabel) causeLabel->text = dead ? DeathWord(rpc->deathCause(), rpc->deathHazard()) : "";
  const TakeoffJudge* judge = TakeoffJudge::Instance();
  // Does not depend on `dead`; without a judge the label reads "BEST STREAK 0".
  if (streakLabel) streakLabel->text = "BEST STREAK " + std::to_string(judge ? judge->bestStreak() : 0);
}

}  // namespace Marvolt
