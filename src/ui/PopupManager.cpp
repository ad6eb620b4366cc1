// Spawning popups from their templates.
#include "ui/PopupManager.h"

#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "ui/Popup.h"

namespace Marvolt {

using namespace lb;

Ref<PopupManager> PopupManager::instance_;

void PopupManager::Awake() { KeepFirstInstance(instance_, this); }
void PopupManager::OnDestroy() { ReleaseInstance(instance_, this); }

Popup* PopupManager::Topmost() const {
  // Later children draw above earlier ones.
  const Transform* t = transform();
  for (int i = t->childCount() - 1; i >= 0; --i) {
    GameObject* child = t->GetChild(i)->gameObject();
    Popup* popup = child->activeInHierarchy() ? child->GetComponent<Popup>() : nullptr;
    if (popup && !popup->IsClosing()) return popup;
  }
  return nullptr;
}

Popup* PopupManager::Spawn(const char* op, const Ref<GameObject>& tpl) {
  EmitEvent("ui", {{"op", op}});
  if (!tpl) {
    Log::Warning("popups: ", op, " has no template set");
    return nullptr;
  }
  GameObject* copy = Instantiate(tpl.Get());
  copy->SetActive(true);
  copy->transform()->SetLocalScale(glm::vec3(0.0f));
  // Local values kept: the zero scale stays, and the "Open" animation grows it from there.
  copy->transform()->SetParent(transform(), false);
  Popup* popup = copy->GetComponent<Popup>();
  if (popup) popup->Open();
  else Log::Warning("popups: the template of ", op, " has no Popup component");
  return popup;
}

}  // namespace Marvolt
