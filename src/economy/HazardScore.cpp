// Hazard scoring: looks ahead along both lanes with ray casts, keeps the unsafe stretches it
// finds, and pays for each once the player has run past its end.
#include "economy/HazardScore.h"

#include "course/PlayerController.h"
#include "course/RigidPlayerController.h"
#include "course/SafeGround.h"
#include "course/TakeoffJudge.h"
#include "economy/ScoreManager.h"
#include "game/GameManager.h"
#include "platform/SingleInstance.h"

#include <algorithm>
#include <cmath>

namespace Marvolt {

using namespace lb;

namespace {
RigidPlayerController* Runner() {
  GameManager* gm = GameManager::Instance();
  if (!gm || !gm->playerController) return nullptr;
  return gm->playerController->GetComponent<RigidPlayerController>();
}
}  // namespace

void HazardScore::Awake() {
  lb::TakeNewestInstance(instance_, this);
  GameManager::GameStateChanged.Subscribe(this, &HazardScore::OnGameStateChanged);
}

void HazardScore::OnDestroy() {
  lb::ReleaseInstance(instance_, this);
  GameManager::GameStateChanged.Unsubscribe(this, &HazardScore::OnGameStateChanged);
}

void HazardScore::OnGameStateChanged(GameState state, GameState) {
  // Each run starts with a clean slate; what lay ahead of the last one is gone with its course.
  if (state == GameState::Prepare || state == GameState::Playing) StartRun();
}

void HazardScore::StartRun() {
  hazards_.clear();
  open_[0] = open_[1] = false;
  started_ = false;
  cleared_ = 0;
}

bool HazardScore::Probing() const {
  GameManager* gm = GameManager::Instance();
  return gm && gm->gameState() == GameState::Playing && gm->lCenter && gm->rCenter && Runner();
}

bool HazardScore::Safe(float x, float z, float groundY) const {
  return SafeHit(
      world().physics().Raycast({x, groundY + 40.0f, z}, {0.0f, -1.0f, 0.0f}, 200.0f, lookMask, QueryTriggers::Collide),
      groundY);
}

bool HazardScore::SafeHit(const std::optional<RaycastInfo>& hit, float groundY) const {
  return hit && IsSafeGround(*hit, world().LayerByName("Ground"), groundY);
}

void HazardScore::Update() {
  if (!Probing()) return;
  GameManager& gm = *GameManager::Instance();
  const float pz = Runner()->transform()->position().z;
  const float laneX[2] = {gm.lCenter->position().x, gm.rCenter->position().x};
  const float groundY = gm.lCenter->position().y;
  if (!started_) {
    started_ = true;
    nextProbeZ_ = pz + 2.0f;
  }
  const float spacing = std::max(probeSpacing, 0.5f);
  while (nextProbeZ_ <= pz + lookAhead) {
    for (int lane = 0; lane < 2; ++lane) {
      const bool safe = Safe(laneX[lane], nextProbeZ_, groundY);
      if (!safe && !open_[lane]) hazards_.push_back({lane, nextProbeZ_});
      // An unsafe stretch grows until a safe look ends it.
      if (!safe)
        for (auto it = hazards_.rbegin(); it != hazards_.rend(); ++it)
          if (it->lane == lane) {
            it->endZ = nextProbeZ_;
            break;
          }
      open_[lane] = !safe;
    }
    nextProbeZ_ += spacing;
  }
  // A stretch still growing is not passed yet, whatever its end says so far. The passed ones
  // leave the list before they are paid, so that nothing the score's listeners do meets a list
  // half walked.
  const std::size_t before = hazards_.size();
  std::erase_if(hazards_, [&](const Hazard& h) {
    const bool growing = open_[h.lane] && nextProbeZ_ - h.endZ <= spacing + 1e-3f;
    return !growing && h.endZ < pz;
  });
  const TakeoffJudge* judge = TakeoffJudge::Instance();
  const int multiplier = judge ? judge->multiplier() : 1;
  for (std::size_t i = hazards_.size(); i < before; ++i) {
    cleared_ += 1;
    ScoreManager::Instance()->AddScore(pointsPerHazard * multiplier);
  }
}

}  // namespace Marvolt
