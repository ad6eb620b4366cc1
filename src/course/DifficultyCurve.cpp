// Tier changes of the difficulty curve.
#include "course/DifficultyCurve.h"

#include "course/BeatCourse.h"
#include "course/PlaneManager.h"
#include "game/GameManager.h"
#include "platform/Log.h"

namespace Marvolt {

using namespace lb;

void DifficultyCurve::OnEnable() {
  // Subscribed while the scene wakes, so on a new Prepare the list is reset before the
  // design-time segment (subscribed on its first frame) lays the first successor from it.
  if (!subscribed_) GameManager::GameStateChanged.Subscribe(this, &DifficultyCurve::OnGameStateChanged);
  subscribed_ = true;
  if (current_ < 0) Restart();
}

void DifficultyCurve::OnDisable() {
  if (subscribed_) GameManager::GameStateChanged.Unsubscribe(this, &DifficultyCurve::OnGameStateChanged);
  subscribed_ = false;
}

void DifficultyCurve::Restart() {
  runTime_ = 0.0f;
  current_ = -1;
  Apply(TierAt(0.0f));
}

void DifficultyCurve::OnGameStateChanged(GameState gameState, GameState) {
  if (gameState == GameState::Prepare) Restart();
}

void DifficultyCurve::Start() { Apply(TierAt(runTime_)); }

void DifficultyCurve::Update() {
  const GameManager* gm = GameManager::Instance();
  if (gm && gm->gameState() == GameState::Playing) runTime_ += Time().deltaTime;
  if (const int tier = TierFor(runTime_); tier != current_) Apply(tier);
}

int DifficultyCurve::TierFor(float runTime) const {
  const int tier = TierAt(runTime);
  // Where the next segment goes the song is in a quiet part (an intro, a breakdown): it is
  // laid from the tier below, and the run's own tier comes back with the music.
  if (const BeatCourse* beat = BeatCourse::Instance(); beat && tier >= 0 && beat->QuietAhead())
    return LighterThan(tier);
  return tier;
}

int DifficultyCurve::LighterThan(int tier) const {
  int best = tier;
  for (int i = 0; i < int(tiers.size()); ++i)
    if (tiers[i].startTime < tiers[tier].startTime && (best == tier || tiers[i].startTime > tiers[best].startTime))
      best = i;
  return best;
}

int DifficultyCurve::TierAt(float runTime) const {
  int best = -1;
  for (int i = 0; i < int(tiers.size()); ++i)
    if (tiers[i].startTime <= runTime && (best < 0 || tiers[i].startTime >= tiers[best].startTime)) best = i;
  return best;
}

void DifficultyCurve::Apply(int tier) {
  if (tier < 0 || tier == current_) return;
  // Without a live manager yet (it wakes after us) the tier is applied on a later frame.
  PlaneManager* manager = PlaneManager::Instance();
  if (!manager) return;
  current_ = tier;
  std::vector<Ref<GameObject>> list;
  for (const Ref<GameObject>& t : tiers[tier].templates)
    if (t) list.push_back(t);
  if (list.empty()) {
    Log::Warning("difficulty tier " + std::to_string(tier) + " names no segment template; the list stays as it was");
    return;
  }
  manager->planeHolderTemplateList = std::move(list);
  EmitEvent("tier", {{"index", tier}, {"runTime", runTime_}});
}

}  // namespace Marvolt
