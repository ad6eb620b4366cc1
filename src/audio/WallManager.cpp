// The wall pool: segments go in deactivated at the back and come out from the front.
#include "audio/WallManager.h"
#include "platform/SingleInstance.h"

#include "game/GameManager.h"

#include <algorithm>

namespace Marvolt {

using namespace lb;

void WallManager::Awake() { lb::TakeNewestInstance(instance_, this); }

void WallManager::OnDestroy() { lb::ReleaseInstance(instance_, this); }

void WallManager::HideObject(GameObject* wall) {
  if (!wall) return;
  const GameManager* gm = GameManager::Instance();
  if (gm && gm->originalWall.Get() == wall) return;
  // Pooling a segment twice would hand the same segment out for two places.
  if (std::any_of(wallList.begin(), wallList.end(), [wall](const Ref<GameObject>& w) { return w.Get() == wall; }))
    return;
  wall->SetActive(false);
  wallList.emplace_back(wall);
}

GameObject* WallManager::TakeWall() {
  while (!wallList.empty()) {
    GameObject* wall = wallList.front().Get();
    wallList.erase(wallList.begin());
    if (wall) return wall;
  }
  return nullptr;
}

}  // namespace Marvolt
