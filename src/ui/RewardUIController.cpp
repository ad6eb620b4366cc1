// The reward sequence, in scaled game time.
#include "ui/RewardUIController.h"

#include "audio/SoundManager.h"
#include "economy/CoinManager.h"

#include <algorithm>
#include <string>

namespace Marvolt {

using namespace lb;

namespace {
void ShowRewardPart(const Ref<GameObject>& o, bool on) {
  if (o) o->SetActive(on);
}
void Play(SoundManager::Sound SoundManager::*which) {
  if (SoundManager* s = SoundManager::Instance()) s->PlaySound(s->*which);
}
constexpr float kShakeSeconds = 2.0f;
constexpr float kShakeStep = 0.07f;
constexpr float kBurstSeconds = 0.15f;
// The burst lerps over 0.2 s but stops at 0.15 s: the box reaches about three quarters of the
// way to the full burst scale before it disappears.
constexpr float kBurstLerpSeconds = 0.2f;
constexpr float kBurstScale = 20.0f;
constexpr float kTickSeconds = 0.03f;
// Summed frame times land a hair below a whole duration; compare as routine waits do.
constexpr double kTolerance = 1e-6;
}  // namespace

void RewardUIController::Reward(int rewardValue) {
  Op("Reward");
  if (isRewarding) return;
  StartRoutine(CRPlayRewardAnim(rewardValue));
}

void RewardUIController::Close() {
  Op("Close");
  if (isRewarding) return;
  gameObject()->SetActive(false);
}

void RewardUIController::OnDisable() {
  // The routine ends with the screen; the player keeps what the screen was paying out.
  if (creditPending_) Credit();
  isRewarding = false;
}

void RewardUIController::Credit() {
  creditPending_ = false;
  if (CoinManager* coins = CoinManager::Instance()) coins->AddCoins(pendingCredit_);
  EmitEvent("reward", {{"value", pendingCredit_}});
}

Routine RewardUIController::Shake() {
  const double start = Time().time;
  while (Time().time - start < kShakeSeconds - kTolerance) {
    if (animatedGiftBox) {
      animatedGiftBox->SetEulerAngles({0.0f, 0.0f, Rand().Range(-10.0f, 10.0f)});
      const float a = Rand().Range(0.9f, 1.3f), b = Rand().Range(0.9f, 1.3f), c = Rand().Range(0.9f, 1.3f);
      animatedGiftBox->SetLocalScale({a, b, c});
    }
    co_await WaitSeconds{kShakeStep};
  }
}

Routine RewardUIController::Burst() {
  const double start = Time().time;
  const glm::vec3 s0 = animatedGiftBox ? animatedGiftBox->localScale() : glm::vec3(1.0f);
  while (Time().time - start < kBurstSeconds - kTolerance) {
    const float t = std::clamp(float((Time().time - start) / kBurstLerpSeconds), 0.0f, 1.0f);
    if (animatedGiftBox) animatedGiftBox->SetLocalScale(s0 + (glm::vec3(kBurstScale) - s0) * t);
    co_await NextFrame{};
  }
}

Routine RewardUIController::CRPlayRewardAnim(int rewardValue) {
  isRewarding = true;
  pendingCredit_ = rewardValue;
  creditPending_ = true;
  ShowRewardPart(congratsText, false);
  ShowRewardPart(reward, false);
  ShowRewardPart(sunburst, false);
  ShowRewardPart(closeHint, false);
  if (animatedGiftBox) animatedGiftBox->gameObject()->SetActive(true);
  co_await Shake();
  co_await Burst();
  if (animatedGiftBox) animatedGiftBox->gameObject()->SetActive(false);
  ShowRewardPart(reward, true);
  for (int i = 1; i <= rewardValue; ++i) {
    if (rewardText) rewardText->text = std::to_string(i);
    Play(&SoundManager::tick);
    co_await WaitSeconds{kTickSeconds};
  }
  Credit();
  co_await WaitSeconds{0.2f};
  Play(&SoundManager::rewarded);
  ShowRewardPart(congratsText, true);
  ShowRewardPart(sunburst, true);
  if (reward)
    if (auto* animator = reward->GetComponent<Animator>()) animator->SetTrigger("Reward");
  co_await WaitSeconds{3.0f};
  isRewarding = false;
  ShowRewardPart(closeHint, true);
}

}  // namespace Marvolt
