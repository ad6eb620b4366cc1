// The game scene's requirements, checked on the built scene before it wakes.
#include "game/GameScene.h"

#include "audio/SoundManager.h"
#include "audio/Wall.h"
#include "audio/WallManager.h"
#include "course/PlaneManager.h"
#include "course/PlaneScript.h"
#include "economy/CoinManager.h"
#include "economy/ScoreManager.h"
#include "game/GameManager.h"
#include "services/BriskoMaster.h"
#include "services/Brisko_Ads_Manager.h"
#include "ui/CharacterManager.h"
#include "ui/UIManager.h"

#include <string>

namespace Marvolt {

using namespace lb;

namespace {

// Checks a scene by searching the trees under its top-level objects, first for the manager classes
// and then for the references of the GameManager found. The first lack ends the check and is
// returned as a problem, with the object's path where there is an object to point at. The search
// includes inactive objects.
template <class T>
T* FindIn(const std::vector<GameObject*>& roots) {
  for (GameObject* r : roots)
    if (T* t = r->GetComponentInChildren<T>(true)) return t;
  return nullptr;
}

// Walks up the parents and puts each name in front, giving for example "Root/Panel/Item".
std::string PathOf(const GameObject* o) {
  std::string path = o->name();
  for (const Transform* p = o->transform()->parent(); p; p = p->parent()) path = p->gameObject()->name() + "/" + path;
  return path;
}

/// Names the first manager class the scene lacks, or returns empty.
template <class... Managers>
std::string MissingManager(const std::vector<GameObject*>& roots) {
  // Once a name is stored the remaining classes are not searched, so the order of the list decides
  // which lack is reported.
  std::string missing;
  ((missing.empty() && !FindIn<Managers>(roots) ? (missing = Managers::StaticType().name, 0) : 0), ...);
  return missing;
}

}  // namespace

SceneProblem CheckGameScene(const std::vector<GameObject*>& roots) {
  const std::string missing =
      MissingManager<GameManager, ScoreManager, CoinManager, SoundManager, BriskoMaster, Brisko_Ads_Manager,
                     CharacterManager, PlaneManager, WallManager, UIManager>(roots);
  if (!missing.empty()) return {"", "the game scene has no " + missing};
  // Cannot be null: GameManager is in the list above, and a missing one has already returned.
  const GameManager* gm = FindIn<GameManager>(roots);
  const std::string at = PathOf(gm->gameObject());
  if (!gm->lCenter) return {at, "GameManager.lCenter is not set (the left lane)"};
  if (!gm->rCenter) return {at, "GameManager.rCenter is not set (the right lane)"};
  // The reference is tested before its component, so an unset one is reported rather than
  // followed.
  if (!gm->originalPlane || !gm->originalPlane->GetComponent<PlaneScript>())
    return {at, "GameManager.originalPlane must be an object with a PlaneScript (the first segment)"};
  if (!gm->originalWall || !gm->originalWall->GetComponent<Wall>())
    return {at, "GameManager.originalWall must be an object with a Wall (the first wall segment)"};
  return {};
}

}  // namespace Marvolt
