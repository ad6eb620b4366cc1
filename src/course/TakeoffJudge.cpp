// The take-off judgement: offsets from marks, the streak, and its `judge` events.
#include "course/TakeoffJudge.h"

#include "course/RigidPlayerController.h"
#include "course/TakeoffMark.h"
#include "game/GameManager.h"
#include "platform/Preferences.h"
#include "platform/SingleInstance.h"

#include <cmath>

namespace Marvolt {

using namespace lb;

lb::Event<Judgement, int> TakeoffJudge::Judged{lb::Event<Judgement, int>::NeverEmpty};

const char* JudgementName(Judgement j) {
  switch (j) {
    case Judgement::Perfect: return "perfect";
    case Judgement::Good: return "good";
    case Judgement::None: return "none";
    case Judgement::Miss: return "miss";
  }
  return "none";
}

Judgement JudgeOffset(double offsetMs, double perfectMs, double goodMs) {
  const double off = std::abs(offsetMs);
  if (off <= perfectMs) return Judgement::Perfect;
  if (off <= goodMs) return Judgement::Good;
  return Judgement::None;
}

int StreakMultiplier(int streak) {
  if (streak >= 16) return 4;
  if (streak >= 8) return 3;
  if (streak >= 4) return 2;
  return 1;
}

namespace {
RigidPlayerController* Runner() {
  GameManager* gm = GameManager::Instance();
  if (!gm || !gm->playerController || gm->gameState() != GameState::Playing) return nullptr;
  return gm->playerController->GetComponent<RigidPlayerController>();
}
float RunSpeed() { return GameManager::Instance()->playerSpeed * 1.1f; }
}  // namespace

void TakeoffJudge::Awake() {
  lb::TakeNewestInstance(instance_, this);
  GameManager::GameStateChanged.Subscribe(this, &TakeoffJudge::OnGameStateChanged);
  RigidPlayerController::PlayerHaveJump.Subscribe(this, &TakeoffJudge::OnPlayerHaveJump);
}

void TakeoffJudge::OnDestroy() {
  lb::ReleaseInstance(instance_, this);
  GameManager::GameStateChanged.Unsubscribe(this, &TakeoffJudge::OnGameStateChanged);
  RigidPlayerController::PlayerHaveJump.Unsubscribe(this, &TakeoffJudge::OnPlayerHaveJump);
}

void TakeoffJudge::OnGameStateChanged(GameState state, GameState) {
  // The game-over panel still shows the dead run's best streak; a new run starts afresh.
  if (state == GameState::Playing) streak_ = bestStreak_ = 0;
}

void TakeoffJudge::Count(Judgement j, const double* offsetMs) {
  const bool judged = j == Judgement::Perfect || j == Judgement::Good;
  streak_ = judged ? streak_ + 1 : 0;
  bestStreak_ = std::max(bestStreak_, streak_);
  nlohmann::ordered_json fields{{"kind", JudgementName(j)}};
  fields["offsetMs"] = offsetMs ? nlohmann::ordered_json(int(std::lround(*offsetMs))) : nlohmann::ordered_json();
  fields["streak"] = streak_;
  EmitEvent("judge", fields);
  Judged.Raise(j, streak_);
}

Judgement TakeoffJudge::JudgeTakeoff(float z, int lane, float speed) {
  TakeoffMark* nearest = nullptr;
  for (const Ref<TakeoffMark>& m : TakeoffMark::Live())
    if (m && m->Shown() && !m->judged && m->lane == lane &&
        (!nearest || std::abs(m->Z() - z) < std::abs(nearest->Z() - z)))
      nearest = m.Get();
  const double audioOffset = double(Prefs().GetInt(AUDIO_OFFSET_KEY, 0));
  double offsetMs = 0.0;
  Judgement j = Judgement::None;
  if (nearest && speed > 0.0f) {
    offsetMs = double(z - nearest->Z()) / double(speed) * 1000.0 - audioOffset;
    j = JudgeOffset(offsetMs, perfectMs, goodMs);
    // Only a judged take-off uses its mark up: one far off leaves it for a miss.
    if (j != Judgement::None) nearest->judged = true;
  }
  Count(j, nearest ? &offsetMs : nullptr);
  return j;
}

void TakeoffJudge::SettlePassed(float z, int lane, float speed) {
  const float window = speed * goodMs / 1000.0f;
  // Careful: a miss's listeners may change the scene; the marks to settle are picked first.
  std::vector<Ref<TakeoffMark>> passed;
  for (const Ref<TakeoffMark>& m : TakeoffMark::Live())
    if (m && m->Shown() && !m->settled && m->Z() + window < z) passed.push_back(m);
  for (const Ref<TakeoffMark>& m : passed) {
    if (!m) continue;
    m->settled = true;
    if (!m->judged && m->lane == lane) Count(Judgement::Miss, nullptr);
  }
}

void TakeoffJudge::OnPlayerHaveJump() {
  RigidPlayerController* runner = Runner();
  if (!runner) return;
  // The run's opening hop comes by itself; only a jump the player asked for is judged.
  const InputState& in = Input();
  if (!in.pointerHeld && !in.KeyHeld(Key::Space)) return;
  // The jump event comes before the jump moves the player: it still stands in the lane it leaves.
  JudgeTakeoff(runner->transform()->position().z, runner->FindClosestLane(), RunSpeed());
}

void TakeoffJudge::Update() {
  if (RigidPlayerController* runner = Runner())
    SettlePassed(runner->transform()->position().z, runner->Lane(), RunSpeed());
}

}  // namespace Marvolt
