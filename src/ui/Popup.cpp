// Opening and closing a popup window.
#include "ui/Popup.h"

#include "audio/BackgroundMusicBrisko.h"
#include "audio/MusicItem.h"

namespace Marvolt {

using namespace lb;

void Popup::Start() { Open(); }

void Popup::Open() {
  EmitEvent("ui", {{"op", "PopupOpen"}});
  if (auto* animator = GetComponent<Animator>()) animator->Play("Open");
}

void Popup::Close() {
  EmitEvent("ui", {{"op", "PopupClose"}});
  closing_ = true;
  // The song list's previews end with it, however it is closed.
  if (GetComponentInChildren<MusicItem>())
    if (BackgroundMusicBrisko* player = BackgroundMusicBrisko::instance()) player->EndPreview();
  auto* animator = GetComponent<Animator>();
  // A popup already closing (or never opened) plays nothing new, but still goes.
  if (animator && animator->CurrentState() == "Open") animator->Play("Close");
  StartRoutine(DestroyLater());
}

void Popup::OnClickRateUsButton() { EmitEvent("ui", {{"op", "OnClickRateUsButton"}}); }

Routine Popup::DestroyLater() {
  if (unscaledTime) co_await WaitRealtime{destroyTime};
  else co_await WaitSeconds{destroyTime};
  GameObject* root = rootOfPopup ? rootOfPopup.Get() : gameObject();
  // Careful: destroying our own object ends this routine; nothing may follow.
  Destroy(root);
}

}  // namespace Marvolt
