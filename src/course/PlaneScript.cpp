// Segments, falling platforms and the wall clean-up trigger.
#include "course/PlaneScript.h"

#include "audio/WallManager.h"
#include "course/BeatCourse.h"
#include "course/PlaneManager.h"
#include "game/GameManager.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>

namespace Marvolt {

using namespace lb;

void PlaneScript::Start() {
  if (!originalPlane) SpawnCoin();
  GameManager::GameStateChanged.Subscribe(this, &PlaneScript::OnGameStateChanged);
  subscribed_ = true;
  if (originalPlane) SpawnNextPlane();
}

void PlaneScript::OnDestroy() {
  if (subscribed_) GameManager::GameStateChanged.Unsubscribe(this, &PlaneScript::OnGameStateChanged);
}

void PlaneScript::OnGameStateChanged(GameState gameState, GameState) {
  if (gameState == GameState::Prepare && originalPlane) SpawnNextPlane();
}

void PlaneScript::OnTriggerEnter(Collider& other) {
  if (!originalPlane && other.CompareTag("Player")) SpawnNextPlane();
  if (other.CompareTag("CleanUp") && !originalPlane) Destroy(gameObject());
}

void PlaneScript::SpawnNextPlane() {
  if (spawned) return;
  PlaneManager* manager = PlaneManager::Instance();
  if (!manager) return;
  const auto& list = manager->planeHolderTemplateList;
  if (list.empty()) {
    Log::Error("the segment manager has no segment templates; the course ends here");
    return;
  }
  GameObject* tpl = list[std::size_t(Rand().Range(0, int(list.size())))].Get();
  const glm::vec3 at = transform()->position() + planeHolderSize;
  GameObject* copy = Instantiate(tpl, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!copy) return;
  copy->transform()->SetParent(manager->transform(), true);
  if (BeatCourse* beat = BeatCourse::Instance()) beat->Lay(*copy);
  spawned = true;
  EmitEvent("segment", {{"template", tpl->name()}, {"z", copy->transform()->position().z}});
}

void PlaneScript::SpawnCoin() {
  GameManager* manager = GameManager::Instance();
  if (!manager || !manager->lCenter || !manager->rCenter) return;
  GameManager& gm = *manager;
  const float s = planeHolderSize.z / std::max(gm.coinSlotLength, 1.0f);
  if (!(s > 0.0f)) return;
  // Collected and passed coins are gone; their empty entries would pile up over a long run.
  std::erase_if(gm.coinList, [](const Ref<GameObject>& coin) { return !coin; });
  const int slots = int(std::ceil(s));
  for (int i = 0; i < slots; ++i) {
    if (!(Rand().Value() < gm.coinFrequency)) continue;
    glm::vec3 p(gm.lCenter->position().x, 10.0f,
                transform()->position().z + Rand().Range(0.0f, planeHolderSize.z - 100.0f));
    const bool right = Rand().Value() > 0.5f;
    if (right) p.x = gm.rCenter->position().x;
    auto grounded = [&] {
      return world()
          .physics()
          .Raycast(p, {0.0f, -1.0f, 0.0f}, 50.0f, gm.groundLayerMask, QueryTriggers::Ignore)
          .has_value();
    };
    bool placed = grounded();
    if (!placed && gm.coinTakesOtherLane) {
      p.x = (right ? gm.lCenter : gm.rCenter)->position().x;
      placed = grounded();
    }
    if (!placed) continue;
    if (!gm.coinTemplate) continue;
    GameObject* coin = Instantiate(gm.coinTemplate.Get(), p, gm.coinTemplate->transform()->rotation());
    gm.coinList.push_back(coin);
  }
}

void BrokenPlane::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("Player") || !brokenPlaneRigidbody) return;
  brokenPlaneRigidbody->SetUseGravity(true);
  brokenPlaneRigidbody->SetKinematic(false);
}

void HideObject::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("CleanUp")) return;
  Transform* parent = transform()->parent();
  // The pool leaves the scene's own segment and one already pooled alone.
  if (parent && WallManager::Instance()) WallManager::Instance()->HideObject(parent->gameObject());
}

}  // namespace Marvolt
