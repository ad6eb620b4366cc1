// The built-in player's decisions.
#include "app/Autoplay.h"

#include "services/HouseAds.h"

#include "course/MovingHazards.h"
#include "course/PlaneScript.h"
#include "course/PlayerController.h"
#include "course/RigidPlayerController.h"
#include "course/SafeGround.h"
#include "game/GameManager.h"
#include "platform/PhysicsComponents.h"
#include "economy/DailyRewardController.h"
#include "platform/Interface.h"
#include "ui/PauseController.h"
#include "ui/RewardUIController.h"
#include "ui/UIManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace lb::app {

using namespace Marvolt;

namespace {
// How far ahead each player looks, in seconds of running. The perfect player sees all it needs
// (a second for dangers, the landing place and 0.6 s past it); a person attends to about 1.2 s
// of course.
constexpr float kPerfectSight = std::numeric_limits<float>::infinity();
constexpr float kPersonSight = 1.2f;
// Kept apart from the game's random stream: the same seed gives the game the same draws
// whichever player plays.
constexpr uint64_t kPlayerStream = 0x9e3779b97f4a7c15ull;
// Far less than any gap the runner can fall into, far more than a float's rounding of a seam.
constexpr float kSeamStep = 0.05f;

struct SkillLevel {
  std::string_view name;
  AutoplaySkill skill;
};
constexpr SkillLevel kSkillLevels[] = {
    {"perfect", {false, {0.0, 0.0}}},   {"expert", {true, {0.150, 0.050}}},   {"casual", {true, {0.250, 0.100}}},
    {"novice", {true, {0.400, 0.150}}}, {"eager", {false, {0.0, 0.0}, true}},
};

// What the player's eyes are tuned to: ground, hazards, and solid blocks.
LayerMask LookMask(const World& w) {
  LayerMask m;
  for (const char* name : {"Ground", "Hazard", "Default"})
    if (int l = w.LayerByName(name); l >= 0) m.value |= 1u << l;
  return m;
}
LayerMask GroundMask(const World& w) {
  LayerMask m;
  if (int l = w.LayerByName("Ground"); l >= 0) m.value |= 1u << l;
  return m;
}
}  // namespace

std::optional<AutoplaySkill> FindAutoplaySkill(std::string_view level) {
  for (const SkillLevel& l : kSkillLevels)
    if (l.name == level) return l.skill;
  return std::nullopt;
}

Autoplay::Autoplay(World& world, InputSource* script, AutoplaySkill skill, uint64_t seed)
    : world_(world),
      lookMask_(LookMask(world)),
      groundMask_(GroundMask(world)),
      groundLayer_(world.LayerByName("Ground")),
      script_(script),
      skill_(skill),
      random_(seed ^ kPlayerStream) {}

double Autoplay::NextDelay() {
  // Box-Muller on our own generator: the same numbers with any standard library.
  const double u1 = (double(random_.Next()) + 1.0) / 4294967296.0;  // (0, 1]
  const double u2 = double(random_.Next()) / 4294967296.0;
  const double normal = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  return skill_.timing.reactionSeconds + std::max(0.0, normal * skill_.timing.errorSigmaSeconds);
}

bool Autoplay::HumanHold(bool wanted, double now, double frame) {
  // What the last frame shows changed at some moment during it: half a frame before, on the
  // average. An action is a moment in seconds, and goes into the first frame that begins at or
  // after it, as a time-stamped input line does (the next frame begins a frame after now).
  // Counted from the frame that showed the change and applied a frame late, a person's
  // delays grew by two frames (67 ms at 30 fps, 14 ms at 144).
  const double seen = now - frame * 0.5;
  if (wanted != seenWanted_) {
    seenWanted_ = wanted;
    // Actions keep the order in which they were seen, however the delays fall.
    const double at = std::max(seen + NextDelay(), actions_.empty() ? seen : actions_.back().at);
    actions_.push_back({at, wanted});
  }
  while (!actions_.empty() && actions_.front().at <= now + frame + 1e-9) {
    humanHolding_ = actions_.front().hold;
    actions_.pop_front();
  }
  return humanHolding_;
}

void Autoplay::Tap(InputState& state, const GameObject* target) {
  state.pointerDown = state.pointerHeld = true;
  state.pointerPosition = glm::vec2(world_.ScreenSize()) * 0.5f;
  if (target)
    if (auto rect = world_.interface().ScreenRect(*target)) state.pointerPosition = rect->Center();
  tapping_ = true;
  waitingSince_ = -1.0;
}

const GameObject* Autoplay::NextButton(GameState state) const {
  const UIManager* ui = UIManager::Instance();
  if (!ui) return nullptr;
  auto shown = [](const Ref<GameObject>& o) { return o && o->activeInHierarchy(); };
  // An ad over the screen is closed or skipped as soon as its button is there.
  if (const auto* ad = world_.FindObjectOfType<Marvolt::HouseAdOverlay>()) {
    if (shown(ad->closeButton)) return ad->closeButton.Get();
    if (shown(ad->skipButton)) return ad->skipButton.Get();
    return nullptr;
  }
  if (state == GameState::GameOver) return shown(ui->restartBtn) ? ui->restartBtn.Get() : nullptr;
  // The reward screen closes once its sequence is over; a reward on offer is taken before a run.
  if (shown(ui->rewardUI)) {
    const auto* reward = ui->rewardUI->GetComponent<RewardUIController>();
    return reward && !reward->IsRewarding() ? ui->rewardUI.Get() : nullptr;
  }
  const DailyRewardController* daily = DailyRewardController::Instance();
  if (shown(ui->dailyRewardBtn) && daily && daily->CanRewardNow()) return ui->dailyRewardBtn.Get();
  return shown(ui->playBtn) ? ui->playBtn.Get() : nullptr;
}

const GameObject* Autoplay::PausedResumeButton() const {
  const PauseController* pause = PauseController::Instance();
  if (!pause || !pause->IsPaused() || pause->IsCountingDown()) return nullptr;
  const GameObject* popup = pause->OpenPopup();
  const Transform* resume = popup ? popup->transform()->Find("Panel/Resume") : nullptr;
  return resume && resume->gameObject()->activeInHierarchy() ? resume->gameObject() : nullptr;
}

void Autoplay::Sample(long frame, InputState& state) { SampleAt(frame, -1.0, state); }

void Autoplay::SampleAt(long frame, double seconds, InputState& state) {
  if (script_) script_->SampleAt(frame, seconds, state);
  else state.BeginFrame();
  const GameManager* gm = GameManager::Instance();
  if (tapping_) {
    // Release a tap one frame after the press, as a quick finger does.
    state.pointerUp = true;
    state.pointerHeld = false;
    tapping_ = false;
    return;
  }
  if (!gm) return;
  switch (gm->gameState()) {
    case GameState::Prepare:
    case GameState::GameOver: SampleBetweenRuns(gm->gameState(), state); return;
    case GameState::Playing: SampleRun(state); return;
    default: return;
  }
}

void Autoplay::SampleBetweenRuns(GameState gameState, InputState& state) {
  // Whatever a person meant to do in the run is over with it.
  actions_.clear();
  seenWanted_ = humanHolding_ = false;
  if (holding_) {
    holding_ = false;
    state.pointerUp = true;
    state.pointerHeld = false;
    return;
  }
  const GameObject* button = NextButton(gameState);
  if (!button) {
    waitingSince_ = -1.0;
    return;
  }
  const double now = world_.time().time;
  if (waitingSince_ < 0.0) waitingSince_ = now;
  // A short look at the screen first, then the tap.
  if (now - waitingSince_ >= 0.5) Tap(state, button);
}

void Autoplay::SampleRun(InputState& state) {
  // A paused run (the window lost its focus, say) is resumed by its popup's button.
  if (const GameObject* resume = PausedResumeButton()) {
    // Game time stands still under the popup: the look at it is timed in real time.
    const double real = world_.time().unscaledTime;
    holding_ = humanHolding_ = false;
    if (pausedSince_ < 0.0) pausedSince_ = real;
    if (real - pausedSince_ >= 0.5) {
      pausedSince_ = -1.0;
      Tap(state, resume);
    }
    return;
  }
  waitingSince_ = -1.0;
  const double now = world_.time().time;
  const double frame = world_.time().deltaTime;
  const bool hold = skill_.human ? HumanHold(WantsJump(kPersonSight), now, frame) : WantsJump(kPerfectSight);
  if (hold && !holding_) state.pointerDown = true;
  if (!hold && holding_) state.pointerUp = true;
  state.pointerHeld = hold;
  state.pointerPosition = glm::vec2(world_.ScreenSize()) * 0.5f;
  holding_ = hold;
}

float Autoplay::FirstDanger(float x, float z0, float z1, float groundY) {
  const LayerMask look = lookMask_;
  PhysicsScene& physics = world_.physics();
  // The rays down, 3 m apart, are asked as one row: they share the search for what lies in the lane.
  rowOrigins_.clear();
  for (float z = z0; z <= z1; z += 3.0f) rowOrigins_.push_back({x, groundY + 40.0f, z});
  const auto hits = physics.RaycastRow(rowOrigins_, {0.0f, -1.0f, 0.0f}, 200.0f, look, QueryTriggers::Collide);
  // Rays 3 m apart mostly hit the same platform: its look is read once (a component search up
  // its parents is what a ray costs most here).
  const Collider* lastCollider = nullptr;
  bool lastCracked = false;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    std::optional<RaycastInfo> hit = hits[i];
    // Two segments meet end to end: a ray right on the seam may pass between their floors to
    // what lies below. A hairline is no gap, so such a ray is cast again a step on.
    if (!hit || hit->point.y < groundY - 1.5f) {
      glm::vec3 on = rowOrigins_[i];
      on.z += kSeamStep;
      hit = physics.Raycast(on, {0.0f, -1.0f, 0.0f}, 200.0f, look, QueryTriggers::Collide);
    }
    // Cracked platforms are known by their look: they drop under the player.
    bool cracked = false;
    if (hit && hit->collider == lastCollider) {
      cracked = lastCracked;
    } else if (hit) {
      cracked = OnCrackedPlane(*hit->collider);
      lastCollider = hit->collider;
      lastCracked = cracked;
    }
    if (!hit || !IsSafeGround(*hit, groundLayer_, groundY, cracked)) return rowOrigins_[i].z - z0;
  }
  // Hazards that stand in the lane (a shuttling enemy) are seen along it too.
  auto ahead = physics.Raycast({x, groundY + 2.0f, z0}, {0.0f, 0.0f, 1.0f}, z1 - z0, look, QueryTriggers::Collide);
  if (ahead && (ahead->collider->CompareTag("DeathPlane") || ahead->point.y > groundY + 0.5f)) return ahead->distance;
  return -1.0f;
}

bool Autoplay::WantsJump(float sight) {
  GameManager& gm = *GameManager::Instance();
  if (!gm.playerController) return false;
  auto* rpc = gm.playerController->GetComponent<RigidPlayerController>();
  if (!rpc) return false;
  const glm::vec3 p = rpc->transform()->position();
  // Where the player stands: ground right below it. In the air (mid-jump, falling) there is
  // nothing to decide until it lands.
  auto under = world_.physics().Raycast(p, {0.0f, -1.0f, 0.0f}, 8.0f, groundMask_, QueryTriggers::Ignore);
  if (!under) return false;
  const float groundY = under->point.y;
  // A platform that is carrying the player is trusted to the end of its move.
  for (Transform* t = under->collider->transform(); t; t = t->parent())
    if (auto* mp = t->gameObject()->GetComponent<MovingPlane>(); mp && mp->moving() && !mp->playerHaveJumpOff())
      return false;

  const int lane = rpc->FindClosestLane();
  const float laneX[2] = {gm.lCenter->position().x, gm.rCenter->position().x};
  const float here = laneX[lane < 0 ? 0 : 1];
  const float there = laneX[lane < 0 ? 1 : 0];
  const float s = gm.playerSpeed * 1.1f;
  const float danger = FirstDanger(here, p.z + 2.0f, p.z + s * std::min(1.0f, sight), groundY);
  // The jump lands a jump time's run further on, in the other lane.
  const float landing = p.z + s * gm.jumpTime;
  const float seenTo = std::max(landing, std::min(landing + s * 0.6f, p.z + s * sight));
  if (skill_.eager && danger < 0.0f) return FirstDanger(there, landing - 10.0f, seenTo, groundY) < 0.0f;
  if (danger < 0.0f) return false;
  const bool landingSafe = FirstDanger(there, landing - 10.0f, seenTo, groundY) < 0.0f;
  if (landingSafe) return true;
  // Nowhere good to land yet: wait while there is room, then take the chance.
  return danger < s * 0.2f;
}

}  // namespace lb::app
