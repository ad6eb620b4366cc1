// A coin's animations (grow, bounce, spin, exit, fly up) and its collection.
#include "economy/CoinController.h"

#include "audio/SoundManager.h"
#include "economy/CoinManager.h"
#include "platform/Log.h"

#include <algorithm>

namespace Marvolt {

using namespace lb;

namespace {
constexpr float kBounceTime = 1.0f;
constexpr float kBounceHeight = 0.5f;
constexpr float kSpinDegreesPerFrame = 2.0f;
constexpr float kExitTime = 1.0f;
constexpr float kUpTime = 1.0f;
constexpr float kUpHeight = 10.0f;
}  // namespace

void CoinController::Start() { scaleUp_ = StartRoutine(ScaleUp()); }

void CoinController::SetHeight(float y) {
  glm::vec3 p = transform()->position();
  p.y = y;
  transform()->SetPosition(p);
}

Routine CoinController::ScaleUp() {
  const glm::vec3 normal = transform()->localScale();
  transform()->SetLocalScale(glm::vec3(0.0f));
  // Grows by its normal size per second, so it ends slightly above normal after about a second.
  while (!(transform()->localScale().z > normal.z)) {
    transform()->SetLocalScale(transform()->localScale() + normal * Time().deltaTime);
    co_await NextFrame{};
  }
  StartRoutine(Bounce());
  StartRoutine(Rotate());
}

Routine CoinController::Rotate() {
  // Counted per frame, not per second: the spin speed follows the frame rate.
  const glm::quat step = glm::angleAxis(glm::radians(kSpinDegreesPerFrame), glm::vec3(0.0f, 1.0f, 0.0f));
  for (;;) {
    transform()->SetLocalRotation(transform()->localRotation() * step);
    co_await NextFrame{};
  }
}

Routine CoinController::Bounce() {
  const float half = kBounceTime * 0.5f;
  for (;;) {
    const float startY = transform()->position().y;
    const float endY = startY + kBounceHeight;
    // Each half is clamped to its end, so the coin lands exactly where it started and never drifts.
    for (float elapsed = 0.0f; elapsed < half;) {
      if (stop) co_return;
      elapsed += Time().deltaTime;
      SetHeight(startY + (endY - startY) * std::min(1.0f, elapsed / half));
      co_await NextFrame{};
    }
    for (float elapsed = 0.0f; elapsed < half;) {
      if (stop) co_return;
      elapsed += Time().deltaTime;
      SetHeight(endY + (startY - endY) * std::min(1.0f, elapsed / half));
      co_await NextFrame{};
    }
  }
}

void CoinController::OnTriggerEnter(Collider& other) {
  // The clean-up trigger trails the player: a coin it reaches has been passed for good.
  if (other.CompareTag("DeathPlane") || other.CompareTag("CleanUp")) Destroy(gameObject());
  if (other.CompareTag("Player")) Collect();
}

void CoinController::Collect() {
  if (collected_) return;
  collected_ = true;
  // A coin taken while it grows must not be grown back into view while it animates out.
  StopRoutine(scaleUp_);
  CoinManager* coins = CoinManager::Instance();
  if (!coins) {
    Log::Warning("coin collected with no coin manager in the game; nothing paid");
  } else {
    coins->AddCoins(1);
    EmitEvent("coin", {{"value", coins->Coins()}});
  }
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(sound->coin);
  StartRoutine(ScaleDownThenDestroy());
}

Routine CoinController::ScaleDownThenDestroy() {
  const glm::vec3 normal = transform()->localScale();
  // Twice its size at 0.25 s, nothing at about 0.6 s, destroyed at one second.
  for (float remaining = kExitTime; remaining > 0.0f;) {
    const float swell = 4.0f * (remaining - 0.75f);
    glm::vec3 scale = normal * (2.0f - swell * swell);
    if (scale.z < 0.0f) {
      scale = glm::vec3(0.0f);
      // Out of view for good: a trigger of zero size is no shape the physics can hold.
      DisableTriggers();
    }
    transform()->SetLocalScale(scale);
    remaining -= Time().deltaTime;
    co_await NextFrame{};
  }
  Destroy(gameObject());
}

void CoinController::DisableTriggers() {
  std::vector<Collider*> colliders;
  gameObject()->GetComponents(colliders);
  for (Collider* c : colliders)
    if (c->isTrigger && c->enabled()) c->SetEnabled(false);
}

void CoinController::GoUp() {
  stop = true;
  StartRoutine(Up());
}

Routine CoinController::Up() {
  const float half = kUpTime * 0.5f;
  const float startY = transform()->position().y;
  const float endY = startY + kUpHeight;
  for (float elapsed = 0.0f; elapsed < half;) {
    elapsed += Time().deltaTime;
    SetHeight(startY + (endY - startY) * std::min(1.0f, elapsed / half));
    co_await NextFrame{};
  }
  GameObject* coin = gameObject();
  MeshCollider* mesh = coin->GetComponentInChildren<MeshCollider>(true);
  CoinManager* manager = CoinManager::Instance();
  // Deactivating ends this routine at its next wait; only locals are used from here on.
  coin->SetActive(false);
  if (mesh) mesh->SetEnabled(true);
  coin->transform()->SetPosition(glm::vec3(0.0f));
  if (manager) coin->transform()->SetParent(manager->transform(), true);
}

}  // namespace Marvolt
